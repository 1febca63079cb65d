/*
 * Checks QuillsongKnob: its value-text formats and custom formatter, its accent colour per kind,
 * its rotary setup and value font, its painted geometry and value arc, and its double-click number
 * editor. Paint tests record drawing ops and find each shape by colour, then probe the recorded
 * paths at points built by onArc. The editor tests place the knob in a parent component because
 * the editor opens there. They pump messages because the editor's deletion is posted and only runs
 * later.
 */
#include "tests/support/kit/KitTestSupport.h"

#include "kit/theme/QuillsongTheme.h"
#include "kit/widgets/QuillsongKnob.h"

#include <cmath>

namespace
{
using namespace kittest;
using Kind = DrawOp::Kind;


// Angles are in radians, clockwise from 12 o'clock, with y growing downward. Angle 0 gives (cx, cy
// - r) and pi/2 gives (cx + r, cy), which is 3 o'clock.
juce::Point<float> onArc (float cx, float cy, float r, float angle)
{
    return { cx + r * std::sin (angle), cy - r * std::cos (angle) };
}

TEST (KnobText, ValueFormats)
{
    // The cases show each format. Format 0 keeps at most one decimal and drops ".0": 3.04 gives
    // "3", 3.06 gives "3.1". Format 1 rounds 12.5 up to "13 ms". Format 3 signs positive dB.
    // Format 4 shows two decimals below 10 Hz. Format 7 shows the position in the range as a
    // percent, so 2.5 of 0..10 is "25%". Format 8 scales each side of zero by its own end: -25 of
    // -50 is "-50%", and 50 of 100 is "+50%". Unknown format 42 rounds like format 0 here.
    struct Case { int format; double lo, hi, value; const char* text; };
    const Case cases[] = {
        { 0, 0, 100, 3.04, "3" }, { 0, 0, 100, 3.06, "3.1" }, { 0, -10, 10, -2.5, "-2.5" }, { 0, -10, 10, -3.02, "-3" },
        { 1, 0, 100, 12.4, "12 ms" }, { 1, 0, 100, 12.5, "13 ms" },
        { 2, 0, 100, 40.0, "40 %" },
        { 3, -12, 24, 0.0, "0.0 dB" }, { 3, -12, 24, 2.5, "+2.5 dB" }, { 3, -12, 24, -3.2, "-3.2 dB" },
        { 4, 1, 1000, 9.5, "9.50 Hz" }, { 4, 1, 1000, 440.4, "440 Hz" }, { 4, 1, 1000, 10.0, "10 Hz" },
        { 5, 0, 10, 1.234, "1.23" },
        { 6, -1, 12, 2.6, "1/4" }, { 6, -1, 12, -1.0, "1/1" }, { 6, -1, 12, 12.0, "1/16T" },
        { 6, -1, 12, 2.5, "1/4" },   // halves away from zero: index 3
        { 7, 0, 10, 2.5, "25%" }, { 7, -10, 10, 0.0, "50%" },
        { 8, -50, 100, -25.0, "-50%" }, { 8, -50, 100, 50.0, "+50%" }, { 8, -50, 100, 0.0, "0%" },
        { 8, 0, 100, 0.2, "0%" },
        { 42, 0, 10, 1.26, "1.3" },
    };
    for (auto& c : cases)
    {
        // The first constructor argument is the kind and the second the format, as the accent test
        // also shows.
        QuillsongKnob knob (0, c.format);
        // An interval of 0 keeps the range continuous, so values such as 3.04 stay unrounded
        // before formatting.
        knob.setRange (c.lo, c.hi, 0.0);
        knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (knob.getValueText(), c.text) << "format " << c.format << " value " << c.value;
    }
}

TEST (KnobText, AFormatterWinsOverEveryFormat)
{
    for (int format : { 0, 3, 6, 8 })
    {
        QuillsongKnob knob (0, format);
        knob.setRange (-12.0, 24.0, 0.0);
        knob.setValue (1.5, juce::dontSendNotification);
        // Once set, the formatter replaces the text of every format tried; juce::String (v, 2)
        // gives "1.50".
        knob.setTextFormatter ([] (double v) { return "gain " + juce::String (v, 2); });
        EXPECT_EQ (knob.getValueText(), "gain 1.50");
    }
}

TEST (KnobLook, AccentFollowsTheKindUnlessACustomColourIsSet)
{
    // Expected ARGB per kind. Kinds 7 and -1 expect the same colour as kind 0.
    const std::pair<int, juce::uint32> kinds[] = { { 0, 0xffc5f536 }, { 1, 0xfff5a623 }, { 2, 0xff36d6e7 },
                                                   { 3, 0xff94a3b8 }, { 4, 0xffa78bfa }, { 5, 0xff2dd4bf },
                                                   { 6, 0xff4a6070 }, { 7, 0xffc5f536 }, { -1, 0xffc5f536 } };
    for (auto [kind, argb] : kinds)
    {
        // The same knob first checks its kind's default colour, then checks that an assigned
        // accentColour takes over.
        QuillsongKnob knob (kind, 0);
        EXPECT_EQ (knob.getAccentColour().getARGB(), argb) << "kind " << kind;
        knob.accentColour = juce::Colour (0x01123456);   // any alpha but 0 counts
        EXPECT_EQ (knob.getAccentColour().getARGB(), 0x01123456u);
    }
}

TEST (KnobLook, ConstructionSetsARotaryDragKnobWithoutTextBox)
{
    QuillsongKnob knob (2, 3);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    const auto rotary = knob.getRotaryParameters();
    // The start of 1.25 pi (7:30) and the end of 2.75 pi (4:30, past a full turn) give a 270
    // degree sweep clockwise, with the gap around 6 o'clock.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 3.926991f);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 8.639380f);
    EXPECT_TRUE (rotary.stopAtEnd);
}

TEST (KnobLook, ValueFontTakesTheExactHeightOnlyWithoutAMonoFace)
{
    // Clears the theme's typeface slots so the first checks run with no mono face.
    ThemeSlotsReset reset;
    EXPECT_FLOAT_EQ (QuillsongKnob::getValueFont (8.0f).getHeight(), 8.0f);
    EXPECT_EQ (QuillsongKnob::getValueFont (8.0f).getTypefaceName(), juce::Font (8.0f).getTypefaceName());

    QuillsongTheme::monoTypeface() = debianFonts().mono;
    // With the mono face set, asking for 8 gives a font of height 10; without it, the height
    // matches the request.
    EXPECT_FLOAT_EQ (QuillsongKnob::getValueFont (8.0f).getHeight(), 10.0f);
    EXPECT_EQ (QuillsongKnob::getValueFont (8.0f).getTypefacePtr(), debianFonts().mono);
}

struct KnobPaint : public ::testing::Test
{
    DebianFontsInSlots fonts;
    RecordingContext recorder;
    QuillsongKnob knob { 0, 0 };

