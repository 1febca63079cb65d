#pragma once

#include <optional>

#include <juce_core/juce_core.h>

namespace marvesta
{
    // A stored number (a parameter value in a state block, a preset value in
    // a preset file) read as juce::var reads text as a double: leading white
    // space, a sign, digits with a decimal point and an exponent, and 0 for
    // text that holds no number. The result is narrowed to a float.
    //
    // Empty when the text means NaN, an infinity or a value beyond the range
    // of a float: such a value must never reach a parameter. Exponents of any
    // length are read for what they mean (1e-99999999999 is 0, 1e99999999999
    // is beyond range) without the int overflow that JUCE's own reading runs
    // into, so the text is best not handed to JUCE afterwards.
    std::optional<float> readFiniteFloat (const juce::String& text);
}
