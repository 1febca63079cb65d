// The panel's construction and layout, its refresh from the processor, the
// LEARN status lines and the six click handlers.
#include "tests/support/ChildFinder.h"
#include "tests/editor/EditorTestSupport.h"

#include "editor/HoverHelp.h"
#include "engine/MarvestaParameters.h"
#include "tests/support/ProcessorTestAccess.h"
#include "editor/ValueText.h"
#include "kit/presets/PresetBar.h"
#include "kit/theme/QuillsongTheme.h"

#include <limits>
#include <set>

namespace
{
using edtest::FakeUiClock;

// The fake clock is declared first, so it outlives the processor and the panel; the LEARN tests
// drive the panel's seconds count by moving clock.now.
struct PanelFixture : public ::testing::Test
{
    FakeUiClock clock;
    MarvestaProcessor processor;
    std::unique_ptr<MarvestaPanel> panel;

    void SetUp() override
    {
        panel = std::make_unique<MarvestaPanel> (processor);
        panel->setBounds (0, 0, 960, 600);
    }

    // This searches direct children only and returns the first match, or nullptr when there is
    // none, so a nested component is never found here.
    juce::Component* child (const juce::String& id)
    {
        for (auto* c : panel->getChildren())
            if (c->getComponentID() == id)
                return c;
        return nullptr;
    }

    // The panel's children by their component IDs.
    QuillsongLedButton& button (const juce::String& id) { return testsupport::childWithId<QuillsongLedButton> (*panel, id); }
    QuillsongHardwareKnob& knob (const juce::String& id) { return testsupport::childWithId<QuillsongHardwareKnob> (*panel, id); }
    juce::Label& label (const juce::String& id) { return testsupport::childWithId<juce::Label> (*panel, id); }
    marvesta::ui::Meter& meter (const juce::String& id) { return testsupport::childWithId<marvesta::ui::Meter> (*panel, id); }
    quillsong::InfoBar& infoBar() { return testsupport::childWithId<quillsong::InfoBar> (*panel, "infoBar"); }
    juce::ComboBox& uiSize() { return testsupport::childWithId<juce::ComboBox> (*panel, "uiSize"); }

