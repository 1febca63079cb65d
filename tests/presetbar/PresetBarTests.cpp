// The preset bar against a GoogleMock preset source: what it asks and draws,
// its layout, its menu, its row modes and its asynchronous results. Nothing
// here needs a display (see PresetBarDisplayTests.cpp for what does).
#include "tests/presetbar/MockPresetSource.h"
#include "tests/presetbar/PresetBarTestSupport.h"

#include "tests/support/kit/KitTestSupport.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/support/TemporaryHome.h"

#include "kit/presets/PresetBar.h"
#include "kit/theme/QuillsongTheme.h"
#include "kit/theme/TextWidth.h"

namespace
{
using namespace kittest;
using namespace presetbartest;
using quillsong::PresetBar;
using ::testing::_;
using ::testing::NiceMock;
using Calls = std::vector<std::string>;

// Colours that the bar's drawing is checked against by exact value. The accent recurs at several
// alphas for fills, borders and stripes.
const juce::Colour accent { 0xff378add };
const juce::Colour lightText { 0xffeef4fb };
const juce::Colour dimGlyph { 0xff4a6070 };

// The font slots are filled before any bar exists. The source is a NiceMock, so calls a test does
// not expect pass silently. bar stays null until make builds it.
struct PresetBarTest : ::testing::Test
{
    DebianFontsInSlots fonts;
    NiceMock<MockPresetSource> source;
    std::unique_ptr<PresetBar> bar;

    PresetBar& make (int width = 490, int height = 32)
    {
        bar.reset();   // the old bar empties the source's callback as it goes
        bar = std::make_unique<PresetBar> (source);
        bar->setSize (width, height);
        // Drops the calls made by the constructor, so each test's recorded calls start from a
        // fully built bar.
        source.calls.clear();
        return *bar;
    }

    RecordingContext paintDisplay()
    {
        // Records one paint of the display alone. Every such paint queries the source afresh, as
        // OnePaintAndOnePollAskTheSourceInOrder counts.
        RecordingContext context;
        record (partsOf (*bar).lcd, context);
        return context;
    }

    // The text runs drawn in one font.
    static std::vector<TextRun> runsIn (const RecordingContext& context, const juce::Font& font)
    {
        // Fonts compare by value. This is how one recording separates the badge (LED face, 12),
        // the name (bold 12.5) and the modified star (bold 18).
        std::vector<TextRun> runs;
        for (auto& run : context.textRuns())
            if (run.font == font)
                runs.push_back (run);
        return runs;
    }

    static juce::Font nameFont()   { return QuillsongTheme::getBoldFont (12.5f); }
};

//==============================================================================
TEST_F (PresetBarTest, ConstructionWiresTheSourceAndStartsInTheNormalRow)
{
    // This callback is set before the bar exists. If the constructor chained it instead of
    // replacing it, the later call through onPresetsChanged would fail the test.
    source.onPresetsChanged = [] { ADD_FAILURE() << "an earlier callback must be replaced"; };
    // Index 9 is the first user preset, because the mock's first nine names are the factory ones.
    source.current = 9;
    source.addUserPresets (2);
    make();

    EXPECT_EQ (modeOf (*bar), normalRow);
    EXPECT_TRUE (partsOf (*bar).saveButton.isEnabled());
    EXPECT_TRUE (partsOf (*bar).deleteButton.isEnabled()) << "a user preset is current";
    EXPECT_FALSE (bar->isOpaque());
    // The bar polls its source on a 125 ms timer. The tests call timerCallback by hand instead of
    // waiting for it.
    EXPECT_TRUE (bar->isTimerRunning());
    EXPECT_EQ (bar->getTimerInterval(), 125);
    EXPECT_EQ (partsOf (*bar).saveButton.getName(), "SAVE");
    EXPECT_EQ (partsOf (*bar).prevButton.getName(), "");

    // The source's callback is the bar's refresh...
    ASSERT_TRUE (source.onPresetsChanged != nullptr);
    // Index 3 is a factory preset, so the refresh that the callback runs must turn DEL off.
    source.current = 3;
    source.onPresetsChanged();
    EXPECT_FALSE (partsOf (*bar).deleteButton.isEnabled());

    // ... until the bar goes.
    bar.reset();
    // Destroying the bar clears the callback, so the source is left with nothing that points back
    // into the bar.
    EXPECT_TRUE (source.onPresetsChanged == nullptr);
}

TEST_F (PresetBarTest, WithoutUserPresetsSaveAndDeleteAreOff)
{
    // With canSave false, both stamps go off even though U01 is current.
    source.canSave = false;
    source.current = 9;
    source.addUserPresets (1);
    make();
    EXPECT_FALSE (partsOf (*bar).saveButton.isEnabled());
    EXPECT_FALSE (partsOf (*bar).deleteButton.isEnabled());
}

TEST_F (PresetBarTest, RefreshSetsDeleteAndAsksOnlyWhatItNeeds)
{
    struct Case { bool canSave; int current; bool deleteEnabled; Calls calls; };
    // Each row gives the source's answers, DEL's expected state and the exact queries refresh
    // makes. An index of -1 leaves DEL on without asking for the factory count. With saving off,
    // refresh stops after its first question.
    const Case cases[] = {
        { true, -1, true, { "canSaveUserPresets", "getCurrentPresetIndex" } },
        { true, 2, false, { "canSaveUserPresets", "getCurrentPresetIndex", "getNumFactoryPresets" } },
        { true, 9, true, { "canSaveUserPresets", "getCurrentPresetIndex", "getNumFactoryPresets" } },
        { false, 9, false, { "canSaveUserPresets" } },
    };
    source.addUserPresets (1);
    make();
    testsupport::RepaintRecorder repaints (partsOf (*bar).lcd);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("current " + std::to_string (c.current) + (c.canSave ? "" : ", no saving"));
        source.canSave = c.canSave;
        source.current = c.current;
        // DEL starts in the opposite state, so each case proves that refresh set it rather than
        // left it alone.
        partsOf (*bar).deleteButton.setEnabled (! c.deleteEnabled);
        source.calls.clear();
        // The repaint count is taken per case, because each refresh must repaint the display
        // exactly once.
        const int before = repaints.count();

        bar->refresh();

        EXPECT_EQ (partsOf (*bar).deleteButton.isEnabled(), c.deleteEnabled);
        EXPECT_EQ (source.calls, c.calls);
        EXPECT_EQ (repaints.count(), before + 1) << "refresh repaints the display";
    }
}

TEST_F (PresetBarTest, OnePaintAndOnePollAskTheSourceInOrder)
{
    struct Case { int current; Calls calls; };
    // A paint asks for the factory count once for a factory index (2), twice for a user index
    // (10), and not at all when no preset is current (-1). The PRO, name and modified questions
    // then follow in that order.
    const Case cases[] = {
        { -1, { "getCurrentPresetIndex", "isCurrentPresetPro", "getCurrentPresetName", "isCurrentPresetModified" } },
        { 2, { "getCurrentPresetIndex", "getNumFactoryPresets", "isCurrentPresetPro", "getCurrentPresetName",
               "isCurrentPresetModified" } },
        { 10, { "getCurrentPresetIndex", "getNumFactoryPresets", "getNumFactoryPresets", "isCurrentPresetPro",
                "getCurrentPresetName", "isCurrentPresetModified" } },
    };
    source.addUserPresets (3);
    make();

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("current " + std::to_string (c.current));
        source.current = c.current;
        source.calls.clear();
        paintDisplay();
        EXPECT_EQ (source.calls, c.calls);
    }

    source.calls.clear();
    bar->timerCallback();
    // The poll asks only about the two marks, modified first.
    EXPECT_EQ (source.calls, (Calls { "isCurrentPresetModified", "isCurrentPresetPro" }));
}

