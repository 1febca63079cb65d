#pragma once

// Samples that are not playable (not numbers, infinite, or of magnitude 2^20
// and more), where a host might deliver them: the cases that the audio path's
// tests put into a song, from the limiter chain up to the bundle. The audio
// path counts such a sample as silence, so every case has a clean twin: the
// same song with 0 in those places. Beside them, the loudest playable
// samples, which have no twin but must still be limited.
// Plain C++, so that the DSP tests (without JUCE) share the tables.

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
    bool alternating = false; // the sign flips from one sample to the next; else constant (DC)

    int begin (int blockSize) const { return block * blockSize + offset; }
    int end (int blockSize) const { return begin (blockSize) + (length > 0 ? length : blockSize); }

    // Writes `sample` over the case's places in both channels of n frames:
    // the case's own value gives the bad input, 0 its clean twin.
    void write (float sample, float* l, float* r, int n, int blockSize) const
    {
        for (int i = std::max (0, begin (blockSize)); i < std::min (n, end (blockSize)); ++i)
        {
            const float x = alternating && (i - begin (blockSize)) % 2 != 0 ? -sample : sample;
            if (left)
                l[i] = x;
            if (right)
                r[i] = x;
        }
    }
    void spoil (float* l, float* r, int n, int blockSize) const { write (value, l, r, n, blockSize); }
    void clean (float* l, float* r, int n, int blockSize) const { write (0.0f, l, r, n, blockSize); }
};

inline const std::vector<Case>& cases()
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float largest = std::numeric_limits<float>::max();
    static const std::vector<Case> table = {
        { "OneNaN", nan, 30, 37, 1, true, false },
        { "NaNRun", nan, 20, 400, 300, true, true }, // across a block boundary
        { "PlusInfinity", inf, 25, 3, 1, true, true },
        { "MinusInfinity", -inf, 25, 3, 3, true, true },
        { "WholeBlockOfNaN", nan, 12, 0, 0, true, true },
        { "NaNInTheRightChannelOnly", nan, 16, 100, 200, false, true },
        { "NaNInTheFirstBlock", nan, 0, 0, 16, true, true },
        // Finite, and far beyond anything playable: what an unstable filter
        // passes through on its way to infinity. Each value alternating and
        // as DC, each pattern on one channel and on both.
        { "AlternatingBurstOf1e9", 1.0e9f, 30, 100, 10, true, true, true },
        { "DcOfMinus1e9OnTheLeft", -1.0e9f, 20, 400, 300, true, false },
        { "AlternatingBurstOf1e12OnTheRight", 1.0e12f, 25, 3, 10, false, true, true },
        { "BlockOfDcAt1e12", 1.0e12f, 12, 0, 0, true, true },
        { "AlternatingBurstOf1e30", 1.0e30f, 30, 37, 10, true, true, true },
        { "DcOfMinus1e30OnTheRight", -1.0e30f, 16, 100, 200, false, true },
        { "AlternatingRunOfFltMaxOnTheLeft", largest, 20, 400, 2000, true, false, true },
        { "DcOfMinusFltMax", -largest, 25, 3, 10, true, true },
        { "DcAtTheFirstUnplayable", 1048576.0f, 20, 400, 300, true, true }, // 2^20
    };
    return table;
}

// The loudest playable samples (just under 2^20, +120 dBFS): they play, so
// they have no clean twin, but the output stays finite and under CEILING.
inline const std::vector<Case>& loudestPlayable()
{
    constexpr float loudest = 1048575.94f; // the float just under 2^20
    static const std::vector<Case> table = {
        { "AlternatingBurstJustUnder2e20", loudest, 30, 100, 10, true, true, true },
        { "DcJustUnder2e20OnTheLeft", -loudest, 20, 400, 300, true, false },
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