    // Shows a LEARN outcome as if an analysis had published it; the state
    // word takes the given state.
    void publish (LearnStatus status, LearnResult result)
    {
        // Only the status is overwritten on this copy; every other field of the caller's result
        // reaches the learner as given.
        result.status = status;
        processor.getLearner().publishResultForTests (result);
    }
};

TEST_F (PanelFixture, LayoutTableByComponentId)
{
    struct Case { const char* id; int x, y, w, h; };
    // The 25 rows list every child; the first entry at 370,6 is the preset bar and the last,
    // infoBar, spans the full width at y 44.
    const Case layout[] = {
        { "presetBar", 370, 6, 490, 32 }, { "uiSize", 872, 8, 78, 28 }, { "manual", 226, 2, 54, 22 },
        { "feedback", 284, 2, 70, 22 }, { "knobGain", 53, 124, 170, 170 }, { "knobTarget", 773, 164, 100, 100 },
        { "knobCeiling", 702, 366, 80, 80 }, { "knobWeight", 783, 366, 80, 80 }, { "knobRelease", 864, 366, 80, 80 },
        { "lblTarget", 753, 266, 140, 18 }, { "btnLearn", 18, 352, 240, 44 }, { "btnDelta", 18, 502, 76, 32 },
        { "btnMatch", 100, 502, 76, 32 }, { "btnBypass", 182, 502, 76, 32 }, { "btnMix", 702, 122, 117, 32 },
        { "btnMaster", 827, 122, 117, 32 }, { "btnQuick0", 702, 290, 78, 28 }, { "btnQuick1", 784, 290, 78, 28 },
        { "btnQuick2", 866, 290, 78, 28 }, { "learnStatusLine1", 18, 404, 240, 24 },
        { "learnStatusLine2", 18, 428, 240, 24 }, { "meterIn", 296, 170, 80, 356 }, { "meterGr", 446, 170, 68, 356 },
        { "meterOut", 584, 170, 80, 356 }, { "infoBar", 0, 44, 960, 36 },
    };

    // Asserting the count first means no unlisted child can hide behind a passing table.
    ASSERT_EQ (panel->getNumChildComponents(), (int) std::size (layout));
    for (const auto& c : layout)
    {
        auto* component = child (c.id);
        ASSERT_NE (component, nullptr) << c.id;
        EXPECT_EQ (component->getBounds(), juce::Rectangle<int> (c.x, c.y, c.w, c.h)) << c.id;
        EXPECT_TRUE (component->isVisible()) << c.id;
    }

    // Every ordered pair is checked, so a single overlap reports twice, once from each side.
    for (auto* a : panel->getChildren())
    {
        for (auto* b : panel->getChildren())
        {
            if (a != b)
            {
                EXPECT_FALSE (a->getBounds().intersects (b->getBounds()))
                    << a->getComponentID() << " overlaps " << b->getComponentID();
            }
        }
    }
}

TEST_F (PanelFixture, StackingOrderFirstAddedLowest)
{
    // JUCE keeps children lowest first, so infoBar, added last, is drawn above everything; the
    // expected order equals the layout table's order.
    const juce::StringArray expected { "presetBar", "uiSize", "manual", "feedback", "knobGain", "knobTarget",
                                       "knobCeiling", "knobWeight", "knobRelease", "lblTarget", "btnLearn",
                                       "btnDelta", "btnMatch", "btnBypass", "btnMix", "btnMaster", "btnQuick0",
                                       "btnQuick1", "btnQuick2", "learnStatusLine1", "learnStatusLine2",
                                       "meterIn", "meterGr", "meterOut", "infoBar" };
    juce::StringArray actual;
    for (auto* c : panel->getChildren())
        actual.add (c->getComponentID());
    EXPECT_EQ (actual, expected);
}

TEST_F (PanelFixture, KnobSetUp)
{
    struct Case { QuillsongHardwareKnob* knob; juce::uint32 accent; int origin; float ratio; double value; const char* text;
                  int colourKind; int format; };
    // The half values pin down the rounding: 50.5 gives "50" but 51.5 gives "52", so a formatter
    // that always rounds halves up fails the WEIGHT row.
    const Case cases[] = {
        { &knob ("knobGain"), 0xffc5f636, QuillsongKnob::zeroOrigin, 0.22f, 1.5, "+1.5dB", 0, 3 },
        { &knob ("knobTarget"), 0xff36d6e7, QuillsongKnob::arcStartOrigin, 0.28f, -14.0, "-14.0", 2, 0 },
        { &knob ("knobCeiling"), 0xffa78bfa, QuillsongKnob::arcStartOrigin, 0.42f, -1.0, "-1.0", 4, 0 },
        { &knob ("knobWeight"), 0xffa78bfa, QuillsongKnob::arcStartOrigin, 0.42f, 50.5, "50", 4, 0 },
        { &knob ("knobRelease"), 0xffa78bfa, QuillsongKnob::arcStartOrigin, 0.42f, 51.5, "52", 4, 0 },
    };
    for (const auto& c : cases)
    {
        const auto id = c.knob->getComponentID();
        EXPECT_EQ (c.knob->accentColour, juce::Colour (c.accent)) << id;
        EXPECT_EQ (c.knob->arcOrigin, c.origin) << id;
        EXPECT_FLOAT_EQ (c.knob->style.valueTextRatio, c.ratio) << id;
        EXPECT_EQ (c.knob->colourKind, c.colourKind) << id;
        EXPECT_EQ (c.knob->valueFormat, c.format) << id;
        ASSERT_TRUE (c.knob->textFormatter) << id;
        // ASSERT_TRUE first, because calling an empty std::function would throw instead of failing
        // the check.
        EXPECT_EQ (c.knob->textFormatter (c.value), c.text) << id;
    }

    // The attachments give the knobs their parameters' ranges and values.
    EXPECT_DOUBLE_EQ (knob ("knobGain").getMinimum(), -12.0);
    EXPECT_DOUBLE_EQ (knob ("knobGain").getMaximum(), 24.0);
    EXPECT_DOUBLE_EQ (knob ("knobCeiling").getValue(), -1.0);
    EXPECT_DOUBLE_EQ (knob ("knobWeight").getValue(), 50.0);
    EXPECT_DOUBLE_EQ (knob ("knobRelease").getMaximum(), 100.0);
    // The synchronous notification passes through the attachment at once; rawParameter then reads
    // 6 in real units, not as a normalised value.
    knob ("knobGain").setValue (6.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rawParameter (processor, "gain"), 6.0f);
}

TEST_F (PanelFixture, LedButtonSetUp)
{
    struct Case { QuillsongLedButton* button; const char* label; juce::uint32 led; float size; bool toggles; };
    const Case cases[] = {
        { &button ("btnLearn"), "LEARN", 0xffc5f636, 17.0f, false }, { &button ("btnDelta"), "DELTA", 0xffc5f636, 13.0f, true },
        { &button ("btnMatch"), "MATCH", 0xffc5f636, 13.0f, true }, { &button ("btnBypass"), "BYPASS", 0xffff7a45, 13.0f, true },
        { &button ("btnMix"), "MIX", 0xff36d6e7, 13.0f, false }, { &button ("btnMaster"), "MASTER", 0xff36d6e7, 13.0f, false },
        { &button ("btnQuick0"), "-14", 0xff36d6e7, 13.0f, false }, { &button ("btnQuick1"), "-11", 0xff36d6e7, 13.0f, false },
        { &button ("btnQuick2"), "-9", 0xff36d6e7, 13.0f, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.button->getName(), c.label);
        EXPECT_EQ (c.button->label, c.label);
        EXPECT_EQ (c.button->secondaryLabel, "") << c.label;
        EXPECT_EQ (c.button->style, QuillsongLedButton::flatStyle) << c.label;
        // value_or with a default colour makes a knob that has no LED colour fail against the
        // expected one.
        EXPECT_EQ (c.button->ledColour.value_or (juce::Colour()), juce::Colour (c.led)) << c.label;
        EXPECT_FLOAT_EQ (c.button->labelFontSize, c.size) << c.label;
        EXPECT_TRUE (c.button->centreLabel) << c.label;
        // Only DELTA, MATCH and BYPASS flip their own state on a click; the others are lit by the
        // panel from the parameters.
        EXPECT_EQ (c.button->getClickingTogglesState(), c.toggles) << c.label;
    }

    // The labels and the help bar ignore the mouse; their fonts come from the theme.
    for (auto* label : { &label ("lblTarget"), &label ("learnStatusLine1"), &label ("learnStatusLine2") })
    {
        // Both flags start true, so the check only passes if getInterceptsMouseClicks really
        // writes false.
        bool self = true, children = true;
        label->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
    }
    EXPECT_FLOAT_EQ (label ("lblTarget").getFont().getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (label ("learnStatusLine1").getFont().getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (label ("learnStatusLine2").getFont().getHeight(), 13.0f);
    EXPECT_EQ (label ("learnStatusLine2").findColour (juce::Label::textColourId), juce::Colour (0xffe8e8e8));
    EXPECT_EQ (label ("lblTarget").findColour (juce::Label::textColourId), juce::Colour (0xffd8dce2));
    EXPECT_FLOAT_EQ (infoBar().font.getHeight(), 13.5f);

    EXPECT_EQ (meter ("meterGr").originColour, juce::Colour (0xffffc24a));
    EXPECT_EQ (meter ("meterGr").farColour, juce::Colour (0xfff07a1e));
    EXPECT_EQ (meter ("meterOut").originColour, juce::Colour (0xff6d4fd0));
    EXPECT_EQ (meter ("meterOut").farColour, juce::Colour (0xffc4b0ff));
    EXPECT_EQ (meter ("meterIn").getKind(), marvesta::ui::MeterKind::loudness);
    EXPECT_EQ (meter ("meterGr").getKind(), marvesta::ui::MeterKind::gainReduction);
}

TEST_F (PanelFixture, SizeChoiceListsTheSevenScalesAtOneHundredPercent)
{
    ASSERT_EQ (uiSize().getNumItems(), 7);
    const char* texts[] = { "60 %", "70 %", "80 %", "90 %", "100 %", "125 %", "150 %" };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (uiSize().getItemText (i), texts[i]);
        EXPECT_EQ (uiSize().getItemId (i), i + 1);
    }
    // Item IDs run from 1 to 7, and ID 5 (100 %) is selected after construction.
    EXPECT_EQ (uiSize().getSelectedId(), 5);

    std::vector<float> picked;
    // The callback is installed after construction, so it records only the three selections below.
    panel->onScaleChange = [&picked] (float s) { picked.push_back (s); };
    uiSize().setSelectedId (6, juce::sendNotificationSync);
    uiSize().setSelectedId (1, juce::sendNotificationSync);
    // ID 0 clears the selection, and the panel reports a scale of 1.0 for that case.
    uiSize().setSelectedId (0, juce::sendNotificationSync);   // nothing selected: 1.0
    EXPECT_EQ (picked, (std::vector<float> { 1.25f, 0.6f, 1.0f }));
}

TEST_F (PanelFixture, LinksCarryTheProductsSlugVersionAndEdition)
{
    auto* manual = dynamic_cast<quillsong::hardware::HeaderLink*> (child ("manual"));
    auto* feedback = dynamic_cast<quillsong::hardware::HeaderLink*> (child ("feedback"));
    // dynamic_cast gives null for a missing child or one of another type; the ASSERT stops the
    // test before it dereferences either.
    ASSERT_TRUE (manual != nullptr && feedback != nullptr);
    EXPECT_TRUE (manual->urlProvider().toString (true).endsWith ("go/marvesta-manual"));
    const auto query = feedback->urlProvider().toString (true);
    EXPECT_TRUE (query.contains ("?p=marvesta&v=1.0.0&ed=free&os=")) << query;
}

TEST_F (PanelFixture, ThemeTypefacesReplacedOnEachConstruction)
{
    const auto regular = QuillsongTheme::regularTypeface();
    const auto bold = QuillsongTheme::boldTypeface();
    const auto mono = QuillsongTheme::monoTypeface();
    const auto led = QuillsongTheme::ledTypeface();
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    ASSERT_NE (mono, nullptr);
    ASSERT_NE (led, nullptr);
    EXPECT_EQ (regular->getName(), "Marvesta Sans JP");
    EXPECT_EQ (bold->getStyle(), "Bold");
    EXPECT_EQ (mono->getName(), "Marvesta Mono");
    EXPECT_EQ (led->getName(), "Marvesta Mono");
    EXPECT_EQ (led->getStyle(), "Bold");
    const auto* releaser = QuillsongTheme::detail::currentReleaser();
    ASSERT_NE (releaser, nullptr);

    // A second panel must replace all four typefaces with new objects, while the releaser object
    // stays the same one.
    MarvestaPanel second (processor);
    EXPECT_NE (QuillsongTheme::regularTypeface(), regular);
    EXPECT_NE (QuillsongTheme::boldTypeface(), bold);
    EXPECT_NE (QuillsongTheme::monoTypeface(), mono);
    EXPECT_NE (QuillsongTheme::ledTypeface(), led);
    EXPECT_EQ (QuillsongTheme::detail::currentReleaser(), releaser);
}

TEST_F (PanelFixture, FirstRefreshBindsTargetInEitherMode)
{
    EXPECT_EQ (label ("lblTarget").getText(), "TARGET LUFS");
    EXPECT_DOUBLE_EQ (knob ("knobTarget").getMinimum(), -20.0);
    EXPECT_DOUBLE_EQ (knob ("knobTarget").getValue(), -14.0);

    // Setting mode 0 before building a second panel shows that construction itself binds the knob
    // to AMOUNT: range up to 10, value 3.
    setParameter (processor, "mode", 0.0f);
    MarvestaPanel mix (processor);
    EXPECT_EQ (testsupport::childWithId<juce::Label> (mix, "lblTarget").getText(), "AMOUNT dB");
    EXPECT_DOUBLE_EQ (testsupport::childWithId<QuillsongHardwareKnob> (mix, "knobTarget").getMaximum(), 10.0);
    EXPECT_DOUBLE_EQ (testsupport::childWithId<QuillsongHardwareKnob> (mix, "knobTarget").getValue(), 3.0);
}

TEST_F (PanelFixture, HostSwitchingToMixRebindsWithinOneTick)
{
    setParameter (processor, "targetLufs", -14.0f);
    panel->timerCallback();
    EXPECT_TRUE (button ("btnQuick0").getToggleState());

    // The host sets the parameter directly, so only the single timerCallback below can bring the
    // panel into line.
    setParameter (processor, "mode", 0.0f);   // the host, not the panel
    panel->timerCallback();

    EXPECT_EQ (label ("lblTarget").getText(), "AMOUNT dB");
    EXPECT_TRUE (button ("btnMix").getToggleState());
    EXPECT_FALSE (button ("btnMaster").getToggleState());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE (button ("btnQuick" + juce::String (i)).isEnabled());
        EXPECT_FALSE (button ("btnQuick" + juce::String (i)).getToggleState());
    }
    // NaN targets mean the in and out meters show no target line in MIX; the GR meter takes the
    // AMOUNT value, 3.
    EXPECT_TRUE (std::isnan (meter ("meterIn").getTarget()));
    EXPECT_TRUE (std::isnan (meter ("meterOut").getTarget()));
    EXPECT_FLOAT_EQ (meter ("meterGr").getTarget(), 3.0f);

    // The knob now shows and edits AMOUNT.
    EXPECT_DOUBLE_EQ (knob ("knobTarget").getValue(), 3.0);
    knob ("knobTarget").setValue (5.0, juce::sendNotificationSync);
    // The knob is now attached to targetGr, and targetLufs keeps its -14.
    EXPECT_FLOAT_EQ (rawParameter (processor, "targetGr"), 5.0f);
    EXPECT_FLOAT_EQ (rawParameter (processor, "targetLufs"), -14.0f);

    setParameter (processor, "mode", 1.0f);
    panel->timerCallback();
    EXPECT_EQ (label ("lblTarget").getText(), "TARGET LUFS");
    EXPECT_FLOAT_EQ (meter ("meterIn").getTarget(), -14.0f);
    EXPECT_TRUE (std::isnan (meter ("meterGr").getTarget()));
}

TEST_F (PanelFixture, QuickButtonsLightWithinOneHundredthInMasterOnly)
{
    struct Case { float target; int lit; };
    // lit is the index of the expected lit button, -1 for none: -14.1 and -9.1 are 0.1 off a quick
    // value and light nothing, and -20 matches none.
    const Case cases[] = { { -14.0f, 0 }, { -14.1f, -1 }, { -11.0f, 1 }, { -9.0f, 2 }, { -9.1f, -1 }, { -20.0f, -1 } };
    for (const auto& c : cases)
    {
        setParameter (processor, "targetLufs", c.target);
        panel->refreshFromProcessor();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE (button ("btnQuick" + juce::String ((int) i)).isEnabled());
            EXPECT_EQ (button ("btnQuick" + juce::String ((int) i)).getToggleState(), i == c.lit) << c.target << " button " << i;
        }
    }
}

