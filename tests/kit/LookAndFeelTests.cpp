/*
 * Checks QuillsongLookAndFeel by drawing into a RecordingContext and inspecting the colours,
 * bounds, paths and text runs of the recorded ops. It covers the colour table laid over the V4
 * dark scheme, plus combo boxes, popup menus and toggle buttons. The fixture's Graphics g writes
 * into recorder for the whole test, so a case that draws more than once clears recorder.ops before
 * each draw and reads back only its own ops. Widgets given lf, or a subclass of it, are detached
 * with setLookAndFeel (nullptr) before the test ends.
 */
#include "tests/support/kit/KitTestSupport.h"

#include "kit/theme/QuillsongLookAndFeel.h"
#include "kit/theme/QuillsongTheme.h"
#include "kit/theme/TextWidth.h"

namespace
{
using namespace kittest;
using Kind = DrawOp::Kind;

// accent is the colour the table gives to slider thumbs, ticks, the combo arrow and highlighted
// menu text.
const juce::Colour accent { 0xff378add };

struct LookAndFeelTest : public ::testing::Test
{
    DebianFontsInSlots fonts;
    QuillsongLookAndFeel lf;
    RecordingContext recorder;
    // g is built on recorder, so recorder must stay declared above it for g to be constructed
    // after it.
    juce::Graphics g { recorder };