TEST_F (PresetBarTest, PollRepaintsTheDisplayOnlyWhenAMarkChanges)
{
    make();
    testsupport::RepaintRecorder repaints (partsOf (*bar).lcd);

    bar->timerCallback();
    // The first poll after make finds the same marks the bar already holds, so nothing repaints.
    EXPECT_EQ (repaints.count(), 0) << "unchanged source";

    source.modified = true;
    bar->timerCallback();
    // A changed mark repaints once. The next poll sees the mark unchanged and does not repaint.
    EXPECT_EQ (repaints.count(), 1);
    bar->timerCallback();
    EXPECT_EQ (repaints.count(), 1);

    source.pro = true;
    bar->timerCallback();
    EXPECT_EQ (repaints.count(), 2);
    bar->timerCallback();
    EXPECT_EQ (repaints.count(), 2) << "the PRO mark was taken in";

    source.modified = false;
    source.pro = false;
    bar->timerCallback();
    // Both marks flipping in a single poll still costs one repaint, not two.
    EXPECT_EQ (repaints.count(), 3) << "both changing at once repaints once";
}

//==============================================================================
TEST_F (PresetBarTest, LayoutPlacesTheRowRightAligned)
{
    // Each row gives the bar's size, the row's left edge and top, its height, and the display's
    // width d. The row is 168 + d wide (two 22 px chevrons, two 50 px stamps, five 6 px gaps). So
    // at 490 wide with d = 161, the left edge is 490 - 329 = 161.
    struct Case { int w, h; int left, top, rowH, d; };
    const Case cases[] = {
        { 490, 32, 161, 0, 32, 161 },   // the panel's bar
        { 490, 50, 161, 11, 28, 161 },  // taller than 36: a 28 px row, centred
        { 490, 36, 161, 0, 36, 161 },   // 36 keeps its full height
        { 491, 37, 162, 4, 28, 161 },   // odd sizes truncate
        { 300, 32, 12, 0, 32, 120 },    // the display never gets narrower than 120
        { 200, 32, -88, 0, 32, 120 },   // the row starts left of a narrow bar
    };
    source.addUserPresets (1);
    make();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.w) + " x " + std::to_string (c.h));
        bar->setSize (c.w, c.h);
        // At 300 wide the display stays at its floor of 120, so left = 300 - 288 = 12; at 200 the
        // same row starts at -88. A 37 px high bar centres a 28 px row at (37 - 28) / 2 = 4,
        // truncated.
        const int l = c.left, t = c.top, h = c.rowH, d = c.d;

        EXPECT_EQ (partsOf (*bar).prevButton.getBounds(), juce::Rectangle<int> (l, t, 22, h));
        EXPECT_EQ (partsOf (*bar).lcd.getBounds(), juce::Rectangle<int> (l + 28, t, d, h));
        // The name editor sits where the display is, 1 px in from the top and from the bottom.
        EXPECT_EQ (partsOf (*bar).nameEditor.getBounds(), juce::Rectangle<int> (l + 28, t + 1, d, h - 2));
        EXPECT_EQ (partsOf (*bar).nextButton.getBounds(), juce::Rectangle<int> (l + 34 + d, t, 22, h));
        EXPECT_EQ (partsOf (*bar).saveButton.getBounds(), juce::Rectangle<int> (l + 62 + d, t, 50, h));
        EXPECT_EQ (partsOf (*bar).deleteButton.getBounds(), juce::Rectangle<int> (l + 118 + d, t, 50, h));
        // Whatever the width, DEL's right edge is the bar's right edge.
        EXPECT_EQ (partsOf (*bar).deleteButton.getRight(), c.w);
        // The question spans prev, display and next: 22 + 6 + d + 6 + 22 = d + 62 wide.
        EXPECT_EQ (partsOf (*bar).messageLabel.getBounds(), juce::Rectangle<int> (l, t, d + 62, h));
        // The question's stamps take the places of SAVE and DEL.
        EXPECT_EQ (partsOf (*bar).yesButton.getBounds(), partsOf (*bar).saveButton.getBounds());
        EXPECT_EQ (partsOf (*bar).noButton.getBounds(), partsOf (*bar).deleteButton.getBounds());
    }

    // The panel's numbers, as they stand.
    bar->setSize (490, 32);
    // At the panel's size, SAVE is at 161 + 62 + 161 = 384 and DEL is 56 further at 440, ending at
    // 490.
    EXPECT_EQ (partsOf (*bar).lcd.getWidth(), 161);
    EXPECT_EQ (partsOf (*bar).prevButton.getX(), 161);
    EXPECT_EQ (partsOf (*bar).saveButton.getX(), 384);
    EXPECT_EQ (partsOf (*bar).deleteButton.getX(), 440);
}

//==============================================================================
TEST_F (PresetBarTest, DisplayShowsTheSlotBadgeAndTheName)
{
    // The badge is F or U followed by the 1-based slot number, padded to two digits and growing to
    // three at U100. U numbers count from index 9, so index 20 with twelve user presets is U12.
    struct Case { int current; int users; const char* badge; const char* name; };
    const Case cases[] = {
        { -1, 0, "---", "(no preset)" },
        { 0, 0, "F01", "Factory 1" },
        { 2, 0, "F03", "Factory 3" },
        { 8, 0, "F09", "Factory 9" },
        { 9, 12, "U01", "User 1" },
        { 20, 12, "U12", "User 12" },
        { 108, 100, "U100", "User 100" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.badge);
        // Truncates back to the nine factory names on each round, because addUserPresets appends
        // to whatever is already there.
        source.names.resize (9);
        source.addUserPresets (c.users);
        source.current = c.current;
        make();

        const auto context = paintDisplay();
        const auto badges = runsIn (context, QuillsongTheme::getLedFont (12.0f));
        ASSERT_EQ (badges.size(), 1u);
        EXPECT_EQ (badges[0].text, c.badge);
        EXPECT_EQ (badges[0].colour, accent);

        const auto names = runsIn (context, nameFont());
        ASSERT_EQ (names.size(), 1u);
        EXPECT_EQ (names[0].text, c.name);
        EXPECT_EQ (names[0].colour, lightText);
        EXPECT_NEAR (names[0].origin.x, 56.0f, 0.01f) << "the name starts 16 px after the 40 px badge";
    }
}