TEST_F (PanelFixture, RefreshCopiesMetersAndReadouts)
{
    // Four seconds at unity, then four with 12 dB of gain, so the output has an integrated value
    // and the limiter reduces.
    edtest::playMusic (processor, 4.0, -6.0f);
    setParameter (processor, "gain", 12.0f);
    edtest::playMusic (processor, 4.0, -6.0f);
    panel->refreshFromProcessor();

    const auto in = processor.getInputMeter().readouts();
    const auto out = processor.getOutputMeter().readouts();
    EXPECT_FLOAT_EQ (meter ("meterIn").getLevel(), in.momentaryLufs);
    EXPECT_FLOAT_EQ (meter ("meterOut").getLevel(), out.momentaryLufs);
    EXPECT_FLOAT_EQ (meter ("meterGr").getLevel(), processor.getGainReductionDb());
    EXPECT_GT (processor.getGainReductionDb(), 0.0f);
    // A finite integrated value makes the INTEGRATED text comparison meaningful; the check at the
    // end also rules out the "--" form.
    ASSERT_TRUE (std::isfinite (out.integratedLufs));

    // The readouts show what the processor read at that refresh.
    using marvesta::ui::formatLufs;
    // The readouts show the short-term loudness, while the meters above take the momentary one.
    EXPECT_EQ (panel->getReadoutText (MarvestaPanel::Readout::in), formatLufs (in.shortTermLufs));
    EXPECT_EQ (panel->getReadoutText (MarvestaPanel::Readout::out), formatLufs (out.shortTermLufs));
    EXPECT_EQ (panel->getReadoutText (MarvestaPanel::Readout::gainReduction), marvesta::ui::formatOneDecimal (processor.getGainReductionDb(), false));
    EXPECT_EQ (panel->getReadoutText (MarvestaPanel::Readout::integrated), "INTEGRATED " + formatLufs (out.integratedLufs) + " LUFS");
    EXPECT_EQ (panel->getReadoutText (MarvestaPanel::Readout::truePeak), "TRUE PEAK " + formatLufs (out.maxTruePeakDbtp) + " dBTP");
    EXPECT_NE (panel->getReadoutText (MarvestaPanel::Readout::integrated), "INTEGRATED -- LUFS");
}

