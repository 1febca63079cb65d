#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

// The kit's process-wide theme: the typefaces every kit widget draws with,
// the font getters that pick a face for a role, and the palette colours the
// widgets share. There is no theme object; the state lives in function-local
// statics so that it exists before any widget asks for it.
namespace QuillsongTheme
{
    // The four typeface slots; empty until an owner fills them. A writer
    // calls detail::ensureReleaser() first, then assigns the face.
    juce::Typeface::Ptr& regularTypeface();
    juce::Typeface::Ptr& boldTypeface();
    juce::Typeface::Ptr& monoTypeface();
    juce::Typeface::Ptr& ledTypeface();

    // Fonts for the four roles. Heights below 10 px are raised to 10; an
    // empty slot falls back as documented in the .cpp file.
    juce::Font getRegularFont (float height);
    juce::Font getBoldFont (float height);
    juce::Font getMonoFont (float height);
    juce::Font getLedFont (float height);

    // Palette colours shared by the kit's widgets and their owners; each
    // colour that more than one part of the product draws with lives here.
    // The kit's accent blue: focus, highlights, links, the maker's name.
    inline const juce::Colour accentColour { 0xff378add };
    // The LEDs' default colour and the " PRO" mark.
    inline const juce::Colour limeColour { 0xffc5f636 };
    // The knobs' default colour kind and the help bar's dot: a lime of its
    // own, one step from limeColour, not to be merged with it.
    inline const juce::Colour knobLimeColour { 0xffc5f536 };
    // Toggle body outline and indicator ring while the button is idle.
    inline const juce::Colour toggleRestOutlineColour { 0xff3c4a5c };
    // The window background: behind the editor and the panel, the popup
    // menus, and the halo that parts a knob's second-value dot from it.
    inline const juce::Colour windowBackgroundColour { 0xff0d1218 };
    // Combo-box outline and popup-menu separators.
    inline const juce::Colour lineColour { 0xff2a2e33 };
    // Combo-box background.
    inline const juce::Colour fieldBackgroundColour { 0xff14181e };
    // Light text of combo boxes, menus and the preset bar.
    inline const juce::Colour lightTextColour { 0xffeef4fb };
    // Near-white ink: pointers, lit button text, hovered links, the product
    // name and the meters' peak hold.
    inline const juce::Colour nearWhiteColour { 0xffe8e8e8 };
    // Grey captions and scale numbers beside the controls.
    inline const juce::Colour captionColour { 0xff8f99a6 };
    // Section headings and the names under controls.
    inline const juce::Colour labelColour { 0xffd8dce2 };
    // Dark grey-blue: idle and disabled glyphs, header text, a knob colour kind.
    inline const juce::Colour darkGreyBlueColour { 0xff4a6070 };
    // Amber knob colour kind and readout colour.
    inline const juce::Colour amberColour { 0xfff5a623 };
    // Cyan knob colour kind, LEDs and headings.
    inline const juce::Colour cyanColour { 0xff36d6e7 };
    // Violet knob colour kind, headings and the preset bar's "PRO" badge.
    inline const juce::Colour violetColour { 0xffa78bfa };
    // Orange LED and warning text (bypass, out of range).
    inline const juce::Colour orangeColour { 0xffff7a45 };
    // Red of limit marks and failure text.
    inline const juce::Colour redMarkColour { 0xffe84b3d };
    // Deep blue where a blue gradient bar starts (the meters' default).
    inline const juce::Colour barBlueColour { 0xff2563a8 };
    // Light blue at the far end of a blue gradient bar, its glow and edge.
    inline const juce::Colour barLightBlueColour { 0xff6fb4f5 };
    // The unlit track of a knob arc and the frame of a bar meter.
    inline const juce::Colour trackColour { 0xff26303b };
    // Steel edge of the hardware-look controls: the hardware knob's cap
    // outline, the flat LED button's outline and unlit lamp.
    inline const juce::Colour steelEdgeColour { 0xff3a4450 };
    // Dark steel: the flat LED button's body top, the disabled hardware
    // knob's cap outline.
    inline const juce::Colour darkSteelColour { 0xff262e38 };
    // Near-black: the LED button's outline and the gallery sheet's gutter.
    inline const juce::Colour nearBlackColour { 0xff05070a };

    namespace detail
    {
        // Empties the four slots when JUCE deletes its DeletedAtShutdown
        // objects, so that no typeface outlives JUCE's font machinery.
        struct TypefaceReleaser : public juce::DeletedAtShutdown
        {
            TypefaceReleaser() = default;
            ~TypefaceReleaser() override;

            JUCE_DECLARE_NON_COPYABLE (TypefaceReleaser)
        };

        // Creates the releaser when none exists; otherwise does nothing.
        void ensureReleaser();

        // The releaser that currently exists, or null.
        TypefaceReleaser* currentReleaser() noexcept;
    }
}