    // The smallest op in a colour (ring outlines share the body's colour).
    const DrawOp* smallestWithColour (juce::Colour c) const
    {
        // Keeps the narrowest op in the colour, or returns null when no op uses it.
        const DrawOp* best = nullptr;
        for (auto* op : recorder.withColour (c))
            if (best == nullptr || op->bounds.getWidth() < best->bounds.getWidth())
                best = op;
        return best;
    }
};

TEST_F (LookAndFeelTest, ColourTableSitsOnTopOfTheDarkScheme)
{
    const std::pair<int, juce::uint32> table[] = {
        { juce::Slider::thumbColourId, 0xff378add },
        { juce::Slider::trackColourId, 0xff18181c },
        { juce::Slider::backgroundColourId, 0xff18181c },
        { juce::ToggleButton::tickColourId, 0xff378add },
        { juce::ToggleButton::tickDisabledColourId, 0xff4a6070 },
        { juce::TextButton::buttonColourId, 0x00000000 },
        { juce::TextButton::textColourOffId, 0xff8f9aa6 },
        { juce::TextButton::textColourOnId, 0xff378add },
        { juce::ComboBox::backgroundColourId, 0xff14181e },
        { juce::ComboBox::outlineColourId, 0xff2a2e33 },
        { juce::ComboBox::textColourId, 0xffeef4fb },
        { juce::ComboBox::arrowColourId, 0xff378add },
        { juce::ComboBox::focusedOutlineColourId, 0xff378add },
        { juce::PopupMenu::backgroundColourId, 0xff0d1218 },
        { juce::PopupMenu::textColourId, 0xffeef4fb },
        { juce::PopupMenu::headerTextColourId, 0xff4a6070 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x29378add },
        { juce::PopupMenu::highlightedTextColourId, 0xff378add },
    };
    // Each failure prints the colour id in hex alongside the mismatch.
    for (auto [id, argb] : table)
        EXPECT_EQ (lf.findColour (id).getARGB(), argb) << "colour id 0x" << juce::String::toHexString (id);

    // Everything else keeps V4's dark scheme.
    juce::LookAndFeel_V4 v4;
    EXPECT_EQ (lf.findColour (juce::Label::textColourId), v4.findColour (juce::Label::textColourId));
    EXPECT_EQ (lf.findColour (juce::TextEditor::backgroundColourId), v4.findColour (juce::TextEditor::backgroundColourId));
}

TEST_F (LookAndFeelTest, CollapsedWidgetsDrawNothing)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lf);
    lf.drawComboBox (g, 0, 24, false, 0, 0, 0, 0, box);
    lf.drawComboBox (g, 100, 0, false, 0, 0, 0, 0, box);

    juce::ToggleButton toggle ("On");
    toggle.setLookAndFeel (&lf);
    toggle.setSize (0, 20);
    lf.drawToggleButton (g, toggle, true, true);

    juce::Slider slider;
    slider.setLookAndFeel (&lf);
    lf.drawLinearSlider (g, 0, 0, 0, 20, 0.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    lf.drawLinearSlider (g, 0, 0, 100, 0, 5.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    // A zero-width or zero-height combo box, a zero-width toggle and both zero-sized sliders must
    // record no ops at all.
    EXPECT_TRUE (recorder.ops.empty());

    // A 100×20 slider does record ops, which shows the empty result above comes from the size and
    // not from a recorder that captures nothing.
    lf.drawLinearSlider (g, 0, 0, 100, 20, 50.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    EXPECT_FALSE (recorder.ops.empty()) << "a slider with an area is drawn by V4";

    box.setLookAndFeel (nullptr);
    toggle.setLookAndFeel (nullptr);
    slider.setLookAndFeel (nullptr);
}

struct ComboCase
{
    const char* name;
    bool open;
    juce::uint32 outline;
    float outlineWidth;
    juce::uint32 chevron;
};

TEST_F (LookAndFeelTest, ComboBoxFieldOutlineAndChevron)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lf);

    const ComboCase cases[] = {
        { "closed", false, 0xff2a2e33, 1.0f, 0xff4a6070 },
        { "open", true, 0xff378add, 1.4f, 0xff378add },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        recorder.ops.clear();
        lf.drawComboBox (g, 100, 24, c.open, 0, 0, 0, 0, box);

        const auto* field = onlyOpWithColour (recorder, juce::Colour (0xff14181e));
        ASSERT_NE (field, nullptr);
        // The field fills the 100×24 box inset by half a pixel on each side.
        EXPECT_TRUE (boundsNear (field->bounds, { 0.5f, 0.5f, 99.0f, 23.0f }));

        // The outline comes before the chevron (which may share its colour).
        const auto outlines = recorder.withColour (juce::Colour (c.outline));
        ASSERT_FALSE (outlines.empty());
        const auto* outline = outlines.front();
        // The outline bounds grow by half the stroke width: 0.5 when closed, 0.7 when open with
        // the wider 1.4 stroke.
        const float half = c.outlineWidth * 0.5f;
        EXPECT_TRUE (boundsNear (outline->bounds, juce::Rectangle<float> (0.5f, 0.5f, 99.0f, 23.0f).expanded (half)));

        // The chevron is centred on (86.5, 12): its apex below the centre
        // when closed, above it when open.
        const auto* chevron = recorder.withColour (juce::Colour (c.chevron)).back();
        // The apex sits 2.34 from the centre and the arm ends 1.98 the other way, so the chevron
        // is 4.32 tall and its arms span x 82.9 to 90.1.
        const float apexY = c.open ? 12.0f - 2.34f : 12.0f + 2.34f;
        const float armsY = c.open ? 12.0f + 1.98f : 12.0f - 1.98f;
        EXPECT_TRUE (chevron->path.contains (86.5f, apexY));
        EXPECT_TRUE (chevron->path.contains (82.9f, armsY));
        EXPECT_TRUE (chevron->path.contains (90.1f, armsY));
        // A point just beyond the arms, on the side away from the apex, must lie outside the path.
        EXPECT_FALSE (chevron->path.contains (86.5f, c.open ? 14.0f : 10.0f));
        // The expected bounds are padded 0.8 on each side around the arms and apex, with 0.25
        // slack.
        EXPECT_TRUE (boundsNear (chevron->bounds, { 82.9f - 0.8f, 12.0f - (c.open ? 2.34f : 1.98f) - 0.8f,
                                                    7.2f + 1.6f, 4.32f + 1.6f }, 0.25f));
    }
    box.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, ComboBoxLabelIsPlacedAndStyled)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lf);
    box.setSize (100, 24);
    juce::Label label;
    // Centred is set first so the check below shows that positionComboBoxText replaces it with
    // centredLeft.
    label.setJustificationType (juce::Justification::centred);

    lf.positionComboBoxText (box, label);

    // For a 100×24 box the label spans x 9 to 85 and y 1 to 23.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (9, 1, 76, 22));
    EXPECT_EQ (label.getFont().getTypefacePtr(), debianFonts().mono);
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 12.0f);
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), 0xffeef4fbu);
    EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    box.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, PopupMenuBackgroundHasAnAccentHairline)
{
    g.reduceClipRegion (0, 0, 120, 80);   // a menu window's own area
    lf.drawPopupMenuBackground (g, 120, 80);

    ASSERT_FALSE (recorder.ops.empty());
    // The first op is the opaque background over the whole 120×80 area.
    EXPECT_TRUE (recorder.ops.front().isColour (juce::Colour (0xff0d1218)));
    EXPECT_TRUE (boundsNear (recorder.ops.front().bounds, { 0, 0, 120, 80 }));

    juce::Rectangle<float> hairline;
    // The hairline may be drawn as several ops, so their bounds are united before the comparison.
    for (auto* op : recorder.withColour (juce::Colour (0x4c378add)))
        hairline = hairline.isEmpty() ? op->bounds : hairline.getUnion (op->bounds);
    EXPECT_TRUE (boundsNear (hairline, { 0, 0, 120, 80 }));
    // The centre lies outside the hairline path, so the hairline is an outline and not a second
    // fill.
    EXPECT_FALSE (recorder.withColour (juce::Colour (0x4c378add)).front()->path.contains (60.0f, 40.0f));
}