TEST_F (PanelFixture, LearnStatusTable)
{
    struct Case { int state; LearnResult result; const char* line1; juce::uint32 colour; const char* line2; };
    // full sets captureFull (the " (10 min)" note), master picks a LUFS line over a GR line, and
    // withGaps adds dropped samples (the "gaps" note).
    auto result = [] (double lufs, double gr, bool full, bool master)
    {
        LearnResult r;
        r.integratedLufs = lufs;
        r.gainReductionDb = gr;
        r.captureFull = full;
        r.master = master;
        return r;
    };
    // The same result from a capture that left blocks out.
    auto withGaps = [] (LearnResult r)
    {
        r.droppedSamples = 480;
        return r;
    };
    const Case cases[] = {
        { 0, result (-100, 0, false, true), "PLAY, THEN LEARN", 0xff8a8890, "" },
        { 2, result (-100, 0, false, true), "CALCULATING", 0xff378add, "" },
        { 3, result (-14.04, 2.0, false, true), "LOCKED", 0xff36d6e7, "-14.0 LUFS" },
        { 3, result (-14.04, 2.0, true, true), "LOCKED", 0xff36d6e7, "-14.0 LUFS (10 min)" },
        { 3, result (-9.0, 3.04, false, false), "LOCKED", 0xff36d6e7, "GR 3.0 dB" },
        { 3, result (-9.0, 3.05, true, false), "LOCKED", 0xff36d6e7, "GR 3.1 dB (10 min)" },
        { 4, result (-100, 0, true, true), "NO SIGNAL", 0xffe84b3d, "GAIN unchanged" },
        { 5, result (-30, 0, false, true), "OUT OF RANGE", 0xffff7a45, "GAIN unchanged" },
        { 3, withGaps (result (-14.04, 2.0, false, true)), "LOCKED", 0xff36d6e7, "-14.0 LUFS (gaps)" },
        { 3, withGaps (result (-14.04, 2.0, true, true)), "LOCKED", 0xff36d6e7, "-14.0 LUFS (10 min, gaps)" },
        { 3, withGaps (result (-9.0, 3.04, false, false)), "LOCKED", 0xff36d6e7, "GR 3.0 dB (gaps)" },
        { 6, result (-6, 13.46, true, true), "TOO MUCH", 0xffffd23f, "GR 13.5 dB" },
        { 6, withGaps (result (-6, 13.46, false, true)), "TOO MUCH", 0xffffd23f, "GR 13.5 dB (gaps)" },
        { 4, withGaps (result (-100, 0, false, true)), "NO SIGNAL", 0xffe84b3d, "GAIN unchanged" },
        { 7, result (-14, 2, false, true), "", 0xff8a8890, "" },
        { -1, result (-14, 2, false, true), "", 0xff8a8890, "" },
    };
    for (const auto& c : cases)
    {
        publish ((LearnStatus) c.state, c.result);
        panel->refreshFromProcessor();
        EXPECT_EQ (label ("learnStatusLine1").getText(), c.line1) << "state " << c.state;
        EXPECT_EQ (label ("learnStatusLine1").findColour (juce::Label::textColourId), juce::Colour (c.colour)) << c.state;
        EXPECT_EQ (label ("learnStatusLine2").getText(), c.line2) << "state " << c.state;
        EXPECT_EQ (label ("learnStatusLine2").findColour (juce::Label::textColourId), juce::Colour (0xffe8e8e8));
    }
}

