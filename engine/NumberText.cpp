#include "engine/NumberText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace marvesta
{
std::optional<float> readFiniteFloat (const juce::String& text)
{
    // JUCE keeps 18 significant digits and hands the rest on as an exponent.
    constexpr int maxSignificantDigits = 18;

    auto p = text.getCharPointer().findEndOfWhitespace();
    std::string number;
    if (*p == '-')
    {
        number += '-';
        ++p;
    }
    else if (*p == '+')
    {
        ++p;
    }

    const auto is = [&p] (int offset, char lower) { return p[offset] == (juce::juce_wchar) lower
                                                           || p[offset] == (juce::juce_wchar) (lower - 'a' + 'A'); };
    if ((is (0, 'n') && is (1, 'a') && is (2, 'n')) || (is (0, 'i') && is (1, 'n') && is (2, 'f')))
        return {};

    int significantDigits = 0;
    long long exponent = 0;
    bool pointFound = false;
    for (;; ++p)
    {
        const auto c = *p;
        if (c >= '0' && c <= '9')
        {
            if (significantDigits >= maxSignificantDigits)
            {
                if (! pointFound)
                    ++exponent;
                continue;
            }
            if (! pointFound && significantDigits == 0 && c == '0')
                continue;
            number += static_cast<char> (c);
            ++significantDigits;
        }
        else if (c == '.' && ! pointFound)
        {
            number += '.';
            pointFound = true;
        }
        else
        {
            break;
        }
    }

    // No digits, or zeros only.
    if (significantDigits == 0)
        return 0.0f;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;

        // Saturates far beyond any exponent that still gives a number.
        long long written = 0;
        while (*p >= '0' && *p <= '9')
            written = std::min (written * 10 + (*p++ - '0'), 1000000000LL);
        exponent += negative ? -written : written;
    }

    if (exponent < DBL_MIN_10_EXP - 1)
        return 0.0f;
    if (exponent > DBL_MAX_10_EXP + 1)
        return {};

    // What is left is short and plain, the form JUCE itself hands to the C
    // library; its reading of it gives the same double as for the original.
    const juce::String plain (number + "e" + std::to_string (exponent));
    const double value = plain.getDoubleValue();
    if (! std::isfinite (value) || std::abs (value) > static_cast<double> (std::numeric_limits<float>::max()))
        return {};
    return static_cast<float> (value);
}
}
