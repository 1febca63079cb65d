// Renders every widget of the kit in its states onto one board, at scale 1
// and at scale 2 side by side, with Debian's fonts in the theme's slots, and
// writes the picture as a PNG: marvesta-kit-gallery OUTPUT.png

#include "resources/MarvestaVersion.h"
#include "kit/presets/PresetBar.h"
#include "kit/theme/QuillsongLookAndFeel.h"
#include "kit/theme/QuillsongTheme.h"
#include "kit/widgets/HeaderBrand.h"
#include "kit/widgets/HeaderLink.h"
#include "kit/widgets/InfoBar.h"
#include "kit/widgets/QuillsongHardwareKnob.h"
#include "kit/widgets/QuillsongKnob.h"
#include "kit/widgets/QuillsongLedButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
// Builds a board of the kit's widgets, each set into a chosen state, and paints it to a PNG
// without opening any window. The Board constructor creates the widgets and, for each one, records
// a painting step together with the origin where it belongs. Board::paint replays those steps in
// the order they were added, so later steps draw over earlier ones. main first loads the four font
// files into the theme's typeface slots, then renders the board at scale 1 and at scale 2, joins
// the two images on one sheet, writes the sheet and reads it back to check its size. Afterwards
// main destroys the board, lets the message loop run briefly and empties the typeface slots.
const juce::Colour& panelColour = QuillsongTheme::windowBackgroundColour;
const juce::Colour& captionColour = QuillsongTheme::captionColour;
const juce::Colour& sectionColour = QuillsongTheme::labelColour;

// Board size in logical pixels. renderBoard multiplies both values by the scale, so scale 2 gives
// a 2080 x 2160 image. Section titles and rules span boardWidth - 24, which leaves a 12 px margin
// on each side.
constexpr int boardWidth = 1040;
constexpr int boardHeight = 1080;

// Reads the whole font file and makes a typeface from its bytes in the given theme slot. A file
// that cannot be read, or that is empty, prints an error and returns false. A null typeface also
// returns false. Either way, main stops with exit code 1.
bool loadFace (juce::Typeface::Ptr& slot, const char* path)
{
    juce::MemoryBlock data;
    if (! juce::File (path).loadFileAsData (data) || data.getSize() == 0)
    {
        std::cerr << "cannot read the font file " << path << "\n";
        return false;
    }
    QuillsongTheme::detail::ensureReleaser();
    slot = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    return slot != nullptr;
}

// One drawing step of the board: paints at its own origin.
using Painter = std::function<void (juce::Graphics&)>;

// One step of the board: Board::paint moves the origin to `at` before calling `paint`, so every
// painter draws from its own 0,0.
struct Item
{
    juce::Point<int> at;
    Painter paint;
};

// A preset store for the preset bar's pictures: nine factory presets and
// twelve user presets, nothing saved or loaded.
class GalleryPresetSource : public quillsong::PresetSource
{
public:
    // Names are the 9 factory presets followed by 12 user presets, 21 in all, so index 2 is the
    // third factory preset and index 20 the last user preset. A non-empty nameOfCurrent replaces
    // the name at `current`, which is how a bar gets a long or custom name.
    GalleryPresetSource (int currentIndex, bool isModified, juce::String nameOfCurrent = {})
        : current (currentIndex), modified (isModified)
    {
        names = { "Master Streaming -14", "Master Clean -14", "Master Thick -11", "Master Loud -9", "Master Club -9",
                  "Mix Bus 2 dB", "Drum Bus 4 dB", "Vocal 2 dB", "Bass 3 dB" };
        for (int i = 1; i <= 12; ++i)
            names.add ("User preset " + juce::String (i));
        if (nameOfCurrent.isNotEmpty() && current >= 0)
            names.set (current, nameOfCurrent);
    }

    int getNumPresets() const override                          { return names.size(); }
    // Nine must match the nine factory names listed first in the constructor and the bound used in
    // isFactoryPreset.
    int getNumFactoryPresets() const override                   { return 9; }
    int getCurrentPresetIndex() const override                  { return current; }
    juce::String getPresetName (int index) const override       { return names[index]; }
    juce::String getCurrentPresetName() const override          { return names[current]; }
    bool isFactoryPreset (int index) const override             { return index >= 0 && index < 9; }
    // Loading, saving, deleting, importing and exporting change nothing or report failure, so each
    // bar keeps exactly the state it was given.
    void loadPreviousPreset() override {}
    void loadNextPreset() override {}
    void loadPreset (int) override {}
    bool saveUserPreset (const juce::String&) override          { return false; }
    bool deleteCurrentUserPreset() override                     { return false; }
    bool isCurrentPresetModified() const override               { return modified; }
    bool exportPresetToFile (const juce::File&) override        { return false; }
    bool importPresetFromFile (const juce::File&) override      { return false; }
    juce::String getPresetFileWildcard() const override         { return "*.mrvspreset"; }

private:
    juce::StringArray names;
    int current;
    bool modified;
};