TEST_F (PanelFixture, LearnedLineFollowsTheResultsModeNotTheCurrentOne)
{
    LearnResult r;
    r.gainReductionDb = 4.0;
    r.master = false;
    publish (LearnStatus::learned, r);
    // The current mode is 1, yet a result with master false still shows a GR line.
    setParameter (processor, "mode", 1.0f);
    panel->refreshFromProcessor();
    EXPECT_EQ (label ("learnStatusLine2").getText(), "GR 4.0 dB");
}

TEST_F (PanelFixture, CapturingLineCountsSecondsFromTheFirstCapturingRefresh)
{
    publish (LearnStatus::capturing, {});
    panel->refreshFromProcessor();
    EXPECT_EQ (label ("learnStatusLine1").getText(), "LEARNING");
    EXPECT_EQ (label ("learnStatusLine1").findColour (juce::Label::textColourId), juce::Colour (0xffc5f636));
    EXPECT_EQ (label ("learnStatusLine2").getText(), "0.0 s");
    EXPECT_TRUE (button ("btnLearn").getToggleState());
    EXPECT_TRUE (button ("btnLearn").isEnabled());

    // 12345 ms shows as "12.3 s", and 612345 ms as "612.3 s", so the count is not capped at ten
    // minutes.
    clock.now += 12345.0;
    panel->refreshFromProcessor();
    EXPECT_EQ (label ("learnStatusLine2").getText(), "12.3 s");
    clock.now += 600000.0;
    panel->refreshFromProcessor();
    EXPECT_EQ (label ("learnStatusLine2").getText(), "612.3 s");

    // Once the analysis runs, LEARN is unlit and disabled until a result arrives.
    publish (LearnStatus::analysing, {});
    panel->refreshFromProcessor();
    EXPECT_FALSE (button ("btnLearn").getToggleState());
    EXPECT_FALSE (button ("btnLearn").isEnabled());
}