TEST_F (LookAndFeelTest, PopupMenuIdealSizes)
{
    int w = 0, h = 0;
    // A separator reports 50 by 9 whatever standard height it is given.
    lf.getIdealPopupMenuItemSize ({}, true, 20, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 9);

    const juce::String text ("Factory presets");
    // Item width is the rounded width of the text in the 12-px mono face, plus 38.
    const int expectedWidth = juce::roundToInt (quillsong::textWidth (QuillsongTheme::getMonoFont (12.0f), text)) + 38;
    // Height is the standard height with a floor of 24: 20 and 0 both give 24, while 30 gives 30.
    const std::pair<int, int> heights[] = { { 20, 24 }, { 30, 30 }, { 0, 24 } };
    for (auto [standard, expected] : heights)
    {
        lf.getIdealPopupMenuItemSize (text, false, standard, w, h);
        EXPECT_EQ (w, expectedWidth);
        EXPECT_EQ (h, expected) << "standard height " << standard;
    }
    EXPECT_GT (expectedWidth, 38 + 12 * 6) << "the width follows the text in the mono face";
}

TEST_F (LookAndFeelTest, PopupMenuSeparatorIsOneHairline)
{
    // With the separator flag set, exactly one op is drawn, whatever the other flags and the text
    // say.
    lf.drawPopupMenuItem (g, { 0, 100, 200, 9 }, true, true, true, true, true, "ignored", {}, nullptr, nullptr);

    ASSERT_EQ (recorder.ops.size(), 1u);
    EXPECT_TRUE (recorder.ops[0].isColour (juce::Colour (0xff2a2e33)));
    // The hairline is inset 8 px on each side and centred in the 9-px row: 100 + 4.5 = 104.5.
    EXPECT_TRUE (boundsNear (recorder.ops[0].bounds, { 8.0f, 104.5f, 184.0f, 1.0f }));
}

struct MenuItemCase
{
    const char* name;
    bool active, highlighted, ticked;
    bool highlightFill;
    juce::uint32 text;
};