// Owns the widgets the board shows and knows where each goes.
class Board
{
public:
    // Lays out sections from top to bottom with a running y. Each title takes 22 px, then comes
    // its row of widgets, then a fixed step sized to fit that row. Traced through, the preset bars
    // start at y 954, and their lowest captions end at 1060, inside boardHeight 1080.
    Board()
    {
        int y = 12;
        section ("QuillsongKnob: value arcs from the arc start and from 0, formats, second value, 24 px, editor", y);
        y += 22;
        addKnobs (y);
        y += 112;
        section ("QuillsongHardwareKnob: plain, segmented, rim, below its origin, disabled, dimmed, small text", y);
        y += 22;
        addHardwareKnobs (y);
        y += 140;
        section ("QuillsongLedButton, LED style: off, lit, custom LED, hovered, pressed, disabled but on, second label", y);
        y += 22;
        addLedButtons (y);
        y += 64;
        section ("QuillsongLedButton, flat style: off, lit, hovered, pressed, disabled but on, label 8, centred 17", y);
        y += 22;
        addFlatButtons (y);
        y += 78;
        section ("QuillsongLookAndFeel: toggles (off, hovered, on, on pressed, disabled on, 40 high), combo boxes, menu", y);
        y += 22;
        addLookAndFeelPieces (y);
        y += 190;
        section ("InfoBar: default text, a key in Japanese, help off", y);
        y += 22;
        addInfoBars (y);
        y += 132;
        section ("drawHeaderBrand and HeaderLink (one hovered, one cut with an ellipsis)", y);
        y += 22;
        addHeader (y);
        y += 50;
        section ("PresetBar: factory preset; modified user preset, name cut; naming; confirming a deletion", y);
        y += 22;
        addPresetBars (y);
    }

    // Detaches lf from every owned widget, so no widget still refers to the look-and-feel when the
    // members are torn down.
    ~Board()
    {
        for (auto& c : owned)
            c->setLookAndFeel (nullptr);
        // Removes the parent that holds the edited knob as a child before that knob goes; owned
        // deletes the knob when the members are destroyed.
        knobParent.reset();
    }

    // Fills the whole board with the panel colour, then replays the items. The scoped save state
    // undoes each item's origin and clip, so the next item starts again from board coordinates.
    void paint (juce::Graphics& g) const
    {
        g.fillAll (panelColour);
        for (auto& item : items)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (item.at);
            item.paint (g);
        }
    }

