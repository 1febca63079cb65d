#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// How the window writes numbers: one decimal, no minus sign on zero, "--"
// for loudness values that do not exist (yet).
namespace marvesta::ui
{
    // v rounded to one decimal (halves away from zero), written with one
    // decimal place, with "+" before positive values when plusSign is set.
    juce::String formatOneDecimal (double value, bool plusSign);

    // formatOneDecimal for finite values above -70, else "--". Serves for
    // loudness in LUFS and for true peak in dBTP.
    juce::String formatLufs (float value);

    // The knobs' value texts.
    extern const std::function<juce::String (double)> formatGainText;     // "+1.5dB"
    extern const std::function<juce::String (double)> formatTargetText;   // "-14.0"
    extern const std::function<juce::String (double)> formatCeilingText;  // "-1.0"
    extern const std::function<juce::String (double)> formatIntegerText;  // "50"
}