TEST_F (LookAndFeelTest, PopupMenuItemsByState)
{
    // Only an active highlighted item gets the translucent fill. Inactive items use a dimmed text
    // colour whether highlighted or not.
    const MenuItemCase cases[] = {
        { "plain", true, false, false, false, 0xffeef4fb },
        { "highlighted", true, true, false, true, 0xff378add },
        { "inactive highlighted", false, true, false, false, 0x994a6070 },
        { "inactive", false, false, false, false, 0x994a6070 },
        { "ticked", true, false, true, false, 0xffeef4fb },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        recorder.ops.clear();
        lf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, c.active, c.highlighted, c.ticked, false,
                              "Init", {}, nullptr, nullptr);

        const auto fills = recorder.withColour (juce::Colour (0x29378add));
        ASSERT_EQ (fills.size(), c.highlightFill ? 1u : 0u);
        if (c.highlightFill)
        {
            // The fill is the 200×24 row inset 3 px horizontally and 1 px vertically.
            EXPECT_TRUE (boundsNear (fills[0]->bounds, { 3, 1, 194, 22 }));
        }

        const auto runs = recorder.textRuns();
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].text, "Init");
        EXPECT_EQ (runs[0].colour.getARGB(), c.text);
        EXPECT_EQ (runs[0].font.getTypefacePtr(), debianFonts().mono);
        EXPECT_FLOAT_EQ (runs[0].font.getHeight(), 12.0f);
        // A tick moves the text from x 15 to x 18.
        EXPECT_NEAR (runs[0].origin.x, c.ticked ? 18.0f : 15.0f, 0.01f);

        const auto dots = recorder.ofKind (Kind::path);
        // The tick is a path in the text colour, so counting path ops in that colour finds it, and
        // unticked cases must have none.
        const auto tickDots = std::count_if (dots.begin(), dots.end(), [&] (auto* op)
                                             { return op->isColour (juce::Colour (c.text)); });
        EXPECT_EQ (tickDots, c.ticked ? 1 : 0);
        if (c.ticked)
        {
            // The 5-px dot is centred at (12.5, 12), the row's vertical middle.
            EXPECT_TRUE (boundsNear (smallestWithColour (juce::Colour (c.text))->bounds, { 10.0f, 9.5f, 5.0f, 5.0f }));
        }
    }
}

TEST_F (LookAndFeelTest, PopupMenuSubMenuArrowAtTheRight)
{
    lf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, false, true, "More", {}, nullptr, nullptr);

    // cx = 3 + 194 - 11 = 186, cy = 1 + 22 / 2 = 12.
    const auto* arrow = recorder.withColour (juce::Colour (0xffeef4fb)).back();
    ASSERT_EQ (arrow->kind, Kind::path);
    // The arrow spans x 183 to 187.8 and y 9 to 15, padded 0.65 on each side, and its tip at x
    // 187.5 lies inside the path.
    EXPECT_TRUE (boundsNear (arrow->bounds, { 183.0f - 0.65f, 9.0f - 0.65f, 4.8f + 1.3f, 6.0f + 1.3f }, 0.25f));
    EXPECT_TRUE (arrow->path.contains (187.5f, 12.0f));
}

TEST_F (LookAndFeelTest, LongMenuTextIsCutWithAnEllipsis)
{
    lf.drawPopupMenuItem (g, { 0, 0, 80, 24 }, false, true, false, false, false,
                          "A very long preset name indeed", {}, nullptr, nullptr);
    const auto runs = recorder.textRuns();
    ASSERT_FALSE (runs.empty());
    // Either a single U+2026 ellipsis character or three dots is accepted.
    EXPECT_TRUE (runs.back().text.endsWith (juce::String::charToString (0x2026)) || runs.back().text.endsWith ("..."));
    // The cut text must end by x 65.5, that is 3 + 12 + 50 plus half a pixel.
    EXPECT_LE (runs.back().right, 3.0f + 12.0f + 50.0f + 0.5f);
}

struct ToggleFixture : public LookAndFeelTest
{
    juce::ToggleButton toggle { "Stereo link" };

    // The destructor detaches the toggle while the base fixture's lf is still alive, since derived
    // members are destroyed first.
    ToggleFixture()   { toggle.setLookAndFeel (&lf); }
    ~ToggleFixture() override   { toggle.setLookAndFeel (nullptr); }

    void draw (int w, int h, bool highlighted = false, bool down = false)
    {
        // Clears the ops before resizing and drawing, so each call records only its own size.
        recorder.ops.clear();
        toggle.setSize (w, h);
        lf.drawToggleButton (g, toggle, highlighted, down);
    }
};