    KnobPaint()
    {
        // Value 50 of 0..100 puts the arc's end halfway through the sweep, at 12 o'clock, and
        // makes the text "50".
        knob.setRange (0.0, 100.0, 0.0);
        knob.setValue (50.0, juce::dontSendNotification);
    }

    void paint (int size)
    {
        recorder.ops.clear();
        knob.setSize (size, size);
        record (knob, recorder);
    }

    const DrawOp* accentArc() const
    {
        // The value arc and the end dot share the accent colour. Only paths wider than 6 px are
        // kept, which skips the dot (5 or 3.3 px in these cases).
        for (auto* op : recorder.withColour (knob.getAccentColour()))
            if (op->kind == Kind::path && op->bounds.getWidth() > 6.0f)
                return op;
        return nullptr;
    }
};

struct KnobGeometry
{
    int size;
    float R, T, r, dot, textHeight;
    juce::Rectangle<int> textBox;
};

TEST_F (KnobPaint, DiscRingTrackValueArcDotAndTextFollowTheSize)
{
    // At 60 px the disc radius is 27 and the track radius 22.25, so the disc's bounds are (3, 3,
    // 54, 54). At 24 px they are 9 and 4.75.
    const KnobGeometry cases[] = {
        { 60, 27.0f, 2.5f, 22.25f, 5.0f, 13.0f, { 6, 17, 47, 25 } },
        { 24, 9.0f, 1.5f, 4.75f, 3.3f, 10.0f, { 4, 7, 15, 8 } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        paint (c.size);
        const float cx = c.size * 0.5f, cy = c.size * 0.5f;

        const auto* disc = onlyOpWithColour (recorder, juce::Colour (0xff1e1e28));
        ASSERT_NE (disc, nullptr);
        EXPECT_TRUE (boundsNear (disc->bounds, { cx - c.R, cy - c.R, 2 * c.R, 2 * c.R }, 0.05f));

        const auto* ring = onlyOpWithColour (recorder, juce::Colour (0xf228283a));
        ASSERT_NE (ring, nullptr);
        // The ring's bounds exceed the disc's by 0.5 px on every side.
        EXPECT_TRUE (boundsNear (ring->bounds, { cx - c.R - 0.5f, cy - c.R - 0.5f, 2 * c.R + 1, 2 * c.R + 1 }, 0.05f));

        // The track at 12 o'clock: T thick around radius r; none at 6 o'clock.
        const auto* track = onlyOpWithColour (recorder, juce::Colour (0xe628283a));
        ASSERT_NE (track, nullptr);
        const float top = cy - c.r;
        // Probes 0.15 px inside and outside each edge of the track at the top. The check at cy + r
        // expects no track at 6 o'clock, which lies inside the sweep's gap.
        EXPECT_TRUE (track->path.contains (cx, top));
        EXPECT_TRUE (track->path.contains (cx, top - c.T * 0.5f + 0.15f));
        EXPECT_TRUE (track->path.contains (cx, top + c.T * 0.5f - 0.15f));
        EXPECT_FALSE (track->path.contains (cx, top - c.T * 0.5f - 0.15f));
        EXPECT_FALSE (track->path.contains (cx, top + c.T * 0.5f + 0.15f));
        EXPECT_FALSE (track->path.contains (cx, cy + c.r));

        // Value 50 of 0..100 from the arc start: from 7:30 to 12 o'clock.
        const auto* arc = accentArc();
        ASSERT_NE (arc, nullptr);
        // 1.5 pi is 9 o'clock, and 2.5 pi is 3 o'clock, past a full turn. An arc from 7:30 to 12
        // passes the first point but not the second.
        const auto nine = onArc (cx, cy, c.r, juce::MathConstants<float>::pi * 1.5f);
        const auto three = onArc (cx, cy, c.r, juce::MathConstants<float>::pi * 2.5f);
        EXPECT_TRUE (arc->path.contains (nine));
        EXPECT_FALSE (arc->path.contains (three));

        const auto accentOps = recorder.withColour (knob.getAccentColour());
        ASSERT_EQ (accentOps.size(), 2u) << "value arc and end dot";
        // The second accent op is the dot, centred on the arc's end at the top of the track.
        EXPECT_TRUE (boundsNear (accentOps[1]->bounds,
                                 juce::Rectangle<float> (c.dot, c.dot).withCentre ({ cx, top }), 0.05f));

        const auto runs = recorder.textRuns();
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].text, "50");
        EXPECT_FLOAT_EQ (runs[0].font.getHeight(), c.textHeight);
        EXPECT_EQ (runs[0].colour, juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
        // Centred in its box.
        const float boxCentre = (float) c.textBox.getCentreX();
        // The text's midpoint must lie within 1 px of the box centre, and the text must stay
        // inside the box's x range.
        EXPECT_NEAR ((runs[0].origin.x + runs[0].right) * 0.5f, boxCentre, 1.0f);
        EXPECT_GE (runs[0].origin.x, (float) c.textBox.getX() - 0.01f);
        EXPECT_LE (runs[0].right, (float) c.textBox.getRight() + 0.01f);
    }
}

TEST_F (KnobPaint, TextColourAndSizeLimitFromTheMembers)
{
    // valueTextColour and valueFontSize override the default colour and the size taken from the
    // geometry.
    knob.valueTextColour = juce::Colour (0xff123456);
    knob.valueFontSize = 11.0f;
    paint (60);
    const auto runs = recorder.textRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].colour.getARGB(), 0xff123456u);
    EXPECT_FLOAT_EQ (runs[0].font.getHeight(), 11.0f);
}

