/*
 * Checks how InfoBar picks its text, what it sets at construction, when it asks for help text, and
 * how it paints. CountingProviders builds the three optional text callbacks and counts how often
 * each one runs, so a test can check both the text chosen and how many lookups happened. Text
 * tests set showHelp, message and the help key, then read getShownText. Paint tests size the bar
 * and record its drawing calls into a RecordingContext, then check the dot, the text runs, their
 * colours and how the text wraps.
 */
#include "tests/support/kit/KitTestSupport.h"

#include "kit/widgets/InfoBar.h"

#include <set>

namespace
{
using namespace kittest;
using quillsong::InfoBar;

// Providers that count their calls.
struct CountingProviders
{
    // The lambdas capture this, so these counters must outlive any InfoBar holding the providers.
    // The fixture declares this member before the bar, so the bar is destroyed first.
    int keyCalls = 0, defaultCalls = 0, offCalls = 0;

    // A false flag leaves that callback empty, which is how tests model a missing provider. The
    // key provider knows only "knobGain" and returns an empty string for any other key.
    InfoBar::Providers make (bool withKey = true, bool withDefault = true, bool withOff = true)
    {
        InfoBar::Providers p;
        if (withKey)
            p.helpTextForKey = [this] (const juce::String& key) { ++keyCalls; return key == "knobGain" ? juce::String ("Drives the limiter") : juce::String(); };
        if (withDefault)
            p.defaultHelpText = [this] { ++defaultCalls; return juce::String ("Hover a control for help"); };
        if (withOff)
            p.helpOffText = [this] { ++offCalls; return juce::String ("Help is off"); };
        return p;
    }
};

TEST (InfoBarText, TextRule)
{
    // The cases show the rule: help off shows the off text even over a message; otherwise a
    // non-empty message wins; then the key's help if it is non-empty; then the default text; with
    // no provider the text is empty.
    struct Case { const char* name; bool showHelp; const char* message; const char* key; bool withKey, withDefault; const char* shown; };
    const Case cases[] = {
        { "no key: default text", true, "", "", true, true, "Hover a control for help" },
        { "key with help", true, "", "knobGain", true, true, "Drives the limiter" },
        { "key without help: default", true, "", "unknown", true, true, "Hover a control for help" },
        { "empty key provider: default", true, "", "knobGain", false, true, "Hover a control for help" },
        { "no providers at all", true, "", "knobGain", false, false, "" },
        { "a message wins", true, "Learning...", "knobGain", true, true, "Learning..." },
        { "help off", false, "Learning...", "knobGain", true, true, "Help is off" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CountingProviders counting;
        // withOff is left at its default of true, so the off text exists in every case.
        InfoBar bar (counting.make (c.withKey, c.withDefault));
        bar.showHelp = c.showHelp;
        bar.message = c.message;
        bar.setHelpKey (c.key);
        // Recomputes the shown text after showHelp and message were assigned as plain members.
        bar.refreshText();
        EXPECT_EQ (bar.getShownText(), c.shown);
    }
}

TEST (InfoBarText, ConstructionTakesTheProvidersAndLetsMiceThrough)
{
    CountingProviders counting;
    auto providers = counting.make();
    InfoBar bar (std::move (providers));
    // The moved-from Providers is expected to hold no callbacks, so the bar must keep them rather
    // than share them.
    EXPECT_FALSE (providers.helpTextForKey || providers.defaultHelpText || providers.helpOffText);
    EXPECT_FALSE (bar.isOpaque());
    bool self = true, children = true;
    // The bar is not opaque and takes no clicks for itself or its children, so it can lie over
    // controls without blocking them.
    bar.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_TRUE (bar.showHelp);
    EXPECT_TRUE (bar.message.isEmpty());
    EXPECT_FLOAT_EQ (bar.font.getHeight(), 11.5f);
}

// The key provider runs only when the key changes. A second identical key does not call it, and
// keys differing only in case count as a change. An empty key skips the key provider and goes
// straight to the default.
TEST (InfoBarText, SameKeyTwiceComputesOnce)
{
    CountingProviders counting;
    InfoBar bar (counting.make());
    bar.setHelpKey ("knobGain");
    bar.setHelpKey ("knobGain");
    EXPECT_EQ (counting.keyCalls, 1);
    EXPECT_EQ (bar.getHelpKey(), "knobGain");

    bar.setHelpKey ("KnobGain");   // keys compare case-sensitively
    EXPECT_EQ (counting.keyCalls, 2);
    EXPECT_EQ (bar.getShownText(), "Hover a control for help");

    bar.setHelpKey ({});
    EXPECT_EQ (counting.keyCalls, 2) << "an empty key asks only for the default";
    EXPECT_EQ (bar.getShownText(), "Hover a control for help");
}

// Members are built in order, so the font slots exist before the bar paints. The counters outlive
// the bar because members are destroyed in reverse order.
struct InfoBarPaint : public ::testing::Test
{
    DebianFontsInSlots fonts;
    CountingProviders counting;
    InfoBar bar { counting.make() };
    RecordingContext recorder;

    void paint (int w, int h)
    {
        // Clears earlier ops so each check sees only this paint's drawing calls.
        recorder.ops.clear();
        bar.setSize (w, h);
        record (bar, recorder);
    }
};

TEST_F (InfoBarPaint, FirstPaintShowsTheDefaultTextBesideTheDot)
{
    // A non-default font lets the test confirm that the text run uses the bar's own font.
    bar.font = juce::Font (debianFonts().regular).withHeight (13.5f);
    paint (960, 36);

    ASSERT_FALSE (recorder.ops.empty());
    // The first op is the dot in the indicator colour. At height 36 its 6 px box starts at y 15,
    // so its centre is at 18, half of 36. The text starts at x 32.
    EXPECT_TRUE (recorder.ops[0].isColour (quillsong::infoBarIndicatorColour));
    EXPECT_TRUE (boundsNear (recorder.ops[0].bounds, { 11, 15, 6, 6 }));

    const auto runs = recorder.textRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].text, "Hover a control for help");
    EXPECT_EQ (runs[0].colour, quillsong::infoBarTextColour);
    EXPECT_EQ (runs[0].font.getTypefacePtr(), debianFonts().regular);
    EXPECT_NEAR (runs[0].origin.x, 32.0f, 0.01f);
    // Vertically centred in (4, 28): the baseline sits below the middle.
    EXPECT_GT (runs[0].origin.y, 18.0f);
    EXPECT_LT (runs[0].origin.y, 32.0f);
}