TEST_F (ToggleFixture, IndicatorSizeFollowsTheHeightWithinFiveToEight)
{
    // Height 20 gives 5.32, while height 40 is capped at 8 and height 12 raised to 5.
    const std::tuple<int, float> cases[] = { { 20, 5.32f }, { 40, 8.0f }, { 12, 5.0f } };
    for (auto [height, s] : cases)
    {
        SCOPED_TRACE (height);
        draw (120, height);
        const float h = (float) height - 1.0f;
        // For height 20 the ring is centred at (9.16, 10) and its bounds are 6.52 px square.
        const auto* ring = smallestWithColour (QuillsongTheme::toggleRestOutlineColour);
        ASSERT_NE (ring, nullptr);
        // A 1.2-px ring of diameter s around (s/2 + 6.5, h/2 + 0.5).
        EXPECT_TRUE (boundsNear (ring->bounds, juce::Rectangle<float> (s + 1.2f, s + 1.2f)
                                                  .withCentre ({ s * 0.5f + 6.5f, h * 0.5f + 0.5f }), 0.05f));
    }
}

TEST_F (ToggleFixture, OnAndEnabledGlowsAndFillsTheIndicator)
{
    toggle.setToggleState (true, juce::dontSendNotification);
    draw (120, 20);

    // When on and enabled, the body is the accent at alpha 0x1f over the half-pixel-inset
    // rectangle.
    const auto* body = onlyOpWithColour (recorder, accent.withAlpha ((juce::uint8) 0x1f));
    ASSERT_NE (body, nullptr);
    EXPECT_TRUE (boundsNear (body->bounds, { 0.5f, 0.5f, 119.0f, 19.0f }));

    const auto accentOps = recorder.withColour (accent);
    // The two accent ops are the outline, grown 0.7 on each side, and then the 5.32-px indicator
    // at (9.16, 10).
    ASSERT_EQ (accentOps.size(), 2u) << "outline and indicator";
    EXPECT_TRUE (boundsNear (accentOps[0]->bounds, juce::Rectangle<float> (0.5f, 0.5f, 119.0f, 19.0f).expanded (0.7f)));
    EXPECT_TRUE (boundsNear (accentOps[1]->bounds, juce::Rectangle<float> (5.32f, 5.32f).withCentre ({ 9.16f, 10.0f })));

    const auto gradients = std::count_if (recorder.ops.begin(), recorder.ops.end(),
                                          [] (auto& op) { return op.fill.isGradient(); });
    ASSERT_EQ (gradients, 1);
    const auto& glow = *std::find_if (recorder.ops.begin(), recorder.ops.end(), [] (auto& op) { return op.fill.isGradient(); });
    EXPECT_TRUE (glow.fill.gradient->isRadial);
    EXPECT_EQ (glow.fill.gradient->getColour (0), accent.withAlpha ((juce::uint8) 0x61));
    EXPECT_EQ (glow.fill.gradient->getColour (1), accent.withAlpha ((juce::uint8) 0x00));
    // The glow is the only gradient: radial, from the accent at alpha 0x61 to fully transparent,
    // with radius 2.2 × 5.32 ≈ 11.7.
    EXPECT_NEAR (glow.fill.gradient->point1.getDistanceFrom (glow.fill.gradient->point2), 2.2f * 5.32f, 0.01f);
    // Its clip stays within the body, so the glow cannot spill past the 120×20 button.
    EXPECT_TRUE (glow.clip.getWidth() <= 120.5f && glow.clip.getHeight() <= 20.5f) << "clipped to the body";

    const auto runs = recorder.textRuns();
    ASSERT_EQ (runs.size(), 1u);
    // Lit text is the accent blended 25% toward white, starting at 5.32 + 13.5 = 18.82.
    EXPECT_EQ (runs[0].colour, accent.interpolatedWith (juce::Colours::white, 0.25f));
    EXPECT_NEAR (runs[0].origin.x, 5.32f + 13.5f, 0.01f);
    EXPECT_EQ (runs[0].font.getTypefacePtr(), debianFonts().regular);
}