private:
    // The one look-and-feel that make sets on every widget it creates; the combo-box and menu
    // painters also call it directly.
    QuillsongLookAndFeel lf;
    std::vector<std::unique_ptr<GalleryPresetSource>> presetSources;   // outlive the bars in owned
    std::vector<std::unique_ptr<juce::Component>> owned;
    // Parent of the knob whose value editor is open. It is painted whole, with its children, so
    // the open editor shows as well.
    std::unique_ptr<juce::Component> knobParent;
    // Parsed once from badgeSvg in addHeader. The two brand items keep a raw pointer to it, and
    // items is declared after logo, so items is destroyed first.
    std::unique_ptr<juce::Drawable> logo;
    // Painting steps in drawing order. Many capture widgets by reference or pointer, and items is
    // declared after owned, so items is destroyed before the widgets.
    std::vector<Item> items;

    // Creates a widget, sets lf on it and hands ownership to owned. The returned reference stays
    // valid when owned grows, because the vector holds pointers rather than the widgets
    // themselves.
    template <typename C, typename... Args>
    C& make (Args&&... args)
    {
        auto c = std::make_unique<C> (std::forward<Args> (args)...);
        auto& ref = *c;
        c->setLookAndFeel (&lf);
        owned.push_back (std::move (c));
        return ref;
    }

    // Adds a title row: bold 13 text on an 18 px line, with a faint one-pixel rule at 19. This is
    // why the constructor advances y by 22 after each title.
    void section (const juce::String& title, int y)
    {
        items.push_back ({ { 12, y }, [title] (juce::Graphics& g)
        {
            g.setColour (sectionColour);
            g.setFont (QuillsongTheme::getBoldFont (13.0f));
            g.drawText (title, 0, 0, boardWidth - 24, 18, juce::Justification::centredLeft, true);
            g.setColour (sectionColour.withAlpha ((juce::uint8) 0x30));
            g.fillRect (0, 19, boardWidth - 24, 1);
        } });
    }

    // Centres small text in a box w wide and 12 high at x, y. The last argument to drawText makes
    // text that does not fit end with an ellipsis.
    void caption (const juce::String& text, int x, int y, int w)
    {
        items.push_back ({ { x, y }, [text, w] (juce::Graphics& g)
        {
            g.setColour (captionColour);
            g.setFont (QuillsongTheme::getRegularFont (10.0f));
            g.drawText (text, 0, 0, w, 12, juce::Justification::centred, true);
        } });
    }

    // Moves the widget to x, y and adds an item that paints it, with its children, at the same
    // point. A non-empty text adds a caption 2 px below the widget, reaching 10 px beyond it on
    // each side; for example, a 60 px knob at x 20 gets an 80 px caption at x 10.
    void place (juce::Component& c, int x, int y, const juce::String& text = {})
    {
        c.setTopLeftPosition (x, y);
        // A parent clips its children to their bounds; so does the board.
        items.push_back ({ { x, y }, [&c] (juce::Graphics& g)
        {
            // Clips to the widget's own bounds, as a parent would, so anything it draws outside
            // them cannot spill onto its neighbours on the board.
            g.reduceClipRegion (c.getLocalBounds());
            c.paintEntireComponent (g, true);
        } });
        if (text.isNotEmpty())
            caption (text, x - 10, y + c.getHeight() + 2, c.getWidth() + 20);
    }

    // kind and format go to the QuillsongKnob constructor as they stand, and origin goes to
    // arcOrigin. Seven 60 px knobs at an 84 px pitch from x 20 bring x to 608. The second-value
    // knob, the 24 px knob and the editor then follow at the same pitch, and the editor's 100 px
    // area ends at 866.
    void addKnobs (int y)
    {
        struct K { int kind, format; double lo, hi, value; int origin; const char* text; };
        const K knobs[] = {
            { 0, 3, -12, 24, 0, 0, "0 dB, auto" },
            { 0, 3, -12, 24, 9.5, 0, "+9.5, from 0" },
            { 2, 3, -12, 24, -6, 2, "-6, from 0" },
            { 4, 2, 0, 100, 65, 0, "65 %, start" },
            { 1, 1, 1, 1000, 120, 1, "ms" },
            { 5, 6, 0, 8, 3, 1, "note 1/4" },
            { 3, 8, -50, 100, -25, 2, "-50%" },
        };
        int x = 20;
        for (auto& k : knobs)
        {
            auto& knob = make<QuillsongKnob> (k.kind, k.format);
            knob.setRange (k.lo, k.hi, 0.0);
            knob.setValue (k.value, juce::dontSendNotification);
            knob.arcOrigin = k.origin;
            knob.setSize (60, 60);
            // The y + 8 offset clears the section rule. The caption lands at y + 70 (8 + 60 + 2),
            // inside the 112 px the constructor gives this row.
            place (knob, x, y + 8, k.text);
            x += 84;
        }

        auto& second = make<QuillsongKnob> (6, 0);
        second.setRange (0.0, 100.0, 0.0);
        second.setValue (40.0, juce::dontSendNotification);
        second.secondValue = { true, 75.0, QuillsongTheme::amberColour };
        second.setSize (60, 60);
        place (second, x, y + 8, "second value");
        x += 84;

        auto& small = make<QuillsongKnob> (2, 0);
        small.setRange (0.0, 10.0, 0.0);
        small.setValue (7.0, juce::dontSendNotification);
        small.setSize (24, 24);
        // These offsets centre the 24 px knob in the 60 px cell the other knobs use: (60 - 24) / 2
        // = 18, and 8 + 18 = 26.
        place (small, x + 18, y + 26, "24 px");
        x += 84;

        // A knob with its inline editor open, as its parent shows it.
        knobParent = std::make_unique<juce::Component>();
        knobParent->setSize (100, 86);
        auto& edited = make<QuillsongKnob> (0, 3);
        edited.setRange (-12.0, 24.0, 0.0);
        edited.setValue (4.5, juce::dontSendNotification);
        edited.setBounds (20, 8, 60, 60);
        knobParent->addAndMakeVisible (edited);
        // A synthesised double click at the knob's centre, 30, 30, with a click count of 2, opens
        // the value editor the way a user would. The knob is both the event's component and its
        // originator.
        edited.mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 30, 30 },
                                                   {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &edited, &edited,
                                                   juce::Time(), { 30, 30 }, juce::Time(), 2, false));
        // If no editor opened, the item still shows the knob on its own.
        if (auto* editor = edited.getValueEditor())
            editor->setHighlightedRegion ({});   // as it looks while typing
        auto* parent = knobParent.get();
        // Paints the parent rather than going through place, so no clip is added. With the parent
        // at x - 10 and the knob at 20 inside it, the knob lands at x + 10.
        items.push_back ({ { x - 10, y }, [parent] (juce::Graphics& g) { parent->paintEntireComponent (g, true); } });
        caption ("editor open", x - 10, y + 70, 100);
    }

    // flags go to the third constructor argument as they stand. Accents are lime for arcOrigin 2
    // and violet otherwise. Seven 100 px knobs at a 118 px pitch from x 16 bring x to 842. The
    // second-value knob then ends at 942, and the 30 px knob sits at 970.
    void addHardwareKnobs (int y)
    {
        struct H { unsigned flags; double lo, hi, value; int origin; bool enabled, dimmed; float ratio; const char* text; };
        const H knobs[] = {
            { 0, 0, 100, 50, 1, true, false, 0.42f, "plain" },
            { 1, 0, 100, 72, 1, true, false, 0.42f, "segmented" },
            { 2, 0, 100, 30, 1, true, false, 0.42f, "rim" },
            { 3, -1, 1, -0.6, 2, true, false, 0.42f, "both, below 0" },
            { 0, 0, 100, 50, 1, false, false, 0.42f, "disabled" },
            { 1, 0, 100, 50, 1, false, true, 0.42f, "dimmed" },
            { 0, -12, 24, 1.5, 2, true, false, 0.22f, "text ratio 0.22" },
        };
        int x = 16;
        for (auto& k : knobs)
        {
            auto& knob = make<QuillsongHardwareKnob> (0, 0, k.flags);
            knob.setRange (k.lo, k.hi, 0.0);
            knob.setValue (k.value, juce::dontSendNotification);
            knob.arcOrigin = k.origin;
            knob.setEnabled (k.enabled);
            knob.style.dimWhenDisabled = k.dimmed;
            knob.style.valueTextRatio = k.ratio;
            // Only the small-text knob gets this formatter. Positive values gain a "+", and every
            // value gets one decimal and "dB": 1.5 reads "+1.5dB" and -3 reads "-3.0dB".
            if (k.ratio < 0.3f)
                knob.setTextFormatter ([] (double v) { return (v > 0 ? "+" : "") + juce::String (v, 1) + "dB"; });
            knob.accentColour = k.origin == 2 ? QuillsongTheme::limeColour : QuillsongTheme::violetColour;
            knob.setSize (100, 100);
            place (knob, x, y + 2, k.text);
            x += 118;
        }

        auto& second = make<QuillsongHardwareKnob> (2, 0, 1);
        second.setRange (-20.0, -6.0, 0.0);
        second.setValue (-14.0, juce::dontSendNotification);
        second.secondValue = { true, -9.0, {} };
        second.setSize (100, 100);
        place (second, x, y + 2, "second value");
        x += 118;

        auto& tiny = make<QuillsongHardwareKnob> (0, 0, 0);
        tiny.setSize (30, 30);
        place (tiny, x + 10, y + 36, "30 px: none");
    }

    // Makes an LED button from the three strings as given and sizes it w x h. Callers apply style,
    // LED colour and state afterwards.
    QuillsongLedButton& ledButton (const juce::String& name, const juce::String& label, const juce::String& second,
                                   int w, int h)
    {
        auto& b = make<QuillsongLedButton> (name, label, second);
        b.setSize (w, h);
        return b;
    }

    // Looks the gallery forces onto buttons. Only lit, litCustom and disabledOn turn the toggle
    // on.
    enum State { off, lit, litCustom, hovered, pressed, disabledOn };

    // disabledOn keeps the toggle on while disabling the button, so the disabled look of a lit
    // button shows. Only litCustom sets an LED colour here, which leaves any colour set earlier in
    // place for every other state.
    void applyState (QuillsongLedButton& b, State s)
    {
        b.setToggleState (s == lit || s == litCustom || s == disabledOn, juce::dontSendNotification);
        if (s == litCustom)
            b.setLedColour (QuillsongTheme::orangeColour);
        if (s == hovered)
            b.setState (juce::Button::buttonOver);
        if (s == pressed)
            b.setState (juce::Button::buttonDown);
        b.setEnabled (s != disabledOn);
    }

    // Six 108 px buttons at a 124 px pitch from x 20 bring x to 764. The 140 px button with a
    // second label then ends at 904.
    void addLedButtons (int y)
    {
        const std::pair<State, const char*> states[] = { { off, "off" }, { lit, "lit" }, { litCustom, "custom LED" },
                                                         { hovered, "hovered" }, { pressed, "pressed" },
                                                         { disabledOn, "disabled, on" } };
        int x = 20;
        for (auto [state, text] : states)
        {
            auto& b = ledButton ("", "BYPASS", "", 108, 30);
            applyState (b, state);
            place (b, x, y + 4, text);
            x += 124;
        }
        auto& withSecond = ledButton ("", "IN", "input gain", 140, 30);
        withSecond.setToggleState (true, juce::dontSendNotification);
        place (withSecond, x, y + 4, "second label");
    }

    // Five 76 px buttons at a 96 px pitch from x 20 bring x to 500. The size-8 button follows at
    // 500, the quick target at 610, and the 240 px LEARN button at 708, ending at 948.
    void addFlatButtons (int y)
    {
        const std::pair<State, const char*> states[] = { { off, "off" }, { litCustom, "lit" }, { hovered, "hovered" },
                                                         { pressed, "pressed + hovered" }, { disabledOn, "disabled, on" } };
        int x = 20;
        for (auto [state, text] : states)
        {
            auto& b = ledButton ("MATCH", "MATCH", "", 76, 32);
            b.setStyle (QuillsongLedButton::flatStyle);
            b.setLabelLayout (13.0f, true);
            // For the litCustom entry, captioned "lit", the orange LED comes from applyState.
            // Every other entry gets lime here first, and applyState leaves that colour alone.
            if (state != litCustom)
                b.setLedColour (QuillsongTheme::limeColour);
            applyState (b, state);
            place (b, x, y + 4, text);
            x += 96;
        }

        auto& left = ledButton ("", "label 8", "", 90, 32);
        left.setStyle (QuillsongLedButton::flatStyle);
        left.setLabelLayout (8.0f, false);
        place (left, x, y + 4, "left, size 8");
        x += 110;

        auto& quick = ledButton ("-14", "-14", "", 78, 28);
        quick.setStyle (QuillsongLedButton::flatStyle);
        quick.setLedColour (QuillsongTheme::cyanColour);
        quick.setLabelLayout (13.0f, true);
        quick.setToggleState (true, juce::dontSendNotification);
        // The y + 6 offset centres this 28 px button on the 32 px buttons placed at y + 4, since
        // (32 - 28) / 2 = 2.
        place (quick, x, y + 6, "quick target");
        x += 98;

        auto& learn = ledButton ("LEARN", "LEARN", "", 240, 44);
        learn.setStyle (QuillsongLedButton::flatStyle);
        learn.setLedColour (QuillsongTheme::limeColour);
        learn.setLabelLayout (17.0f, true);
        place (learn, x, y, "LEARN, 240 x 44, label 17");
    }

    // Toggles stack in a column at x 20, each placed h + 6 below the previous one. Five are 20
    // high and one is 40, so the last ends at y + 170, inside the 190 px this row gets.
    void addLookAndFeelPieces (int y)
    {
        struct T { const char* text; bool on, enabled; juce::Button::ButtonState state; int h; };
        const T toggles[] = {
            { "Off", false, true, juce::Button::buttonNormal, 20 },
            { "Hovered", false, true, juce::Button::buttonOver, 20 },
            { "On", true, true, juce::Button::buttonNormal, 20 },
            { "On, pressed", true, true, juce::Button::buttonDown, 20 },
            { "Disabled on", true, false, juce::Button::buttonNormal, 20 },
            { "Forty high", true, true, juce::Button::buttonNormal, 40 },
        };
        int ty = y;
        for (auto& t : toggles)
        {
            auto& b = make<juce::ToggleButton> (t.text);
            b.setToggleState (t.on, juce::dontSendNotification);
            b.setEnabled (t.enabled);
            b.setState (t.state);
            b.setSize (130, t.h);
            place (b, 20, ty);
            ty += t.h + 6;
        }

        // Paints a combo box through lf.drawComboBox, passing `open` as its button-down flag. Then
        // it paints the box's children, such as its text label, at their own positions. The items
        // run from 60 % to 120 % in steps of 10 with IDs 1 to 7, so ID 5 selects 100 %.
        auto comboAt = [this] (int x, int cy, bool open, const juce::String& text)
        {
            auto& box = make<juce::ComboBox>();
            for (int i = 0; i < 7; ++i)
                box.addItem (juce::String (60 + i * 10) + " %", i + 1);
            box.setSelectedId (5, juce::dontSendNotification);
            box.setSize (100, 24);
            // Only records the position for the children's offsets. The item draws at x, cy
            // itself, without place, so no clip is applied.
            box.setTopLeftPosition (x, cy);
            auto* boxPtr = &box;
            items.push_back ({ { x, cy }, [this, boxPtr, open] (juce::Graphics& g)
            {
                lf.drawComboBox (g, boxPtr->getWidth(), boxPtr->getHeight(), open, 0, 0, 0, 0, *boxPtr);
                for (auto* child : boxPtr->getChildren())
                {
                    juce::Graphics::ScopedSaveState state (g);
                    g.setOrigin (child->getPosition());
                    child->paintEntireComponent (g, true);
                }
            } });
            caption (text, x, cy + 26, 100);
        };
        comboAt (180, y + 4, false, "closed");
        comboAt (180, y + 52, true, "open");

        auto& wide = make<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        wide.setRange (0.0, 1.0);
        wide.setValue (0.6);
        wide.setSize (120, 24);
        place (wide, 170, y + 104, "linear slider");

        addMenu (320, y);
    }

    // Asks lf for each entry's ideal size, keeping the widest width plus 40 and the sum of the
    // heights. The item clips to the menu's area, draws a background 8 px taller than the entries,
    // and starts the entries at y 4, leaving 4 px above and below.
    void addMenu (int x, int y)
    {
        struct M { const char* text; bool separator, active, highlighted, ticked, sub; };
        const M entries[] = {
            { "Init", false, true, false, true, false },
            { "Loud Master", false, true, true, false, false },
            { "Gentle Mix", false, true, false, false, false },
            { "", true, true, false, false, false },
            { "Save preset...", false, true, false, false, false },
            { "Delete preset", false, false, true, false, false },
            { "Factory", false, true, false, false, true },
        };
        int width = 0, height = 0;
        std::vector<int> heights;
        for (auto& e : entries)
        {
            int w = 0, h = 0;
            lf.getIdealPopupMenuItemSize (e.text, e.separator, 0, w, h);
            width = std::max (width, w + 40);
            heights.push_back (h);
            height += h;
        }
        // The local entries array is copied into the lambda, because this function has returned by
        // the time the board paints.
        items.push_back ({ { x, y }, [this, width, height, heights, entries] (juce::Graphics& g)
        {
            g.reduceClipRegion (0, 0, width, height + 8);   // the menu's own window
            lf.drawPopupMenuBackground (g, width, height + 8);
            int iy = 4;
            for (size_t i = 0; i < heights.size(); ++i)
            {
                auto& e = entries[i];
                lf.drawPopupMenuItem (g, { 0, iy, width, heights[i] }, e.separator, e.active, e.highlighted,
                                      e.ticked, e.sub, e.text, {}, nullptr, nullptr);
                iy += heights[i];
            }
        } });
        caption ("menu: ticked, highlighted, inactive highlighted, sub-menu", x + width + 10, y + 70, 320);
    }

    // Each bar gets its own providers. Help text exists only for the key knobGain, any other key
    // gives an empty string, and fixed default and help-off texts complete the set.
    static quillsong::InfoBar::Providers helpProviders()
    {
        quillsong::InfoBar::Providers p;
        p.helpTextForKey = [] (const juce::String& key)
        {
            // fromUTF8 is needed here because juce::String's plain char* constructor expects
            // ASCII.
            return key == "knobGain" ? juce::String::fromUTF8 ("GAIN: リミッターに入る音量を上げます。値を上げるほど音圧が上がります。")
                                     : juce::String();
        };
        p.defaultHelpText = [] { return juce::String ("Hover over a control to see what it does."); };
        p.helpOffText = [] { return juce::String ("Help is switched off."); };
        return p;
    }

    // Three 700 x 36 bars, 40 px apart, all using the same providers: one shows the default text,
    // one has the knobGain key set, and one has help switched off.
    void addInfoBars (int y)
    {
        auto& plain = make<quillsong::InfoBar> (helpProviders());
        plain.font = QuillsongTheme::getRegularFont (13.5f);
        plain.setSize (700, 36);
        place (plain, 12, y);

        auto& keyed = make<quillsong::InfoBar> (helpProviders());
        keyed.font = QuillsongTheme::getRegularFont (13.5f);
        keyed.setHelpKey ("knobGain");
        keyed.setSize (700, 36);
        place (keyed, 12, y + 40);

        auto& off = make<quillsong::InfoBar> (helpProviders());
        off.font = QuillsongTheme::getRegularFont (13.5f);
        off.showHelp = false;
        off.setSize (700, 36);
        place (off, 12, y + 80);
    }

    // Two brands at x 12 and 420 differ in the fifth argument and in the rectangle that follows
    // it. Three HeaderLinks follow, each with a URL provider that returns an empty URL. The last
    // link has only 90 px for a long label.
    void addHeader (int y)
    {
        // Parses the SVG text once. The resulting pointer is passed to drawHeaderBrand as it is,
        // whatever the parse gave.
        logo = juce::Drawable::createFromImageData (badgeSvg, std::strlen (badgeSvg));
        auto* logoPtr = logo.get();
        items.push_back ({ { 12, y }, [logoPtr] (juce::Graphics& g)
        {
            quillsong::hardware::drawHeaderBrand (g, logoPtr, 10, 2, "MARVESTA", false, { 172, 4, 48, 16 }, "v" + juce::String (marvesta::productVersion));
        } });
        items.push_back ({ { 420, y }, [logoPtr] (juce::Graphics& g)
        {
            quillsong::hardware::drawHeaderBrand (g, logoPtr, 10, 2, "MARVESTA", true, { 230, 4, 48, 16 }, "v" + juce::String (marvesta::productVersion));
        } });

        auto link = [this] (const juce::String& label, int x, int yy, int w, bool hover)
        {
            auto& l = make<quillsong::hardware::HeaderLink> ("link", label, [] { return juce::URL(); });
            l.setSize (w, 22);
            l.hovered = hover;
            place (l, x, yy);
        };
        link ("Manual", 238, y + 2, 54, false);
        link ("Feedback", 296, y + 2, 70, true);
        link ("A much longer link label", 740, y + 2, 90, false);
    }

    // The panel's 490 x 32 bar in its row modes.
    void addPresetBars (int y)
    {
        // Each bar gets a fresh preset source, kept in presetSources. That vector is declared
        // before owned, so the sources outlive the bars. Stopping the bar's timer means only the
        // state set here is drawn.
        auto bar = [this] (int current, bool modified, const juce::String& name, int x, int yy, const juce::String& text)
            -> quillsong::PresetBar&
        {
            presetSources.push_back (std::make_unique<GalleryPresetSource> (current, modified, name));
            auto& b = make<quillsong::PresetBar> (*presetSources.back());
            b.stopTimer();
            b.setSize (490, 32);
            place (b, x, yy, text);
            return b;
        };

        // Index 2 is the third factory name, hence F03. Index 20 is the twelfth user preset,
        // renamed to the long name so it has to be cut.
        bar (2, false, {}, 20, y + 4, "normal: factory preset F03");
        bar (20, true, "Wide and loud master for the late night radio show", 530, y + 4,
             "normal: user preset U12, modified, name cut");

        auto& naming = bar (2, false, {}, 20, y + 60, "naming (SAVE pressed)");
        naming.beginSave();
        // beginSave opens the naming row. The loop finds the TextEditor among the bar's children
        // and sets its text, with false meaning no change message is sent.
        for (auto* child : naming.getChildren())   // the name editor, as if typed into
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                editor->setText ("My new preset", false);

        // Index 12 is the fourth user preset, hence U04, shown under the name "Warm Lead".
        auto& confirming = bar (12, false, "Warm Lead", 530, y + 60, "confirming (DEL pressed on U04)");
        confirming.confirmDeleteCurrent();
    }

    static constexpr const char* badgeSvg =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 40'>"
        "<rect x='1' y='1' width='38' height='38' rx='9' fill='#141a21' stroke='#378add' stroke-width='2'/>"
        "<path d='M9 28 L15 12 L20 22 L25 12 L31 28' fill='none' stroke='#c5f636' stroke-width='3'"
        " stroke-linejoin='round' stroke-linecap='round'/></svg>";
};