//==============================================================================
struct Callbacks : public PanelFixture
{
    // The gesture log is built after the panel and reset in TearDown, which runs before the
    // fixture's members are destroyed, so it goes before the panel and the processor.
    std::unique_ptr<testsupport::GestureLog> log;
    void SetUp() override
    {
        PanelFixture::SetUp();
        log = std::make_unique<testsupport::GestureLog> (processor);
    }
    void TearDown() override { log.reset(); }
};

TEST_F (Callbacks, ModeAndQuickTargetsSetTheirParameterInsideOneGesture)
{
    button ("btnMix").triggerClick();
    // triggerClick delivers the click asynchronously; the dispatch loop lets it reach the panel's
    // handler.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (log->events, (juce::StringArray { "begin mode", "value mode 0.0", "end mode" }));
    EXPECT_EQ (label ("lblTarget").getText(), "AMOUNT dB");   // refreshed at once
    EXPECT_TRUE (button ("btnMix").getToggleState());
    EXPECT_FALSE (button ("btnQuick0").isEnabled());

    log->events.clear();
    panel->onMasterClicked();
    panel->onMasterClicked();   // already MASTER: the host still sees a gesture
    EXPECT_EQ (log->events, (juce::StringArray { "begin mode", "value mode 1.0", "end mode",
                                                 "begin mode", "value mode 1.0", "end mode" }));
    EXPECT_EQ (label ("lblTarget").getText(), "TARGET LUFS");

    log->events.clear();
    // The quick buttons light from this call at once, with no timer tick.
    panel->onQuickTargetClicked (-11.0f);
    EXPECT_EQ (log->events, (juce::StringArray { "begin targetLufs", "value targetLufs -11.0", "end targetLufs" }));
    EXPECT_FLOAT_EQ (rawParameter (processor, "targetLufs"), -11.0f);
    EXPECT_FALSE (button ("btnQuick0").getToggleState());
    EXPECT_TRUE (button ("btnQuick1").getToggleState());
    EXPECT_FALSE (button ("btnQuick2").getToggleState());

    // The buttons never toggle themselves.
    EXPECT_FALSE (button ("btnMaster").getClickingTogglesState());
}

TEST_F (Callbacks, QuickButtonClicksCarryTheirTargets)
{
    const float expected[] = { -14.0f, -11.0f, -9.0f };
    for (size_t i = 0; i < 3; ++i)
    {
        button ("btnQuick" + juce::String ((int) i)).triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_FLOAT_EQ (rawParameter (processor, "targetLufs"), expected[i]);
        EXPECT_TRUE (button ("btnQuick" + juce::String ((int) i)).getToggleState());
    }
}