TEST_F (PresetBarTest, DisplayDrawsItsFrameBadgeBoxAndDivider)
{
    make();   // display 161 x 32
    auto context = paintDisplay();

    // Each part of the frame is found by its colour: the darkened background over the whole
    // display, a 1 px shadow line inset 2 px, the badge box, the divider at x 39 and the border.
    const auto* background = onlyOpWithColour (context, juce::Colour (0xff0a0a0b).darker (0.15f));
    ASSERT_NE (background, nullptr);
    EXPECT_TRUE (boundsNear (background->bounds, { 0, 0, 161, 32 }));

    const auto* shadow = onlyOpWithColour (context, juce::Colours::black.withAlpha (0.55f));
    ASSERT_NE (shadow, nullptr);
    EXPECT_TRUE (boundsNear (shadow->bounds, { 2, 1, 157, 1 }));

    const auto* badgeBox = onlyOpWithColour (context, accent.withAlpha (0.16f));
    ASSERT_NE (badgeBox, nullptr);
    EXPECT_TRUE (boundsNear (badgeBox->bounds, { 4, 3, 32, 26 }));

    const auto* divider = onlyOpWithColour (context, juce::Colour (0xff2a2a34));
    ASSERT_NE (divider, nullptr);
    EXPECT_TRUE (boundsNear (divider->bounds, { 39, 4, 1, 24 }));

    const auto* border = onlyOpWithColour (context, accent.withAlpha (0.65f));
    ASSERT_NE (border, nullptr);
    EXPECT_TRUE (boundsNear (border->bounds, { 0, 0, 161, 32 }, 0.6f));

    // Hovering brightens the border, and repaints.
    testsupport::RepaintRecorder repaints (partsOf (*bar).lcd);
    // Entering sets hovered and repaints once. After that the border is drawn at 0.95 alpha and
    // never at 0.65.
    partsOf (*bar).lcd.mouseEnter (mouseEvent (partsOf (*bar).lcd, { 5, 5 }, { 5, 5 }, false));
    EXPECT_TRUE (partsOf (*bar).lcd.hovered);
    EXPECT_EQ (repaints.count(), 1);
    context = paintDisplay();
    EXPECT_EQ (context.withColour (accent.withAlpha (0.95f)).size(), 1u);
    EXPECT_TRUE (context.withColour (accent.withAlpha (0.65f)).empty());

    // The exit event's position lies outside the 161 px wide display.
    partsOf (*bar).lcd.mouseExit (mouseEvent (partsOf (*bar).lcd, { 500, 5 }, { 5, 5 }, false));
    EXPECT_FALSE (partsOf (*bar).lcd.hovered);
    EXPECT_EQ (repaints.count(), 2);
}

TEST_F (PresetBarTest, ANarrowDisplayShrinksTheBadgeBoxAndDropsTheName)
{
    struct Case { int width; float badgeBoxWidth; };
    // Each row gives a display width and the expected badge box width. The box starts at x 4 and
    // is the width minus 8, capped at 32. So 40 gives 32, 30 gives 22, and at 6 no box is drawn.
    const Case cases[] = { { 40, 32.0f }, { 30, 22.0f }, { 6, 0.0f } };
    make();

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("display " + std::to_string (c.width) + " wide");
        partsOf (*bar).lcd.setSize (c.width, 28);
        const auto context = paintDisplay();

        const auto boxes = context.withColour (accent.withAlpha (0.16f));
        const float boxWidth = boxes.empty() ? 0.0f : boxes[0]->bounds.getWidth();
        EXPECT_NEAR (boxWidth, c.badgeBoxWidth, 0.01f);
        // In every one of these widths, the name is left out entirely rather than drawn cut.
        EXPECT_TRUE (runsIn (context, nameFont()).empty()) << "no room for the name";
    }
}

TEST_F (PresetBarTest, ModifiedMarkFollowsAShortNameAndEndsACutOne)
{
    source.modified = true;
    source.addUserPresets (2);
    source.names[9] = "Warm";
    source.names[10] = "An exceedingly long preset name that never fits";
    make();   // display 161 wide: name area from 56, 97 wide; 81 with the mark

    const auto starFont = QuillsongTheme::getBoldFont (18.0f);

    source.current = 9;
    auto context = paintDisplay();
    auto stars = runsIn (context, starFont);
    ASSERT_EQ (stars.size(), 1u);
    EXPECT_EQ (stars[0].text, "*");
    EXPECT_EQ (stars[0].colour, accent);
    // A name that fits is followed by the star, 4 px after its measured width and rounded to whole
    // pixels.
    const float expectedX = (float) juce::roundToInt (56.0f + quillsong::textWidth (nameFont(), "Warm") + 4.0f);
    EXPECT_NEAR (stars[0].origin.x, expectedX, 0.01f);
    EXPECT_EQ (runsIn (context, nameFont())[0].text, "Warm");

    source.current = 10;
    context = paintDisplay();
    stars = runsIn (context, starFont);
    ASSERT_EQ (stars.size(), 1u);
    // A name too long to fit gives the last 16 px of the 97 px area to the star. The star is drawn
    // at 56 + 97 - 16 = 137, and the cut name must end by 56 + 81 = 137.
    EXPECT_NEAR (stars[0].origin.x, 56.0f + 97.0f - 16.0f, 0.01f);
    const auto names = runsIn (context, nameFont());
    ASSERT_EQ (names.size(), 1u);
    EXPECT_NE (names[0].text, source.names[10]) << "the name is cut";
    EXPECT_LE (names[0].right, 56.0f + 81.0f + 0.5f);

    // Without the modified flag, no star is drawn at all.
    source.modified = false;
    context = paintDisplay();
    EXPECT_TRUE (runsIn (context, starFont).empty());
}

TEST_F (PresetBarTest, AProPresetGetsItsBadgeAtTheEndOfTheNameArea)
{
    source.pro = true;
    source.addUserPresets (1);
    source.names[9] = "An exceedingly long preset name that never fits";
    source.current = 9;
    make();

    const auto context = paintDisplay();
    const auto* fill = onlyOpWithColour (context, juce::Colour (0xffa78bfa).withAlpha (0.15f));
    ASSERT_NE (fill, nullptr);
    // pw = 32, px = 56 + 97 - 32 + 1, py = (32 - 14) / 2
    EXPECT_TRUE (boundsNear (fill->bounds, { 122, 9, 30, 14 }));

    const auto leds = runsIn (context, QuillsongTheme::getLedFont (12.0f));
    // There are two runs in the LED face: the slot badge first, then PRO.
    ASSERT_EQ (leds.size(), 2u);
    EXPECT_EQ (leds[1].text, "PRO");
    EXPECT_EQ (leds[1].colour, juce::Colour (0xffc4b5fd));

    // The name keeps 97 - 32 - 4 = 61 px.
    const auto names = runsIn (context, nameFont());
    ASSERT_EQ (names.size(), 1u);
    EXPECT_LE (names[0].right, 56.0f + 61.0f + 0.5f);
}

