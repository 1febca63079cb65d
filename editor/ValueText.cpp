#include "ValueText.h"

#include <cmath>

namespace marvesta::ui
{
juce::String formatOneDecimal (double value, bool plusSign)
{
    auto r = std::round (value * 10.0) / 10.0;
    if (r == 0.0)
        r = 0.0;   // also turns -0 into +0

    const auto text = juce::String (r, 1);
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
