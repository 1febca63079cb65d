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

    // Palette colours shared by the kit's widgets and their owners.
    inline const juce::Colour accentColour { 0xff378add };
    // The LEDs' default colour and the " PRO" mark.
    inline const juce::Colour limeColour { 0xffc5f636 };
    // The knobs' default colour kind and the help bar's dot: a lime of its
    // own, one step from limeColour, not to be merged with it.
    inline const juce::Colour knobLimeColour { 0xffc5f536 };
    inline const juce::Colour toggleRestOutlineColour { 0xff3c4a5c };
    inline const juce::Colour menuBackgroundColour { 0xff0d1218 };
    inline const juce::Colour lineColour { 0xff2a2e33 };
    inline const juce::Colour fieldBackgroundColour { 0xff14181e };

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