//==============================================================================
TEST_F (PresetBarTest, StampsTakeTheirKindsColours)
{
    using Kind = quillsong::StampKind;
    // Each row gives the kind, the enabled state, the stripe colour and the text colour. SAVE and
    // DEL dim when disabled, while YES keeps its red and NO its colours either way.
    const juce::Colour yellow (0xffe8c03d), red (0xffe04848);
    struct Case { Kind kind; bool enabled; juce::Colour stripe, text; };
    const Case cases[] = {
        { quillsong::StampKind::save, true, accent, lightText },     { quillsong::StampKind::save, false, dimGlyph, dimGlyph },
        { quillsong::StampKind::del, true, yellow, yellow },         { quillsong::StampKind::del, false, dimGlyph, dimGlyph },
        { quillsong::StampKind::yes, true, red, red },               { quillsong::StampKind::yes, false, red, red },
        { quillsong::StampKind::no, true, dimGlyph, lightText },     { quillsong::StampKind::no, false, dimGlyph, lightText },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("kind " + std::to_string ((int) c.kind) + (c.enabled ? " enabled" : " disabled"));
        quillsong::StampButton stamp ("STAMP", c.kind);
        stamp.setSize (50, 28);
        stamp.setEnabled (c.enabled);
        RecordingContext context;
        record (stamp, context);

        // The stripe is drawn at 0.85 alpha across the top 3 px, 1 px in from each side of the 50
        // px wide stamp.
        const auto* stripe = onlyOpWithColour (context, c.stripe.withAlpha (0.85f));
        ASSERT_NE (stripe, nullptr);
        EXPECT_TRUE (boundsNear (stripe->bounds, { 1, 0, 48, 3 }));
        // The border's alpha alone tells enabled (0.65) from disabled (0.3).
        EXPECT_EQ (context.withColour (accent.withAlpha (c.enabled ? 0.65f : 0.3f)).size(), 1u) << "border";

        const auto runs = context.textRuns();
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].text, "STAMP");
        EXPECT_EQ (runs[0].colour, c.text);
        EXPECT_EQ (runs[0].font, QuillsongTheme::getBoldFont (13.0f));
    }
}

TEST_F (PresetBarTest, APressedStampTurnsItsGradientAndThinsItsStripe)
{
    quillsong::StampButton stamp ("SAVE", quillsong::StampKind::save);
    stamp.setSize (50, 28);

    // The first gradient fill in the recording is taken as the stamp's body.
    const auto bodyOf = [] (const RecordingContext& context) -> const DrawOp*
    {
        for (auto& op : context.ops)
            if (op.fill.isGradient())
                return &op;
        return nullptr;
    };

    RecordingContext normal;
    record (stamp, normal);
    const auto* body = bodyOf (normal);
    ASSERT_NE (body, nullptr);
    EXPECT_EQ (body->fill.gradient->getColourAtPosition (0.0), juce::Colour (0xff1e1e26));
    EXPECT_EQ (body->fill.gradient->getColourAtPosition (1.0), juce::Colour (0xff111114));
    // The gradient runs down the stamp's full 28 px height.
    EXPECT_FLOAT_EQ (body->fill.gradient->point2.y, 28.0f);

    stamp.setState (juce::Button::buttonDown);
    RecordingContext pressed;
    record (stamp, pressed);
    body = bodyOf (pressed);
    ASSERT_NE (body, nullptr);
    EXPECT_EQ (body->fill.gradient->getColourAtPosition (0.0), juce::Colour (0xff111114)) << "dark end on top";
    EXPECT_EQ (body->fill.gradient->getColourAtPosition (1.0), juce::Colour (0xff1e1e26));
    // Down is drawn as highlighted too (the button is over and down).
    const auto stripes = pressed.withColour (accent);
    ASSERT_EQ (stripes.size(), 1u);
    // When pressed, the stripe turns to opaque accent and thins from 3 px to 2 px.
    EXPECT_TRUE (boundsNear (stripes[0]->bounds, { 1, 0, 48, 2 }));

    stamp.setState (juce::Button::buttonOver);
    RecordingContext hovered;
    record (stamp, hovered);
    ASSERT_EQ (hovered.withColour (accent).size(), 1u) << "a highlighted stripe is opaque";
    // Hover alone makes the stripe opaque but keeps it 3 px tall.
    EXPECT_TRUE (boundsNear (hovered.withColour (accent)[0]->bounds, { 1, 0, 48, 3 }));
}

TEST_F (PresetBarTest, ChevronsPointTheirWayInTheirStateColours)
{
    struct Case { const char* text; juce::Button::ButtonState state; juce::Colour glyph; float underlineAlpha; };
    // Each row gives the glyph, the button state, the expected glyph colour and the underline's
    // alpha. The alpha is 0.55 at rest and 0.9 once the button is hovered or pressed.
    const Case cases[] = {
        { "<", juce::Button::buttonNormal, dimGlyph, 0.55f },
        { ">", juce::Button::buttonOver, lightText, 0.9f },
        { "<", juce::Button::buttonDown, accent, 0.9f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.text) + " state " + std::to_string ((int) c.state));
        quillsong::ChevronButton chevron (c.text);
        chevron.setSize (22, 28);
        chevron.setState (c.state);

        RecordingContext context;
        record (chevron, context);
        const auto* underline = onlyOpWithColour (context, juce::Colour (0xff2a2a34).withAlpha (c.underlineAlpha));
        ASSERT_NE (underline, nullptr);
        // The underline is 14 px wide, centred on the 22 px button at x 4, on its last pixel row.
        EXPECT_TRUE (boundsNear (underline->bounds, { 4, 27, 14, 1 }));
        EXPECT_EQ (context.withColour (c.glyph).size(), 1u) << "glyph colour";

        // The tip is at the centre line, on the side the text points to.
        const auto image = render (chevron);
        const bool pointsLeft = juce::String (c.text) == "<";
        // In the rendered image, row 14 is opaque at the tip's side (x 8 for '<', x 13 for '>')
        // and empty at the opposite point.
        EXPECT_GT (image.getPixelAt (pointsLeft ? 8 : 13, 14).getAlpha(), 100);
        EXPECT_EQ (image.getPixelAt (pointsLeft ? 13 : 8, 14).getAlpha(), 0);
    }
}

TEST_F (PresetBarTest, MenuLookHasTheBarsColoursAndFaces)
{
    make();
    auto& look = bar->getMenuLook();
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff0a0a0b).darker (0.1f));
    EXPECT_EQ (look.findColour (juce::PopupMenu::textColourId), lightText);
    EXPECT_EQ (look.findColour (juce::PopupMenu::headerTextColourId), accent);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId), accent.withAlpha (0.22f));
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedTextColourId), lightText);
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 13.0f);
    // The menu face is the regular face from the font slots the fixture filled.
    EXPECT_EQ (look.getPopupMenuFont().getTypefacePtr(), debianFonts().regular) << "never the machine's default face";

    RecordingContext background;
    {
        juce::Graphics g (background);
        // The background is drawn straight into a recording, with no menu on screen.
        look.drawPopupMenuBackground (g, 200, 100);
    }
    EXPECT_EQ (background.withColour (juce::Colour (0xff0a0a0b).darker (0.1f)).size(), 1u);
    juce::Rectangle<float> outline;
    // The outline may be drawn as several ops, so their union must cover the 200 x 100 background.
    for (const auto* op : background.withColour (accent.withAlpha (0.65f)))
        outline = outline.isEmpty() ? op->bounds : outline.getUnion (op->bounds);
    EXPECT_TRUE (boundsNear (outline, { 0, 0, 200, 100 }));

    RecordingContext header;
    {
        juce::Graphics g (header);
        look.drawPopupMenuSectionHeader (g, { 10, 20, 150, 22 }, "FACTORY");
    }
    const auto* fill = onlyOpWithColour (header, accent.withAlpha (0.12f));
    ASSERT_NE (fill, nullptr);
    EXPECT_TRUE (boundsNear (fill->bounds, { 10, 20, 150, 22 }));
    const auto runs = header.textRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].text, "FACTORY");
    EXPECT_EQ (runs[0].colour, accent);
    EXPECT_EQ (runs[0].font, QuillsongTheme::getBoldFont (12.0f));
    // The header text starts 8 px into a rectangle whose left edge is at 10.
    EXPECT_NEAR (runs[0].origin.x, 18.0f, 0.01f);
}

