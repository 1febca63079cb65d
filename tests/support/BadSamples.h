#pragma once

// Samples that are not numbers, or infinite, where a host might deliver them:
// the cases that the audio path's tests put into a song, from the limiter
// chain up to the bundle. The audio path counts such a sample as silence, so
// every case has a clean twin: the same song with 0 in those places.
// Plain C++, so that the DSP tests (without JUCE) share the table.

#include <algorithm>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace badsamples
{
struct Case
{
    const char* name; // an identifier, for the names of parameterised tests
    float value;
    int block;  // the block of the test's block size in which they start
    int offset; // samples into that block
    int length; // samples; 0: the whole block
    bool left, right;

    int begin (int blockSize) const { return block * blockSize + offset; }
    int end (int blockSize) const { return begin (blockSize) + (length > 0 ? length : blockSize); }

    // Writes `sample` over the case's places in both channels of n frames:
    // the case's own value gives the bad input, 0 its clean twin.
    void write (float sample, float* l, float* r, int n, int blockSize) const
    {
        for (int i = std::max (0, begin (blockSize)); i < std::min (n, end (blockSize)); ++i)
        {
            if (left)
                l[i] = sample;
            if (right)
                r[i] = sample;
        }
    }
    void spoil (float* l, float* r, int n, int blockSize) const { write (value, l, r, n, blockSize); }
    void clean (float* l, float* r, int n, int blockSize) const { write (0.0f, l, r, n, blockSize); }
};

inline const std::vector<Case>& cases()
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    static const std::vector<Case> table = {
        { "OneNaN", nan, 30, 37, 1, true, false },
        { "NaNRun", nan, 20, 400, 300, true, true }, // across a block boundary
        { "PlusInfinity", inf, 25, 3, 1, true, true },
        { "MinusInfinity", -inf, 25, 3, 3, true, true },
        { "WholeBlockOfNaN", nan, 12, 0, 0, true, true },
        { "NaNInTheRightChannelOnly", nan, 16, 100, 200, false, true },
        { "NaNInTheFirstBlock", nan, 0, 0, 16, true, true },
    };
    return table;
}

inline void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

// For INSTANTIATE_TEST_SUITE_P: the case's own name.
struct CaseName
{
    template <class ParamInfo>
    std::string operator() (const ParamInfo& info) const
    {
        return info.param.name;
    }
};
} // namespace badsamples