TEST_F (ToggleFixture, DisabledAndOnUsesTheDisabledTickWithARingAndNoGlow)
{
    const juce::Colour disabledTick (0xff4a6070);
    toggle.setToggleState (true, juce::dontSendNotification);
    toggle.setEnabled (false);
    draw (120, 20, true, false);

    // Disabled swaps the accent for the disabled tick colour in both the body fill and the
    // outline.
    EXPECT_NE (onlyOpWithColour (recorder, disabledTick.withAlpha ((juce::uint8) 0x1f)), nullptr);
    const auto* outline = onlyOpWithColour (recorder, disabledTick);
    ASSERT_NE (outline, nullptr);
    EXPECT_TRUE (boundsNear (outline->bounds, juce::Rectangle<float> (0.5f, 0.5f, 119.0f, 19.0f).expanded (0.7f)));

    // There is no glow while disabled, even though the toggle is on.
    EXPECT_EQ (std::count_if (recorder.ops.begin(), recorder.ops.end(), [] (auto& op) { return op.fill.isGradient(); }), 0);
    // Highlighted, so the ring is the tick at alpha 0x73.
    const auto* ring = onlyOpWithColour (recorder, disabledTick.withAlpha ((juce::uint8) 0x73));
    ASSERT_NE (ring, nullptr);
    EXPECT_FALSE (ring->path.contains (9.16f, 10.0f)) << "a ring, not a dot";
}

TEST_F (ToggleFixture, OffStatesOutlineAndText)
{
    struct Case { const char* name; bool highlighted, down; juce::Colour outline; bool fill; juce::Colour text; };
    const juce::Colour text (0xff8f9aa6);
    // Hover and press both tint the outline and brighten the text by 0.35, but only press adds the
    // accent fill at alpha 0x33.
    const Case cases[] = {
        { "idle", false, false, QuillsongTheme::toggleRestOutlineColour, false, text },
        { "hovered", true, false, accent.withAlpha ((juce::uint8) 0x8c), false, text.brighter (0.35f) },
        { "pressed", false, true, accent.withAlpha ((juce::uint8) 0x8c), true, text.brighter (0.35f) },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        draw (120, 20, c.highlighted, c.down);
        EXPECT_EQ (recorder.withColour (accent.withAlpha ((juce::uint8) 0x33)).size(), c.fill ? 1u : 0u);
        const auto outline = recorder.withColour (c.outline);
        ASSERT_FALSE (outline.empty());
        // Off outlines grow by only 0.5 on each side, against 0.7 for the lit outline.
        EXPECT_TRUE (boundsNear (outline[0]->bounds, juce::Rectangle<float> (0.5f, 0.5f, 119.0f, 19.0f).expanded (0.5f)));
        const auto runs = recorder.textRuns();
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].colour, c.text);
    }

    // A colour set on the button wins over the kit's text colour.
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colours::orange);
    draw (120, 20);
    EXPECT_EQ (recorder.textRuns().at (0).colour, juce::Colours::orange);
}

TEST_F (ToggleFixture, NoTextWhenItsAreaIsOnePixelOrLess)
{
    // Height 20: left = 5.32 + 13.5, so the text area is width - 24.32 wide.
    draw (25, 20);
    // At width 25 the text area is 0.68 px, so no glyphs are drawn; at width 60 it is 35.68 px and
    // text appears.
    EXPECT_TRUE (recorder.ofKind (Kind::glyph).empty());
    draw (60, 20);
    EXPECT_FALSE (recorder.ofKind (Kind::glyph).empty());
}

struct SubclassedFont : public QuillsongLookAndFeel
{
    // Overrides only the font hook, returning the 15-px mono face.
    juce::Font getToggleButtonFont (juce::Button&) override   { return QuillsongTheme::getMonoFont (15.0f); }
};

TEST_F (LookAndFeelTest, ToggleFontComesFromTheVirtual)
{
    SubclassedFont custom;
    juce::ToggleButton toggle ("Mono");
    toggle.setLookAndFeel (&custom);
    toggle.setSize (120, 20);
    // drawToggleButton must take its font from getToggleButtonFont, so the subclass's face and
    // height appear in the text run.
    custom.drawToggleButton (g, toggle, false, false);
    const auto runs = recorder.textRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].font.getTypefacePtr(), debianFonts().mono);
    EXPECT_FLOAT_EQ (runs[0].font.getHeight(), 15.0f);
    toggle.setLookAndFeel (nullptr);
}
}