//==============================================================================
TEST_F (PresetBarTest, MenuListsFactoryPresetsThenExportAndImport)
{
    source.current = 2;
    make();

    // Factory item IDs are index + 1, with the current one ticked. Export and import follow a
    // separator as 2001 and 2002.
    EXPECT_EQ (describe (bar->buildPresetMenu()),
               (Calls { "[FACTORY]", "1 F01  Factory 1", "2 F02  Factory 2", "3 F03  Factory 3 (ticked)",
                        "4 F04  Factory 4", "5 F05  Factory 5", "6 F06  Factory 6", "7 F07  Factory 7",
                        "8 F08  Factory 8", "9 F09  Factory 9", "---", "2001 Export current...", "2002 Import..." }));
    bar->handleMenuResult (PresetBar::deletePackItemIdBase);
    EXPECT_EQ (modeOf (*bar), normalRow) << "no pack to delete";

    // makeFactoryMenuItem takes a 0-based index: 2 gives ID 3, ticked because it is current.
    const auto item = bar->makeFactoryMenuItem (2);
    EXPECT_EQ (item.itemID, 3);
    EXPECT_TRUE (item.isTicked);
    EXPECT_TRUE (item.isEnabled);
}

TEST_F (PresetBarTest, MenuListsUserPresetsWithTheirOwnIds)
{
    source.addUserPresets (5);
    source.current = 13;   // U05
    make();

    const auto lines = describe (bar->buildPresetMenu());
    // Skips the header and the nine factory items.
    const Calls userPart (lines.begin() + 10, lines.end());
    EXPECT_EQ (userPart, (Calls { "---", "[USER]", "1001 U01  User 1", "1002 U02  User 2", "1003 U03  User 3",
                                  "1004 U04  User 4", "1005 U05  User 5 (ticked)", "---", "2001 Export current...",
                                  "2002 Import..." }));
    EXPECT_EQ (lines[3], "3 F03  Factory 3") << "no factory tick";

    // ID 1005 is U05, which maps back to index 9 + 4 = 13.
    EXPECT_CALL (source, loadPreset (13));
    bar->handleMenuResult (1005);
}

TEST_F (PresetBarTest, MenuLeavesOutWhatTheSourceDoesNotOffer)
{
    // Turning exportCurrent off drops only the export item. Turning importExport off drops the
    // separator and both items. With no factory presets, only the header is left.
    source.exportCurrent = false;
    make();
    auto lines = describe (bar->buildPresetMenu());
    EXPECT_EQ (Calls (lines.end() - 2, lines.end()), (Calls { "---", "2002 Import..." }));

    source.importExport = false;
    lines = describe (bar->buildPresetMenu());
    EXPECT_EQ (lines.back(), "9 F09  Factory 9");

    source.factoryCount = 0;
    source.names.clear();
    EXPECT_EQ (describe (bar->buildPresetMenu()), (Calls { "[FACTORY]" })) << "the header always stands";
}

TEST_F (PresetBarTest, PackSubMenusAndDeletingAPack)
{
    source.factoryCount = 6;
    source.names.resize (6);
    // There is one pack name per factory preset, and an empty name means none. Club's three
    // presets share one sub-menu placed where the first of them would be. Radio has its own
    // sub-menu, and only Radio, being deletable, gets a delete item.
    source.packs = { "Club", "Club", "", "Radio", "Club", "" };
    source.deletablePacks = { "Radio" };
    source.current = 4;
    make();

    EXPECT_EQ (describe (bar->buildPresetMenu()),
               (Calls { "[FACTORY]",
                        "sub Club (ticked) { 1 F01  Factory 1; 2 F02  Factory 2; 5 F05  Factory 5 (ticked) }",
                        "3 F03  Factory 3",
                        "sub Radio { 4 F04  Factory 4; ---; 3002 Delete this pack... }",
                        "6 F06  Factory 6", "---", "2001 Export current...", "2002 Import..." }));
    // The packs are numbered in the order of the menu, deletable or not.
    bar->handleMenuResult (3001);
    // 3001 refers to the first pack in menu order, Club, and the bar asks about it even though
    // Club is not deletable.
    EXPECT_EQ (partsOf (*bar).messageLabel.getText(), "DELETE PACK  \"Club\"  ?");
    bar->hideConfirmation();

    // NO leaves the pack alone and forgets it: a YES after it would delete a preset.
    EXPECT_CALL (source, deletePresetPack (_)).Times (0);
    EXPECT_CALL (source, deleteCurrentUserPreset()).Times (0);
    // 3002 is Radio, and its question shows; hideConfirmation then answers NO.
    bar->handleMenuResult (3002);
    EXPECT_EQ (modeOf (*bar), confirmingRow);
    EXPECT_EQ (partsOf (*bar).messageLabel.getText(), "DELETE PACK  \"Radio\"  ?");
    bar->hideConfirmation();
    EXPECT_EQ (modeOf (*bar), normalRow);
    ::testing::Mock::VerifyAndClearExpectations (&source);
    EXPECT_CALL (source, deletePresetPack (_)).Times (0);
    EXPECT_CALL (source, deleteCurrentUserPreset());
    // With no pack pending, YES falls back to deleting the current preset, which proves that NO
    // cleared the pack.
    bar->confirmYes();
    ::testing::Mock::VerifyAndClearExpectations (&source);

    // YES deletes the pack, not a preset, and forgets it too.
    EXPECT_CALL (source, deletePresetPack (juce::String ("Radio")));
    EXPECT_CALL (source, deleteCurrentUserPreset()).Times (0);
    // This time YES deletes Radio by name and returns the row to normal.
    bar->handleMenuResult (3002);
    bar->confirmYes();
    EXPECT_EQ (modeOf (*bar), normalRow);
    ::testing::Mock::VerifyAndClearExpectations (&source);
    EXPECT_CALL (source, deletePresetPack (_)).Times (0);
    EXPECT_CALL (source, deleteCurrentUserPreset());
    // A second YES finds no pack pending and goes to the preset, so the pack is also forgotten
    // after it is deleted.
    bar->confirmYes();
    ::testing::Mock::VerifyAndClearExpectations (&source);

    // Only two packs exist, so 3003 does nothing.
    bar->handleMenuResult (3003);
    EXPECT_EQ (modeOf (*bar), normalRow) << "no third pack";
}

