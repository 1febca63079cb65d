// The window's number texts and the panel's readouts.
#include "tests/editor/EditorTestSupport.h"

#include "tests/support/ProcessorTestAccess.h"
#include "editor/ValueText.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace marvesta::ui;
using edtest::inf;
using edtest::nan;

// Halves round away from zero (0.05 gives "+0.1", -12.25 gives "-12.3"), while anything that
// rounds to zero, such as -0.04 or -0.0, prints "0.0" with no sign even when a plus is asked for.
TEST (ValueText, FormatOneDecimalRoundsHalvesAwayAndNeverSignsZero)
{
    struct Case { double value; bool plus; const char* text; };
    const Case cases[] = {
        { -0.04, false, "0.0" }, { -0.04, true, "0.0" }, { -0.0, true, "0.0" }, { 0.0, true, "0.0" },
        { 0.05, true, "+0.1" }, { 0.05, false, "0.1" }, { -0.05, false, "-0.1" },
        { -12.25, false, "-12.3" }, { 12.25, true, "+12.3" }, { 24.0, true, "+24.0" },
        { -3.2, true, "-3.2" }, { 1.449, false, "1.4" }, { -69.96, false, "-70.0" }, { 123.456, false, "123.5" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatOneDecimal (c.value, c.plus), c.text) << c.value << (c.plus ? " with +" : "");
}

// The texts are written without a stream: they must read as JUCE's own
// one-decimal text of the rounded value, for every value.
TEST (ValueText, FormatOneDecimalWritesWhatJuceWritesForTheRoundedValue)
{
    // The reference rounds with std::round, which also sends halves away from zero, and then lets
    // juce::String write one decimal.
    auto juceText = [] (double value, bool plus)
    {
        auto r = std::round (value * 10.0) / 10.0;
        // -0.0 compares equal to 0.0, so this replaces a negative zero, such as std::round(-0.4) /
        // 10, with a positive one and keeps the unsigned "0.0" of the first test.
        if (r == 0.0)
            r = 0.0;
        const auto text = juce::String (r, 1);
        // Only a value above zero gets the plus, so a rounded zero never reads "+0.0".
        return plus && r > 0.0 ? "+" + text : text;
    };
    // Very large magnitudes, the infinities and NaN must come out the same as JUCE's text too.
    std::vector<double> values { 0.05, -0.05, 0.15, -0.15, 0.25, 2.675, -2.675, 1.0e14 + 0.05, -1.0e14 - 0.25,
                                 9.99e14, 1.0e15, -1.0e16, 1.0e300, inf, -inf, nan };
    // About 85,715 values about 0.095 apart, spanning roughly -4073.7 to +4073.7.
    for (int i = -300000; i <= 300000; i += 7)
        values.push_back ((double) i * 0.013579);
    // Odd i gives the x.x5 ties from -99.95 to 99.95, most of which a double cannot hold exactly.
    for (int i = -2000; i <= 2000; ++i)
        values.push_back ((double) i / 20.0);   // the halves themselves
    // ASSERT stops at the first mismatch rather than reporting every one of the many values.
    for (const auto v : values)
        for (const bool plus : { false, true })
            ASSERT_EQ (formatOneDecimal (v, plus), juceText (v, plus)) << v << (plus ? " with +" : "");
}

// The cut-off tests the value, not its text: -70.0 shows dashes, but -69.96 still prints as
// "-70.0".
TEST (ValueText, FormatLufsShowsDashesForNoValueAndAtOrBelowMinus70)
{
    struct Case { float value; const char* text; };
    const Case cases[] = {
        { -inf, "--" }, { inf, "--" }, { nan, "--" }, { -70.0f, "--" }, { -80.0f, "--" },
        { -69.96f, "-70.0" }, { -14.04f, "-14.0" }, { 0.0f, "0.0" }, { -0.01f, "0.0" }, { 1.26f, "1.3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatLufs (c.value), c.text) << c.value;
}

// The formatters are std::function objects, so the table holds their addresses; the cases show
// 50.5 giving "50" and 51.5 giving "52".
TEST (ValueText, KnobFormatters)
{
    struct Case { const std::function<juce::String (double)>* formatter; double value; const char* text; };
    const Case cases[] = {
        { &formatGainText, 1.5, "+1.5dB" }, { &formatGainText, 0.0, "0.0dB" }, { &formatGainText, -3.2, "-3.2dB" },
        { &formatGainText, 24.0, "+24.0dB" }, { &formatGainText, -12.0, "-12.0dB" }, { &formatGainText, -0.01, "0.0dB" },
        { &formatTargetText, -14.0, "-14.0" }, { &formatTargetText, 3.0, "3.0" },
        { &formatCeilingText, -1.0, "-1.0" }, { &formatCeilingText, 0.0, "0.0" }, { &formatCeilingText, -0.04, "0.0" },
        { &formatIntegerText, 50.2, "50" }, { &formatIntegerText, 50.5, "50" }, { &formatIntegerText, 51.5, "52" },
        { &formatIntegerText, 0.0, "0" }, { &formatIntegerText, 100.0, "100" },
    };
    for (const auto& c : cases)
        EXPECT_EQ ((*c.formatter) (c.value), c.text) << c.value;
}

// Members are built in the order they are declared, so the processor exists before the panel is
// built from it.
struct Readouts : public ::testing::Test
{
    MarvestaProcessor processor;
    MarvestaPanel panel { processor };
};

// A steady 997 Hz tone at -20 dBFS on the left channel reads -23 LUFS in;
// GAIN +6 dB makes it -17 LUFS out, peaking at -14 dBTP. The panel shows each
// of the processor's readouts under its key.
TEST_F (Readouts, TextsPerReadout)
{
    setParameter (processor, "weight", 0.0f);
    setParameter (processor, "gain", 6.0f);
    prepare (processor, 48000.0, 480);
    // Four seconds of stereo at 48 kHz; only the left channel gets the tone, and the right stays
    // silent.
    juce::AudioBuffer<float> tone (2, 4 * 48000);
    tone.clear();
    for (int i = 0; i < tone.getNumSamples(); ++i)
    {
        const auto fade = (float) std::min (1.0, i / 480.0);   // no step for the true peak to see
        // A peak amplitude of 0.1 is -20 dBFS; the fade lasts 480 samples, 10 ms.
        tone.setSample (0, i, fade * 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 997.0 * i / 48000.0));
    }
    // The blocks are the 480 samples passed to prepare.
    processInBlocks (processor, tone, 480);
    panel.refreshFromProcessor();

    EXPECT_EQ (panel.getReadoutText (MarvestaPanel::Readout::in), "-23.0");
    EXPECT_EQ (panel.getReadoutText (MarvestaPanel::Readout::out), "-17.0");
    EXPECT_EQ (panel.getReadoutText (MarvestaPanel::Readout::gainReduction), "0.0");
    EXPECT_EQ (panel.getReadoutText (MarvestaPanel::Readout::integrated), "INTEGRATED -17.0 LUFS");
    EXPECT_EQ (panel.getReadoutText (MarvestaPanel::Readout::truePeak), "TRUE PEAK -14.0 dBTP");
}

TEST_F (Readouts, FooterBeforeTheOutputHasValuesAndGrNeverDashes)
{
    // Fresh meters report minus infinity; the first refresh copies that.
    EXPECT_EQ (panel.getReadoutText (MarvestaPanel::Readout::integrated), "INTEGRATED -- LUFS");
    EXPECT_EQ (panel.getReadoutText (MarvestaPanel::Readout::truePeak), "TRUE PEAK -- dBTP");
    // Unlike the loudness texts, the gain-reduction readout starts at "0.0" rather than dashes.
    EXPECT_EQ (panel.getReadoutText (MarvestaPanel::Readout::in), "--");
    EXPECT_EQ (panel.getReadoutText (MarvestaPanel::Readout::gainReduction), "0.0");
}
}