TEST_F (InfoBarPaint, HelpOffIsDimmed)
{
    bar.showHelp = false;
    paint (400, 30);
    // With help off, the dot takes the text colour at alpha 140 and the text alpha 166, in place
    // of the indicator colour.
    EXPECT_TRUE (recorder.ops[0].isColour (quillsong::infoBarTextColour.withAlpha ((juce::uint8) 140)));
    const auto runs = recorder.textRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].text, "Help is off");
    EXPECT_EQ (runs[0].colour, quillsong::infoBarTextColour.withAlpha ((juce::uint8) 166));
}

TEST_F (InfoBarPaint, NarrowBarsAndEmptyProvidersDrawOnlyTheDot)
{
    // At width 45 only the dot is drawn, while 47 already draws glyphs.
    paint (45, 36);
    EXPECT_EQ (recorder.ops.size(), 1u);
    paint (47, 36);
    EXPECT_FALSE (recorder.ofKind (DrawOp::Kind::glyph).empty());

    // With empty providers the bar shows no text and draws only the dot. The loop paints twice to
    // check that a second paint also draws nothing more.
    InfoBar silent ({});
    silent.setSize (400, 36);
    for (int i = 0; i < 2; ++i)
    {
        recorder.ops.clear();
        record (silent, recorder);
        EXPECT_EQ (recorder.ops.size(), 1u);
        EXPECT_TRUE (silent.getShownText().isEmpty());
    }
}

TEST_F (InfoBarPaint, LongTextWrapsOnAtMostFourLines)
{
    juce::String words;
    for (int i = 0; i < 80; ++i)
        words << "limiter ";
    bar.message = words;
    bar.refreshText();
    paint (300, 100);
    std::set<float> baselines;
    for (auto& run : recorder.textRuns())
        baselines.insert (run.origin.y);
    EXPECT_GE (baselines.size(), 2u);
    EXPECT_LE (baselines.size(), 4u);
}
}