TEST_F (PresetBarTest, MenuResultsLoadOrDoNothing)
{
    source.addUserPresets (3);
    make();

    struct Load { int id, index; };
    // IDs 1 to 1000 load index id - 1, even past the nine factory presets, so 1000 loads 999. User
    // IDs 1001 to 1999 load 9 + id - 1001, so 1999 loads 9 + 998.
    for (const auto& c : { Load { 1, 0 }, Load { 9, 8 }, Load { 1000, 999 }, Load { 1001, 9 }, Load { 1003, 11 },
                           Load { 1999, 9 + 998 } })
    {
        SCOPED_TRACE ("id " + std::to_string (c.id));
        EXPECT_CALL (source, loadPreset (c.index));
        bar->handleMenuResult (c.id);
        ::testing::Mock::VerifyAndClearExpectations (&source);
    }

    EXPECT_CALL (source, loadPreset (_)).Times (0);
    std::vector<ChooserLaunch> launches;
    bar->setFileChooserLauncher (recordLaunches (launches));
    // None of these IDs falls in a range the bar handles, for example 3001 with no packs, or
    // 1000999 just below the high user range. Each one does nothing and asks the source nothing.
    for (const int id : { 0, -3, 2000, 2003, 2500, 3000, 3001, 999999, 1000999 })
    {
        SCOPED_TRACE ("id " + std::to_string (id));
        source.calls.clear();
        bar->handleMenuResult (id);
        EXPECT_EQ (modeOf (*bar), normalRow);
        EXPECT_TRUE (launches.empty());
        EXPECT_EQ (source.calls, Calls {});
    }
}

TEST_F (PresetBarTest, PastTheFirst999UserPresetsTheMenuGoesOnInItsOwnIdRange)
{
    // 1201 user presets is more than the 999 IDs from 1001 to 1999 can hold.
    source.addUserPresets (1201);
    make();

    std::vector<int> ids;
    std::vector<juce::String> texts;
    const auto menu = bar->buildPresetMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSectionHeader && it.getItem().text.startsWith ("U"))
        {
            ids.push_back (it.getItem().itemID);
            texts.push_back (it.getItem().text);
        }

    ASSERT_EQ (ids.size(), 1201u) << "every user preset is listed";
    EXPECT_EQ (ids[998], 1999);
    EXPECT_EQ (texts[998], "U999  User 999");
    // From U1000 on, the ID is 1000000 plus the user number: U1000 is 1001000 and U1201 is
    // 1001201.
    EXPECT_EQ (ids[999], 1001000);
    EXPECT_EQ (texts[999], "U1000  User 1000");
    EXPECT_EQ (ids[1200], 1001201);

    auto sorted = ids;
    std::sort (sorted.begin(), sorted.end());
    EXPECT_TRUE (std::adjacent_find (sorted.begin(), sorted.end()) == sorted.end()) << "IDs are unique";
    // Every ID falls in either the low or the high user range, and none repeat.
    for (const int id : ids)
        EXPECT_TRUE ((id >= 1001 && id <= 1999) || id >= 1001000) << id;

    // 1001000 is user number 1000, which is index 9 + 999.
    EXPECT_CALL (source, loadPreset (9 + 999));
    bar->handleMenuResult (1001000);
    EXPECT_CALL (source, loadPreset (9 + 1200));
    bar->handleMenuResult (1001201);
}

//==============================================================================
TEST_F (PresetBarTest, ChevronsStepThroughTheSource)
{
    make();
    {
        ::testing::InSequence order;
        EXPECT_CALL (source, loadPreviousPreset());
        EXPECT_CALL (source, loadNextPreset());
        EXPECT_CALL (source, loadNextPreset());
    }
    partsOf (*bar).prevButton.triggerClick();
    pumpMessages();
    partsOf (*bar).nextButton.triggerClick();
    pumpMessages();
    // stepPreset (0) counts as a step forward.
    bar->stepPreset (0);
}

TEST_F (PresetBarTest, SaveNamesTheNewPresetAndReturnCommitsIt)
{
    struct Case { const char* typed; const char* saved; };
    // Each row gives the text typed and the name saved after spaces, tabs and newlines are trimmed
    // from both ends. The saved name is nullptr when nothing should be saved.
    const Case cases[] = {
        { "  Warm Lead  ", "Warm Lead" },
        { "\tTight\n", "Tight" },
        { "Plain", "Plain" },
        { "    ", nullptr },
        { "", nullptr },
    };
    make();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("typed \"") + c.typed + "\"");
        // The left-over text proves that SAVE empties the editor when naming starts.
        partsOf (*bar).nameEditor.setText ("left over", false);
        partsOf (*bar).saveButton.triggerClick();
        pumpMessages();
        EXPECT_EQ (modeOf (*bar), namingRow);
        EXPECT_TRUE (partsOf (*bar).nameEditor.isEmpty()) << "the editor starts empty";

        if (c.saved != nullptr)
            EXPECT_CALL (source, saveUserPreset (juce::String (c.saved)));
        else
            EXPECT_CALL (source, saveUserPreset (_)).Times (0);

        partsOf (*bar).nameEditor.setText (c.typed, false);
        // Return ends naming whether or not anything was saved.
        partsOf (*bar).nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages();

        EXPECT_EQ (modeOf (*bar), normalRow);
        ::testing::Mock::VerifyAndClearExpectations (&source);
    }
}

// The name editor takes characters only while the source can keep the
// whole name: typing stops at the limit, a paste is cut there, and text typed
// over a selection is judged as the name will then read.
TEST_F (PresetBarTest, TheNameEditorStopsWhereTheSourceCouldNoLongerKeepTheName)
{
    // The limit here is twelve UTF-8 bytes.
    source.nameFits = [] (const juce::String& name) { return name.getNumBytesAsUTF8() <= 12; };
    make();
    bar->beginSave();
    auto& editor = partsOf (*bar).nameEditor;
    const auto u = juce::String::fromUTF8 ("\xc3\xbc");              // 2 bytes
    const auto a = juce::String::fromUTF8 ("\xe3\x81\x82");          // 3 bytes
    const auto kanji = juce::String::fromUTF8 ("\xf0\xa0\x80\x80"); // 4 bytes

    for (int i = 0; i < 6; ++i)
        editor.insertTextAtCaret (a);
    // Four 3-byte characters make 12 bytes, so the fifth and sixth are refused.
    EXPECT_EQ (editor.getText(), juce::String::repeatedString (a, 4));

    bar->cancelSave();
    bar->beginSave();
    // Ten ASCII bytes plus the 4-byte character would make 14, so the paste keeps only its first
    // ten characters.
    editor.insertTextAtCaret ("abcdefghij" + kanji + "k");
    EXPECT_EQ (editor.getText(), "abcdefghij") << "the paste is cut before the character that does not fit";
    editor.insertTextAtCaret (u);
    editor.insertTextAtCaret ("k");
    // The 2-byte character brings the name to 12 bytes, so the following "k" would make 13 and is
    // refused.
    EXPECT_EQ (editor.getText(), "abcdefghij" + u);

    editor.setHighlightedRegion ({ 0, 3 });
    // Replacing three 1-byte characters with a 4-byte one would give 12 - 3 + 4 = 13 bytes. The
    // character is refused, and the selected text is still removed.
    editor.insertTextAtCaret (kanji);
    EXPECT_EQ (editor.getText(), "defghij" + u) << "three bytes make no room for four";
    editor.setText ("abcdefghij" + u, false);
    editor.setHighlightedRegion ({ 0, 4 });
    // Replacing four bytes gives 12 - 4 + 4 = 12, which fits.
    editor.insertTextAtCaret (kanji);
    EXPECT_EQ (editor.getText(), kanji + "efghij" + u);

    EXPECT_CALL (source, saveUserPreset (kanji + "efghij" + u));
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();
}