TEST_F (KnobPaint, KnobsUnderSixteenPixelsDrawNothing)
{
    // A 15x15 knob and a 100x15 knob both draw nothing, so a short side of 15 px is enough to stop
    // painting. At 16 the knob draws.
    paint (15);
    EXPECT_TRUE (recorder.ops.empty());
    knob.setSize (100, 15);
    record (knob, recorder);
    EXPECT_TRUE (recorder.ops.empty());
    paint (16);
    EXPECT_FALSE (recorder.ops.empty());
}

TEST_F (KnobPaint, ArcOriginChoosesWhereTheValueArcStarts)
{
    // Origin 0 (automatic) starts the arc at 0 on both ranges. Origin 1 starts it at the range's
    // low end. Origin 2 runs from the value up to 0. Origin 9 behaves like 1.
    struct Case { const char* name; double lo, hi, value; int origin; double arcFrom, arcTo; };
    const Case cases[] = {
        { "automatic on a range below zero", -12, 24, 12, 0, 0, 12 },
        { "automatic on a positive range", 0, 100, 50, 0, 0, 50 },
        { "arc start", -12, 24, 12, 1, -12, 12 },
        { "zero, value below it", -12, 24, -6, 2, -6, 0 },
        { "unknown behaves like the arc start", -12, 24, 12, 9, -12, 12 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        knob.setRange (c.lo, c.hi, 0.0);
        knob.setValue (c.value, juce::dontSendNotification);
        knob.arcOrigin = c.origin;
        paint (60);

        // Maps a value linearly onto the sweep: on -12..24 the value 12 lies 2/3 of the way from
        // the start.
        const auto angle = [&] (double v) { return knobArcStart + (knobArcEnd - knobArcStart) * (float) ((v - c.lo) / (c.hi - c.lo)); };
        const auto* arc = accentArc();
        ASSERT_NE (arc, nullptr);
        const float from = angle (c.arcFrom), to = angle (c.arcTo);
        // The path must cover points 0.05 rad inside each end and none 0.15 rad beyond them.
        EXPECT_TRUE (arc->path.contains (onArc (30, 30, 22.25f, from + 0.05f)));
        EXPECT_TRUE (arc->path.contains (onArc (30, 30, 22.25f, to - 0.05f)));
        EXPECT_FALSE (arc->path.contains (onArc (30, 30, 22.25f, from - 0.15f)));
        EXPECT_FALSE (arc->path.contains (onArc (30, 30, 22.25f, to + 0.15f)));
    }
}

TEST_F (KnobPaint, ValueAtTheOriginDrawsOnlyTheDotThere)
{
    knob.setRange (-12.0, 24.0, 0.0);
    knob.setValue (0.0, juce::dontSendNotification);
    paint (60);

    // The point for 0 on -12..24 lies 1/3 of the way through the sweep. With automatic origin the
    // arc there has zero length, so each accent op must sit at that point or have empty bounds.
    // The last one is the 5 px dot.
    const auto zero = onArc (30, 30, 22.25f, knobArcStart + (knobArcEnd - knobArcStart) / 3.0f);
    for (auto* op : recorder.withColour (knob.getAccentColour()))
        EXPECT_TRUE (op->bounds.expanded (0.01f).contains (zero) || op->bounds.isEmpty())
            << "accent drawn away from the position of 0: " << op->bounds.toString();
    const auto accentOps = recorder.withColour (knob.getAccentColour());
    ASSERT_FALSE (accentOps.empty());
    EXPECT_TRUE (boundsNear (accentOps.back()->bounds, juce::Rectangle<float> (5, 5).withCentre (zero), 0.05f));
}

TEST_F (KnobPaint, SecondValueMarkerCrossesTheArc)
{
    // A fully transparent colour makes the marker fall back to the accent colour at alpha 0.55.
    // The marker crosses the arc at 75% of the sweep and reaches 2.7 px on each side of radius
    // 22.25, but not 3.0 px inside it.
    knob.secondValue = { true, 75.0, juce::Colour (0x00000000) };
    paint (60);
    const auto* marker = onlyOpWithColour (recorder, knob.getAccentColour().withAlpha (0.55f));
    ASSERT_NE (marker, nullptr);
    const float angle = knobArcStart + (knobArcEnd - knobArcStart) * 0.75f;
    EXPECT_TRUE (marker->path.contains (onArc (30, 30, 22.25f - 2.7f, angle)));
    EXPECT_TRUE (marker->path.contains (onArc (30, 30, 22.25f + 2.7f, angle)));
    EXPECT_FALSE (marker->path.contains (onArc (30, 30, 22.25f - 3.0f, angle)));

    // 500 lies beyond the range's end of 100, so the marker is drawn at the arc's end angle.
    knob.secondValue = { true, 500.0, juce::Colour (0xff00ff00) };   // clamped to the end
    paint (60);
    const auto* clamped = onlyOpWithColour (recorder, juce::Colour (0xff00ff00).withAlpha (0.55f));
    ASSERT_NE (clamped, nullptr);
    EXPECT_TRUE (clamped->path.contains (onArc (30, 30, 22.25f, knobArcEnd)));
}

TEST_F (KnobPaint, PixelsOfASixtyPixelKnob)
{
    knob.setSize (60, 60);
    // Renders real pixels. (7, 29) is near 30 - 22.25 on the value arc. (30, 58) lies below the
    // disc's bottom at 30 + 27 = 57.
    const auto image = render (knob);
    const auto accent = knob.getAccentColour();
    EXPECT_TRUE (colourNear (pixel (image, 30, 30 + 18), juce::Colour (0xff1e1e28), 2)) << "disc below the text";
    EXPECT_TRUE (colourNear (pixel (image, 7, 29), accent, 40)) << "value arc at 9 o'clock";
    // The expected track pixel is the opaque track colour blended 10% toward the disc colour,
    // within a tolerance of 20.
    EXPECT_TRUE (colourNear (pixel (image, 52, 29), juce::Colour (0xe628283a).withAlpha (1.0f)
                                                                .interpolatedWith (juce::Colour (0xff1e1e28), 0.1f), 20))
        << "track at 3 o'clock";
    EXPECT_EQ (pixel (image, 1, 1).getAlpha(), 0) << "corners stay clear";
    EXPECT_EQ (pixel (image, 30, 58).getAlpha(), 0) << "nothing under the disc";
}

struct KnobEditor : public ::testing::Test
{
    DebianFontsInSlots fonts;
    juce::Component parent;
    // The knob is held in a unique_ptr so a test can destroy it while its editor is open.
    std::unique_ptr<QuillsongKnob> knob = std::make_unique<QuillsongKnob> (0, 0);

    KnobEditor()
    {
        parent.setSize (300, 200);
        knob->setRange (0.0, 100.0, 0.0);
        knob->setValue (50.0, juce::dontSendNotification);
        knob->setBounds (100, 50, 40, 40);
        parent.addAndMakeVisible (*knob);
    }

    ~KnobEditor() override
    {
        // The knob is destroyed first, and its editor leaves the parent with it, before posted
        // messages run.
        knob.reset();
        pumpMessages();   // posted deletions run before the parent goes
    }

    void doubleClick()
    {
        // Sends a double click (click count 2) at the centre of the 40x40 knob.
        knob->mouseDoubleClick (mouseEvent (*knob, { 20, 20 }, { 20, 20 }, false, 2));
    }

    juce::TextEditor* editor() const   { return knob->getValueEditor(); }

    void type (const juce::String& text)
    {
        // false sends no text-change message; only the later key press or close acts on the text.
        editor()->setText (text, false);
    }

    void press (int keyCode)
    {
        // Calls keyPressed directly, then pumps messages so work posted by the key handling runs.
        editor()->keyPressed (juce::KeyPress (keyCode));
        pumpMessages();
    }
};

TEST_F (KnobEditor, DoubleClickOpensANumberEditorCentredOnTheKnob)
{
    doubleClick();
    ASSERT_TRUE (knob->isValueEditorOpen());
    ASSERT_NE (editor(), nullptr);
    EXPECT_EQ (editor()->getParentComponent(), &parent);
    EXPECT_TRUE (editor()->isVisible());
    EXPECT_EQ (parent.getIndexOfChildComponent (editor()), parent.getNumChildComponents() - 1) << "in front";
    // Widening a 40 px knob to 54 keeps the editor centred: x = 100 + (40 - 54) / 2 = 93 and y =
    // 50 + (40 - 20) / 2 = 60.
    EXPECT_EQ (editor()->getBounds(), juce::Rectangle<int> (93, 60, 54, 20)) << "at least 54 wide";
    EXPECT_EQ (editor()->getText(), "50");
    EXPECT_EQ (editor()->getHighlightedRegion(), juce::Range<int> (0, 2)) << "all selected";
    EXPECT_EQ (editor()->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (editor()->getFont().getTypefacePtr(), debianFonts().mono);
    EXPECT_FLOAT_EQ (editor()->getFont().getHeight(), 12.0f);
    EXPECT_EQ (editor()->findColour (juce::TextEditor::focusedOutlineColourId), knob->getAccentColour());
    EXPECT_EQ (editor()->findColour (juce::TextEditor::textColourId), juce::Colours::white.withAlpha ((juce::uint8) 0xe6));

    // The text drawn is in the editor's font and colour, not the defaults.
    juce::Image image (juce::Image::ARGB, 54, 20, true);
    juce::Graphics g (image);
    editor()->paintEntireComponent (g, true);
    RecordingContext recorder;
    juce::Graphics rg (recorder);
    // The editor is painted through a recording context so the typeface of its glyph runs can be
    // read back.
    editor()->paintEntireComponent (rg, true);
    const auto runs = recorder.textRuns();
    ASSERT_FALSE (runs.empty());
    EXPECT_EQ (runs[0].font.getTypefacePtr(), debianFonts().mono);
}

TEST_F (KnobEditor, EditorTextAndWidthFollowTheKnob)
{
    knob->setBounds (100, 50, 80, 80);
    knob->setValue (2.54, juce::dontSendNotification);
    doubleClick();
    ASSERT_NE (editor(), nullptr);
    // An 80 px knob is already wider than 54, so the editor takes its width at y = 50 + (80 - 20)
    // / 2 = 80. The value 2.54 shows as "2.5".
    EXPECT_EQ (editor()->getBounds(), juce::Rectangle<int> (100, 80, 80, 20));
    EXPECT_EQ (editor()->getText(), "2.5");

    knob->closeValueEditor (false);
    knob->setValue (3.04, juce::dontSendNotification);
    // The editor shows the number itself, so the formatter's text never reaches it.
    knob->setTextFormatter ([] (double) { return juce::String ("ignored"); });
    doubleClick();
    ASSERT_NE (editor(), nullptr);
    EXPECT_EQ (editor()->getText(), "3") << "the editor shows the number, not the formatted text";
}

TEST_F (KnobEditor, DoubleClickDoesNothingWhenDisabledParentlessOrAlreadyOpen)
{
    knob->setEnabled (false);
    doubleClick();
    EXPECT_FALSE (knob->isValueEditorOpen());
    knob->setEnabled (true);

    // A knob with no parent has nowhere to add its editor, so a double click opens nothing.
    QuillsongKnob orphan (0, 0);
    orphan.setSize (40, 40);
    orphan.mouseDoubleClick (mouseEvent (orphan, { 20, 20 }, { 20, 20 }, false, 2));
    EXPECT_FALSE (orphan.isValueEditorOpen());

    doubleClick();
    auto* first = editor();
    const int children = parent.getNumChildComponents();
    // A second double click reuses the open editor and adds no child to the parent.
    doubleClick();
    EXPECT_EQ (editor(), first);
    EXPECT_EQ (parent.getNumChildComponents(), children);
}

TEST_F (KnobEditor, ReturnCommitsClampedAndEscapeCancels)
{
    struct Case { const char* typed; int key; double lo, hi, expected; };
    // Return commits the parsed number clamped to the range, and text with no leading number
    // commits 0 before clamping. Escape keeps the value the knob had before the editor opened.
    const Case cases[] = {
        { "250", juce::KeyPress::returnKey, 0, 100, 100 },
        { "-7.5", juce::KeyPress::returnKey, 0, 100, 0 },
        { "42.25", juce::KeyPress::returnKey, 0, 100, 42.25 },
        { "abc", juce::KeyPress::returnKey, 10, 20, 10 },    // no number commits 0, clamped
        { "12abc", juce::KeyPress::returnKey, 10, 20, 12 },
        // A decimal comma, as typed where it is the decimal sign; with a
        // second comma or beside a point it is no decimal sign.
        { "-0,5", juce::KeyPress::returnKey, -3, 0, -0.5 },
        { "3,5", juce::KeyPress::returnKey, -12, 24, 3.5 },
        { ",25", juce::KeyPress::returnKey, 0, 100, 0.25 },
        { "1,2,5", juce::KeyPress::returnKey, 0, 100, 1 },
        { "2.5,5", juce::KeyPress::returnKey, 0, 100, 2.5 },
        { "x,5", juce::KeyPress::returnKey, 10, 20, 10 },
        { "250", juce::KeyPress::escapeKey, 0, 100, 50 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        knob->setRange (c.lo, c.hi, 0.0);
        // The start value is read back into before because 15 is clamped on ranges such as -3..0.
        knob->setValue (c.lo == 0 ? 50.0 : 15.0, juce::dontSendNotification);
        const double before = knob->getValue();
        doubleClick();
        ASSERT_NE (editor(), nullptr);
        // SafePointer turns null once the editor is deleted, which lets the test see a deletion
        // that happens only after messages are pumped.
        juce::Component::SafePointer<juce::TextEditor> shown (editor());
        type (c.typed);
        press (c.key);

        EXPECT_FALSE (knob->isValueEditorOpen());
        EXPECT_EQ (knob->getValueEditor(), nullptr);
        EXPECT_DOUBLE_EQ (knob->getValue(), c.key == juce::KeyPress::escapeKey ? before : c.expected);
        pumpMessages();
        EXPECT_EQ (shown.getComponent(), nullptr) << "the editor is deleted";
    }
}

// A host records automation from gestures: the typed value reaches the
// knob's listeners (a parameter attachment) inside a drag, as a drag's would.
TEST_F (KnobEditor, ClosingRemovesAtOnceDeletesLaterAndNotifiesInsideADrag)
{
    // Records the order in which the knob's listeners hear the drag start, the value and the drag
    // end.
    struct Recorder : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider* s) override   { heard.add ("value " + juce::String (s->getValue())); }
        void sliderDragStarted (juce::Slider*) override      { heard.add ("start"); }
        void sliderDragEnded (juce::Slider*) override        { heard.add ("end"); }
        juce::StringArray heard;
    } recorder;
    knob->addListener (&recorder);

    doubleClick();
    juce::Component::SafePointer<juce::TextEditor> shown (editor());
    type ("70");
    // A committed value reaches listeners wrapped in a drag start and a drag end, as a drag's
    // change would.
    knob->closeValueEditor (true);

    EXPECT_DOUBLE_EQ (knob->getValue(), 70.0);
    EXPECT_EQ (recorder.heard, juce::StringArray ({ "start", "value 70", "end" }));
    ASSERT_NE (shown.getComponent(), nullptr) << "deleted only by the posted message";
    EXPECT_EQ (shown->getParentComponent(), nullptr) << "but removed from the parent at once";
    // Closing clears the editor's callbacks, so key or focus events that arrive before its posted
    // deletion cannot reach the knob.
    EXPECT_FALSE (shown->onReturnKey || shown->onEscapeKey || shown->onFocusLost);

    pumpMessages();
    EXPECT_EQ (shown.getComponent(), nullptr);
    EXPECT_EQ (recorder.heard.size(), 3);

    knob->closeValueEditor (true);   // closed already: nothing
    doubleClick();
    knob->closeValueEditor (false);  // cancelled: nothing
    pumpMessages();
    EXPECT_EQ (recorder.heard.size(), 3);
    knob->removeListener (&recorder);
}

TEST_F (KnobEditor, DestroyingTheKnobWithItsEditorOpenLeavesNothingBehind)
{
    doubleClick();
    juce::Component::SafePointer<juce::TextEditor> shown (editor());
    type ("80");
    auto onReturn = shown->onReturnKey;

    knob.reset();
    // Destroying the knob removed both the knob and its open editor from the parent at once.
    EXPECT_EQ (parent.getNumChildComponents(), 0);
    // The callback was copied before the knob was destroyed, so it can still be called here with
    // no knob behind it.
    onReturn();   // a callback that outlives its knob finds no knob and does nothing

    pumpMessages();
    EXPECT_EQ (shown.getComponent(), nullptr);
}
}
