#include "editor/ValueText.h"

#include <cmath>

namespace marvesta::ui
{
juce::String formatOneDecimal (double value, bool plusSign)
{
    auto r = std::round (value * 10.0) / 10.0;
    if (r == 0.0)
        r = 0.0;   // also turns -0 into +0

    // Whole tenths written digit by digit give what juce::String (r, 1)
    // writes, without the stream it takes: the refresh writes readouts 30
    // times a second. Beyond what a double holds in whole tenths, and for
    // what is not a number, juce::String writes it.
    juce::String text;
    const auto tenths = std::round (r * 10.0);
    if (std::abs (tenths) < 1.0e15)
    {
        const auto k = (long long) tenths;
        const auto whole = (k < 0 ? -k : k) / 10;
        text << (k < 0 ? "-" : "") << juce::String (whole) << "." << juce::String ((int) ((k < 0 ? -k : k) % 10));
    }
    else
    {
        text = juce::String (r, 1);
    }
    return plusSign && r > 0.0 ? "+" + text : text;
}

juce::String formatLufs (float value)
{
    if (std::isfinite (value) && value > -70.0f)
        return formatOneDecimal (value, false);
    return "--";
}

const std::function<juce::String (double)> formatGainText = [] (double v)
{
    return formatOneDecimal (v, true) + "dB";
};

const std::function<juce::String (double)> formatTargetText = [] (double v)
{
    return formatOneDecimal (v, false);
};

const std::function<juce::String (double)> formatCeilingText = [] (double v)
{
    return formatOneDecimal (v, false);
};

const std::function<juce::String (double)> formatIntegerText = [] (double v)
{
    return juce::String (juce::roundToInt (v));
};
}