TEST_F (PresetBarTest, EscapeAndFocusLossLeaveNamingWithoutSaving)
{
    make();
    EXPECT_CALL (source, saveUserPreset (_)).Times (0);

    bar->beginSave();
    partsOf (*bar).nameEditor.setText ("Not this one", false);
    partsOf (*bar).nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();
    EXPECT_EQ (modeOf (*bar), normalRow);

    bar->beginSave();
    partsOf (*bar).nameEditor.setText ("Nor this", false);
    // Losing focus cancels naming the same way Escape does.
    partsOf (*bar).nameEditor.onFocusLost();
    EXPECT_EQ (modeOf (*bar), normalRow);

    // A late Return after the naming ended saves nothing either.
    partsOf (*bar).nameEditor.onReturnKey();
    EXPECT_EQ (modeOf (*bar), normalRow);
}

TEST_F (PresetBarTest, DeleteAsksAboutTheCurrentPresetAndYesDeletesIt)
{
    struct Case { int current; const char* question; };
    // Index -1 leaves DEL enabled, and the question then names the placeholder "(no preset)".
    const Case cases[] = {
        { 9, "DELETE  \"User 1\"  ?" },
        { -1, "DELETE  \"(no preset)\"  ?" },
    };
    source.addUserPresets (1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.question);
        source.current = c.current;
        make();
        ASSERT_TRUE (partsOf (*bar).deleteButton.isEnabled());

        // NO deletes nothing.
        EXPECT_CALL (source, deleteCurrentUserPreset()).Times (0);
        partsOf (*bar).deleteButton.triggerClick();
        pumpMessages();
        EXPECT_EQ (modeOf (*bar), confirmingRow);
        EXPECT_EQ (partsOf (*bar).messageLabel.getText(), c.question);
        // The question is written in the same red as the YES stamp.
        EXPECT_EQ (partsOf (*bar).messageLabel.findColour (juce::Label::textColourId), juce::Colour (0xffe04848));
        partsOf (*bar).noButton.triggerClick();
        pumpMessages();
        EXPECT_EQ (modeOf (*bar), normalRow);
        ::testing::Mock::VerifyAndClearExpectations (&source);

        // YES asks the source to delete the current preset.
        EXPECT_CALL (source, deleteCurrentUserPreset());
        EXPECT_CALL (source, deletePresetPack (_)).Times (0);
        partsOf (*bar).deleteButton.triggerClick();
        pumpMessages();
        partsOf (*bar).yesButton.triggerClick();
        pumpMessages();
        EXPECT_EQ (modeOf (*bar), normalRow);
        ::testing::Mock::VerifyAndClearExpectations (&source);
    }
}

TEST_F (PresetBarTest, DeleteDoesNothingForAFactoryPreset)
{
    source.current = 4;
    make();
    EXPECT_FALSE (partsOf (*bar).deleteButton.isEnabled());
    EXPECT_CALL (source, deleteCurrentUserPreset()).Times (0);

    // This is called directly, bypassing the disabled DEL stamp. A factory preset still gets no
    // question, and the label stays empty.
    bar->confirmDeleteCurrent();
    EXPECT_EQ (modeOf (*bar), normalRow);
    EXPECT_TRUE (partsOf (*bar).messageLabel.getText().isEmpty());
}

//==============================================================================
struct PresetBarChooserTest : PresetBarTest
{
    std::vector<ChooserLaunch> launches;

    // Builds a bar whose chooser requests are only recorded in launches.
    PresetBar& makeWithFakeChooser()
    {
        make();
        bar->setFileChooserLauncher (recordLaunches (launches));
        return *bar;
    }

    juce::File documents() const { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }
};

TEST_F (PresetBarChooserTest, ExportAsksForAFileNamedAfterThePreset)
{
    struct Case { int current; juce::String name; juce::String startName; };
    // Each row gives the current index, its name and the start file's name. Characters such as
    // ':', '/', quotes and '?' are removed, so "Loud: 2/3 \"final\"?" becomes "Loud 23 final".
    // With no current preset, the start file is "preset".
    const Case cases[] = {
        { 9, "Warm Lead", "Warm Lead" },
        { 10, "Loud: 2/3 \"final\"?", "Loud 23 final" },
        { -1, "", "preset" },
    };
    source.addUserPresets (2);
    makeWithFakeChooser();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.startName);
        launches.clear();
        source.current = c.current;
        if (c.current >= 0)
            source.names[(size_t) c.current] = c.name;
        source.calls.clear();

        bar->handleMenuResult (PresetBar::exportItemId);

        ASSERT_EQ (launches.size(), 1u);
        const auto& request = launches[0].request;
        EXPECT_EQ (request.title, "Export preset");
        EXPECT_EQ (request.initialFileOrDirectory, documents().getChildFile (c.startName));
        EXPECT_EQ (request.filePatterns, "*.mrvspreset");
        EXPECT_TRUE (request.useNativeDialog);
        EXPECT_FALSE (request.treatFilePackagesAsDirectories);
        EXPECT_EQ (request.flags, 134);
        EXPECT_EQ (launches[0].chooser->getResult(), juce::File()) << "the bar keeps the chooser it launched";
        // Export asks for the name and then the wildcard, and nothing else.
        EXPECT_EQ (source.calls, (Calls { "getCurrentPresetName", "getPresetFileWildcard" }));
    }
}

TEST_F (PresetBarChooserTest, ExportWritesTheChosenFileAndNothingOnCancel)
{
    makeWithFakeChooser();
    const auto chosen = documents().getChildFile ("out.mrvspreset");

    bar->exportPreset();
    ASSERT_EQ (launches.size(), 1u);
    EXPECT_CALL (source, exportPresetToFile (_)).Times (0);
    // An empty file stands for a cancelled dialog, so nothing is exported.
    launches[0].onChosen (juce::File());
    ::testing::Mock::VerifyAndClearExpectations (&source);

    bar->exportPreset();
    ASSERT_EQ (launches.size(), 2u);
    EXPECT_CALL (source, exportPresetToFile (chosen));
    source.calls.clear();
    launches[1].onChosen (chosen);
    EXPECT_EQ (source.calls, (Calls { "exportPresetToFile" })) << "an export refreshes nothing";
}