TEST_F (Callbacks, LearnClickedTwiceWithNoAudioGivesNoSignalAndLeavesGain)
{
    setParameter (processor, "gain", 2.0f);
    log->events.clear();

    // The click starts capturing and shows the LEARNING lines straight away.
    panel->onLearnClicked();
    auto& learner = processor.getLearner();
    EXPECT_EQ (learner.getState(), LearnStatus::capturing);
    EXPECT_EQ (learner.getCaptureCapacity(), 26460000u);   // 600 s at 44100 Hz: not prepared yet
    EXPECT_TRUE (button ("btnLearn").getToggleState());
    EXPECT_EQ (label ("learnStatusLine1").getText(), "LEARNING");
    EXPECT_EQ (label ("learnStatusLine2").getText(), "0.0 s");   // counted from the click

    clock.now += 500.0;
    panel->refreshFromProcessor();
    EXPECT_EQ (label ("learnStatusLine2").getText(), "0.5 s");
    // The second click ends the capture; the loop below waits up to 200 times 10 ms for the
    // analysis to leave the analysing state, then 50 ms more for any posted messages, before
    // refreshing.
    panel->onLearnClicked();

    for (int i = 0; i < 200 && learner.getState() == LearnStatus::analysing; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    panel->refreshFromProcessor();

    EXPECT_EQ (learner.getState(), LearnStatus::noSignal);
    EXPECT_EQ (label ("learnStatusLine1").getText(), "NO SIGNAL");
    EXPECT_EQ (label ("learnStatusLine2").getText(), "GAIN unchanged");
    EXPECT_FLOAT_EQ (rawParameter (processor, "gain"), 2.0f);
    // No gesture in the log touches gain, so the host saw no change at all.
    EXPECT_FALSE (log->events.joinIntoString (",").contains ("gain"));
    EXPECT_TRUE (button ("btnLearn").isEnabled());
}

TEST_F (Callbacks, LearnUsesTheProcessorsSampleRate)
{
    prepare (processor, 96000.0, 256);
    panel->onLearnClicked();
    EXPECT_EQ (processor.getLearner().getCaptureCapacity(), 57600000u);   // 600 s at 96 kHz
    // The second click ends the capture, as in the test above.
    panel->onLearnClicked();
}

TEST_F (Callbacks, LearnClickWhileAnalysingChangesNothing)
{
    publish (LearnStatus::analysing, {});
    panel->onLearnClicked();
    EXPECT_EQ (processor.getLearner().getState(), LearnStatus::analysing);
    EXPECT_FALSE (button ("btnLearn").isEnabled());
    // This puts the learner back to idle before the fixture is torn down.
    publish (LearnStatus::idle, {});
}

TEST_F (Callbacks, DeltaMatchAndBypassFollowTheirParametersBothWays)
{
    struct Case { QuillsongLedButton* button; const char* id; };
    const Case cases[] = { { &button ("btnDelta"), "delta" }, { &button ("btnMatch"), "matchLevel" }, { &button ("btnBypass"), "bypass" } };
    for (const auto& c : cases)
    {
        setParameter (processor, c.id, 1.0f);   // host automation
        // The dispatch loop lets the parameter change reach the button before its state is read.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        EXPECT_TRUE (c.button->getToggleState()) << c.id;

        log->events.clear();
        c.button->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        EXPECT_FALSE (c.button->getToggleState()) << c.id;
        EXPECT_FLOAT_EQ (rawParameter (processor, c.id), 0.0f) << c.id;
        // Index 0 means the begin gesture is the first event logged, ahead of the value change.
        EXPECT_EQ (log->events.indexOf (juce::String ("begin ") + c.id), 0) << log->events.joinIntoString (",");
    }
}

//==============================================================================
// The mouse events of the panel's children reach the panel through a
// forwarder that JUCE calls for every nested child; the tests call one as
// JUCE does.
struct HoverHelpOnPanel : public PanelFixture
{
    // This is declared in the derived fixture, so it is destroyed before the base's panel.
    std::unique_ptr<MarvestaPanel::ChildMouseForwarder> childForwarder;

    void SetUp() override
    {
        PanelFixture::SetUp();
        childForwarder = std::make_unique<MarvestaPanel::ChildMouseForwarder> (*panel);
    }

    // The point is given in panel coordinates and turned into the target's local ones; the panel's
    // own events go to its mouseMove, and children's go through the forwarder, as JUCE would send
    // them.
    void move (juce::Component& target, juce::Point<int> panelPosition)
    {
        const auto local = target.getLocalPoint (panel.get(), panelPosition).toFloat();
        const auto e = edtest::mouseEventAt (target, local);
        if (&target == panel.get())
            panel->mouseMove (e);
        else
            childForwarder->mouseMove (e);
    }

    void leave (juce::Component& target, juce::Point<int> panelPosition)
    {
        const auto local = target.getLocalPoint (panel.get(), panelPosition).toFloat();
        const auto e = edtest::mouseEventAt (target, local);
        if (&target == panel.get())
            panel->mouseExit (e);
        else
            childForwarder->mouseExit (e);
    }

    juce::String key() { return infoBar().getHelpKey(); }
};

TEST_F (HoverHelpOnPanel, EveryMappedComponent)
{
    for (auto* c : panel->getChildren())
    {
        const auto expected = marvesta::ui::helpKeyForComponentId (c->getComponentID());
        move (*c, c->getBounds().getCentre());
        // Children with no mapped key are moved over but not checked, since what they show depends
        // on earlier moves.
        if (expected.isNotEmpty())
        {
            EXPECT_EQ (key(), expected) << c->getComponentID();
            EXPECT_EQ (infoBar().getShownText(), marvesta::ui::helpTextForKey (expected)) << c->getComponentID();
        }
    }

    // The quick buttons and MIX/MASTER share their keys.
    move (button ("btnQuick2"), button ("btnQuick2").getBounds().getCentre());
    EXPECT_EQ (key(), "quick");
    move (button ("btnMaster"), button ("btnMaster").getBounds().getCentre());
    EXPECT_EQ (key(), "mode");
}

TEST_F (HoverHelpOnPanel, NestedChildrenUseTheirNearestMappedAncestor)
{
    // The preset bar's own parts carry no IDs of their own.
    auto& lcd = testsupport::findChild<quillsong::PresetDisplay> (*panel);
    move (lcd, panel->getLocalPoint (&lcd, lcd.getLocalBounds().getCentre()));
    EXPECT_EQ (key(), "presetBar");

    // A knob's real value editor, opened by a double-click, sits in the panel
    // beside its knob and gives the knob's key; the knobs' editors overlap
    // no other control, so only the mapping can give the key.
    for (auto* knob : { &knob ("knobGain"), &knob ("knobCeiling"), &knob ("knobRelease") })
    {
        // Moving to bare background first resets the key to empty, so each knob's key cannot be
        // left over from the previous knob.
        move (*panel, { 150, 450 });
        ASSERT_EQ (key(), "");
        knob->mouseDoubleClick (edtest::mouseEventAt (*knob, knob->getLocalBounds().getCentre().toFloat()));
        auto* editor = knob->getValueEditor();
        ASSERT_NE (editor, nullptr);
        ASSERT_EQ (editor->getParentComponent(), panel.get());
        // The pointer over it is over the editor's innermost text area.
        auto* under = editor->getComponentAt (editor->getLocalBounds().getCentre());
        ASSERT_NE (under, nullptr);
        move (*under, editor->getBounds().getCentre());
        EXPECT_EQ (key(), marvesta::ui::helpKeyForComponentId (knob->getComponentID())) << knob->getComponentID();
        // Closing the editor and running the loop lets its removal finish before the next knob
        // opens one.
        knob->closeValueEditor (false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}

TEST_F (HoverHelpOnPanel, ZonesBackgroundAndUnmappedLabels)
{
    // These points lie over readouts the panel paints itself, not over any child, so only its own
    // zone mapping can give these keys.
    move (*panel, { 300, 130 });   // the IN number
    EXPECT_EQ (key(), "meterIn");
    move (*panel, { 600, 570 });   // the true-peak part of the footer
    EXPECT_EQ (key(), "integrated");
    move (*panel, { 480, 130 });
    EXPECT_EQ (key(), "meterGr");

    for (auto p : { juce::Point<int> (150, 450), juce::Point<int> (500, 60), juce::Point<int> (800, 275) })
    {
        // (500, 60) lies within the help bar's bounds, but the event is sent to the panel, so it
        // counts as background.
        move (*panel, p);   // background, the help bar, the TARGET caption: the panel itself
        EXPECT_EQ (key(), "") << p.toString();
        EXPECT_EQ (infoBar().getShownText(), marvesta::ui::defaultHelpText());
    }
}

TEST_F (HoverHelpOnPanel, MovingControlToControlSkipsTheDefaultAndLeavingResets)
{
    move (knob ("knobGain"), { 100, 200 });
    EXPECT_EQ (key(), "gain");

    // Leaving the knob onto the LEARN button: the exit lies inside the panel.
    juce::StringArray seen;
    // An exit whose point lies inside the panel keeps the key, so no default text flashes between
    // two controls.
    leave (knob ("knobGain"), { 100, 360 });
    seen.add (key());
    move (button ("btnLearn"), { 100, 360 });
    seen.add (key());
    EXPECT_EQ (seen, (juce::StringArray { "gain", "learn" }));

    testsupport::RepaintRecorder repaints (infoBar());
    infoBar().setVisible (true);
    // Moving within the control that already set the help must not repaint the help bar.
    move (button ("btnLearn"), { 120, 370 });   // resting on the same control
    EXPECT_TRUE (repaints.areas.empty());

    leave (*panel, { -5, 300 });   // off the window
    EXPECT_EQ (key(), "");
    // x 960 is one past the right edge of a 960-wide panel, so it is outside the window too.
    leave (*panel, { 960, 300 });
    EXPECT_EQ (key(), "");
}

//==============================================================================
TEST (PanelLifecycle, HundredPanelsInTurnAndTwoInstancesAtOnce)
{
    MarvestaProcessor first, second;
    for (int i = 0; i < 100; ++i)
    {
        // Panels alternate between two processors, and each is destroyed at the end of its
        // iteration.
        auto panel = std::make_unique<MarvestaPanel> (i % 2 == 0 ? first : second);
        panel->setBounds (0, 0, 960, 600);
        panel->refreshFromProcessor();
    }
    MarvestaPanel a (first), b (second);
    // Only the first processor changes mode, so only panel a may switch to AMOUNT.
    setParameter (first, "mode", 0.0f);
    a.timerCallback();
    b.timerCallback();
    EXPECT_EQ (testsupport::childWithId<juce::Label> (a, "lblTarget").getText(), "AMOUNT dB");
    EXPECT_EQ (testsupport::childWithId<juce::Label> (b, "lblTarget").getText(), "TARGET LUFS");
}
}