// Makes a cleared ARGB image of the board's size times the scale, rounded, and paints through a
// scale transform so the board's logical coordinates fill it. At scale 2 this is 2080 x 2160.
juce::Image renderBoard (const Board& board, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (boardWidth * scale), juce::roundToInt (boardHeight * scale),
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    board.paint (g);
    return image;
}
}

// Exit code 2 means a wrong argument count. Exit code 1 means a font failed to load, or the PNG
// could not be written or read back. Otherwise the exit code is 0.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: marvesta-kit-gallery OUTPUT.png\n";
        return 2;
    }

    // Must exist before any font, image or component is made, and it shuts JUCE down when main
    // returns.
    juce::ScopedJuceInitialiser_GUI juce;
    int result = 0;
    {
        // The fonts must be in their slots before the board is built, because building it already
        // measures menu entries through lf. The || stops at the first font that fails.
        if (! loadFace (QuillsongTheme::regularTypeface(), MARVESTA_GALLERY_FONT_REGULAR)
            || ! loadFace (QuillsongTheme::boldTypeface(), MARVESTA_GALLERY_FONT_BOLD)
            || ! loadFace (QuillsongTheme::monoTypeface(), MARVESTA_GALLERY_FONT_MONO)
            || ! loadFace (QuillsongTheme::ledTypeface(), MARVESTA_GALLERY_FONT_MONO_BOLD))
            return 1;

        // The board lives inside this block, so it is destroyed before the dispatch loop runs and
        // before the typefaces are cleared.
        Board board;
        const auto one = renderBoard (board, 1.0f);
        const auto two = renderBoard (board, 2.0f);

        // The sheet is as tall as the scale-2 image and as wide as both images plus a 24 px gap:
        // 1040 + 2080 + 24 = 3144 by 2160. The scale-1 image sits at the top left.
        juce::Image sheet (juce::Image::ARGB, one.getWidth() + two.getWidth() + 24, two.getHeight(), true);
        {
            juce::Graphics g (sheet);
            g.fillAll (QuillsongTheme::nearBlackColour);
            g.drawImageAt (one, 0, 0);
            g.drawImageAt (two, one.getWidth() + 24, 0);
        }

        // A relative argument resolves against the current directory; an absolute path is used as
        // given.
        const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1])));
        // FileOutputStream appends to an existing file, so any old file is removed first.
        output.deleteFile();
        juce::PNGImageFormat png;
        {
            // The stream lives in its own block, so the file is flushed and closed before it is
            // read back.
            juce::FileOutputStream stream (output);
            if (! stream.openedOk() || ! png.writeImageToStream (sheet, stream))
            {
                std::cerr << "cannot write " << output.getFullPathName() << "\n";
                result = 1;
            }
        }
        if (result == 0)
        {
            // If the file cannot be decoded, loadFrom gives an invalid image of width 0, which
            // fails the size check.
            const auto check = juce::ImageFileFormat::loadFrom (output);
            if (check.getWidth() != sheet.getWidth() || check.getHeight() != sheet.getHeight())
            {
                std::cerr << "the written picture does not read back\n";
                result = 1;
            }
            else
            {
                std::cout << "wrote " << output.getFullPathName() << " (" << sheet.getWidth() << " x "
                          << sheet.getHeight() << ")\n";
            }
        }
    }
    // A widget deletes what it closes (the knob's open value editor) from
    // the message loop: let that run before JUCE shuts down.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // Empties the theme's typeface slots while JUCE is still initialised, ahead of the shutdown at
    // the end of main.
    QuillsongTheme::regularTypeface() = nullptr;
    QuillsongTheme::boldTypeface() = nullptr;
    QuillsongTheme::monoTypeface() = nullptr;
    QuillsongTheme::ledTypeface() = nullptr;
    return result;
}