// Not every dialog puts the extension on a typed name (JUCE's own browser
// does not), and a file without it is missing from every import list: the
// bar adds it. The dialog asked only before the name it returned replaced a
// file, so the bar asks before the longer name does, and NO writes nothing.
TEST_F (PresetBarChooserTest, ExportWritesAPresetFileAndAsksBeforeTheAddedExtensionReplacesOne)
{
    const testsupport::TemporaryHome home;
    const auto folder = home.getFolder();
    makeWithFakeChooser();

    struct Case { const char* chosen; const char* written; };
    // Each row gives the name the dialog returned and the file written. The extension is appended
    // unless the name already ends in exactly ".mrvspreset", matching case.
    const Case cases[] = {
        { "exp1", "exp1.mrvspreset" },
        { "exp1.mrvspreset", "exp1.mrvspreset" },
        { "Loud v1.2", "Loud v1.2.mrvspreset" },             // added, not put in place of ".2"
        { "exp1.MRVSPRESET", "exp1.MRVSPRESET.mrvspreset" },   // names tell case apart here
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        bar->exportPreset();
        EXPECT_CALL (source, exportPresetToFile (folder.getChildFile (c.written)));
        launches.back().onChosen (folder.getChildFile (c.chosen));
        // No file of the written name exists yet, so no question is asked and the row stays
        // normal.
        EXPECT_EQ (modeOf (*bar), normalRow);
        ::testing::Mock::VerifyAndClearExpectations (&source);
    }

    // "preset" was exported before: the dialog finds no file "preset".
    const auto earlier = folder.getChildFile ("preset.mrvspreset");
    // This file exists only with the extension, so a dialog checking for "preset" would not have
    // warned.
    ASSERT_TRUE (earlier.replaceWithText ("earlier"));
    for (const bool yes : { false, true })
    {
        SCOPED_TRACE (yes ? "YES" : "NO");
        bar->exportPreset();
        EXPECT_CALL (source, exportPresetToFile (_)).Times (0);
        // The name with the extension added matches the existing file, so the bar asks instead of
        // writing.
        launches.back().onChosen (folder.getChildFile ("preset"));
        EXPECT_EQ (modeOf (*bar), confirmingRow);
        EXPECT_EQ (partsOf (*bar).messageLabel.getText(), "REPLACE  \"preset.mrvspreset\"  ?");
        ::testing::Mock::VerifyAndClearExpectations (&source);

        // YES writes over the existing file and NO writes nothing. Neither answer deletes a
        // preset.
        EXPECT_CALL (source, exportPresetToFile (earlier)).Times (yes ? 1 : 0);
        EXPECT_CALL (source, deleteCurrentUserPreset()).Times (0);
        (yes ? partsOf (*bar).yesButton : partsOf (*bar).noButton).triggerClick();
        pumpMessages();
        EXPECT_EQ (modeOf (*bar), normalRow);
        ::testing::Mock::VerifyAndClearExpectations (&source);
    }

    // After that question, DEL's question deletes and writes nothing.
    EXPECT_CALL (source, exportPresetToFile (_)).Times (0);
    // The export question left nothing pending, so DEL followed by YES only deletes.
    EXPECT_CALL (source, deleteCurrentUserPreset());
    partsOf (*bar).deleteButton.triggerClick();
    pumpMessages();
    partsOf (*bar).yesButton.triggerClick();
    pumpMessages();
}

TEST_F (PresetBarChooserTest, ImportAsksForAnExistingPresetFile)
{
    makeWithFakeChooser();
    bar->exportPreset();
    source.calls.clear();

    bar->handleMenuResult (PresetBar::importItemId);

    ASSERT_EQ (launches.size(), 2u);
    const auto& request = launches[1].request;
    EXPECT_EQ (request.title, "Import preset");
    // Import starts at the documents folder itself, not at a file inside it.
    EXPECT_EQ (request.initialFileOrDirectory, documents());
    EXPECT_EQ (request.filePatterns, "*.mrvspreset");
    EXPECT_TRUE (request.useNativeDialog);
    EXPECT_FALSE (request.treatFilePackagesAsDirectories);
    EXPECT_EQ (request.flags, 5);
    EXPECT_EQ (source.calls, (Calls { "getPresetFileWildcard" }));
    EXPECT_NE (launches[1].chooser, launches[0].chooser) << "a chooser of its own";
}

TEST_F (PresetBarChooserTest, ImportLoadsAnExistingFileAndRefreshesOnSuccess)
{
    const juce::TemporaryFile existing (".mrvspreset");
    ASSERT_TRUE (existing.getFile().replaceWithText ("x"));

    // Each row gives the chosen file, whether the source accepts it, whether import is called, and
    // whether the bar refreshes. A cancel, a missing file or a folder never reaches the source. A
    // refused file does reach it but causes no refresh.
    struct Case { const char* what; juce::File file; bool succeeds; bool imports, refreshes; };
    const Case cases[] = {
        { "cancelled", juce::File(), true, false, false },
        { "missing file", existing.getFile().getSiblingFile ("missing.mrvspreset"), true, false, false },
        { "a folder", existing.getFile().getParentDirectory(), true, false, false },
        { "imported", existing.getFile(), true, true, true },
        { "refused", existing.getFile(), false, true, false },
    };
    source.addUserPresets (1);
    makeWithFakeChooser();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        launches.clear();
        bar->importPreset();
        ASSERT_EQ (launches.size(), 1u);

        source.importSucceeds = c.succeeds;
        source.current = 3;              // what a refresh would find: DEL goes off
        partsOf (*bar).deleteButton.setEnabled (true);
        EXPECT_CALL (source, importPresetFromFile (c.file)).Times (c.imports ? 1 : 0);
        launches[0].onChosen (c.file);

        // DEL going off is the sign of a refresh, because index 3 is a factory preset.
        EXPECT_EQ (! partsOf (*bar).deleteButton.isEnabled(), c.refreshes);
        ::testing::Mock::VerifyAndClearExpectations (&source);
    }
}

//==============================================================================
TEST_F (PresetBarChooserTest, ResultsArrivingAfterTheBarIsGoneDoNothing)
{
    const juce::TemporaryFile existing (".mrvspreset");
    ASSERT_TRUE (existing.getFile().replaceWithText ("x"));
    makeWithFakeChooser();

    bar->exportPreset();
    bar->importPreset();
    bar->beginSave();
    partsOf (*bar).nameEditor.setText ("Late", false);
    // The editor's callbacks are copied out before the bar goes, so they can still be called
    // afterwards.
    const auto onReturn = partsOf (*bar).nameEditor.onReturnKey;
    const auto onEscape = partsOf (*bar).nameEditor.onEscapeKey;
    const auto onFocusLost = partsOf (*bar).nameEditor.onFocusLost;
    ASSERT_EQ (launches.size(), 2u);

    // Destroys the bar while two chooser results and a naming are still outstanding.
    bar.reset();

    EXPECT_CALL (source, exportPresetToFile (_)).Times (0);
    EXPECT_CALL (source, importPresetFromFile (_)).Times (0);
    EXPECT_CALL (source, saveUserPreset (_)).Times (0);
    source.calls.clear();
    launches[0].onChosen (existing.getFile());
    launches[1].onChosen (existing.getFile());
    onReturn();
    onEscape();
    onFocusLost();
    // None of the late callbacks reaches the source.
    EXPECT_EQ (source.calls, Calls {});
}
}
