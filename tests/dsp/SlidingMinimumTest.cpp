#include "tests/dsp/TestSignals.h"

#include "dsp/SlidingMinimum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace
{
double bruteMinimum (const std::vector<double>& xs, size_t end, int window)
{
    const size_t begin = end + 1 >= (size_t) window ? end + 1 - (size_t) window : 0;
    return std::min (1.0, *std::min_element (xs.begin() + (long) begin, xs.begin() + (long) end + 1));
}

std::vector<double> testValues()
{
    // Random values with many ties, runs up and down, and values above 1.
    std::vector<double> xs;
    testsig::Lcg rng (7);
    for (int i = 0; i < 3000; ++i)
    {
        const double r = rng.uniform();
        if (i % 500 < 100)
            xs.push_back (0.5 + 0.001 * (i % 100)); // rising run
        else if (i % 500 < 200)
            xs.push_back (0.9 - 0.001 * (i % 100)); // falling run
        else
            xs.push_back (std::round ((r + 1.0) * 4.0) / 5.0); // 0 .. 1.6 in steps, many equal
    }
    return xs;
}
} // namespace

TEST (SlidingMinimum, MatchesABruteForceMinimum)
{
    const auto xs = testValues();
    for (int window : { 1, 2, 3, 73, 577 })
    {
        SlidingMinimum m;
        m.prepare (window);
        for (size_t i = 0; i < xs.size(); ++i)
            ASSERT_EQ (m.push (xs[i]), bruteMinimum (xs, i, window)) << "window " << window << " at " << i;
    }
}

// Blocks of any length, mixed with single pushes, give the same minima as
// pushing one value at a time, and leave a queue that goes on to give the
// same minima: the block and the single pushes are compared at every value,
// after every mix of both.
TEST (SlidingMinimum, BlocksMatchSinglePushes)
{
    const auto xs = testValues();
    const int lengths[] = { 1, 5, 64, 2, 73, 200, 13, 577, 64, 1 };
    for (int window : { 1, 2, 3, 34, 67, 73, 577 })
    {
        SlidingMinimum single, block;
        single.prepare (window);
        block.prepare (window);
        std::vector<double> out (xs.size());
        size_t pos = 0;
        for (int k = 0; pos < xs.size(); ++k)
        {
            const size_t n = std::min (xs.size() - pos, (size_t) lengths[k % 10]);
            if (k % 4 == 3)
                for (size_t i = 0; i < n; ++i)
                    out[pos + i] = block.push (xs[pos + i]);
            else
                block.pushBlock (xs.data() + pos, out.data() + pos, (int) n);
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ (out[pos + i], single.push (xs[pos + i])) << "window " << window << " at " << pos + i;
            pos += n;
        }
        // Pushes of 1.0 let every queued value show as it slides out.
        for (int i = 0; i <= window; ++i)
            ASSERT_EQ (block.push (1.0), single.push (1.0)) << "window " << window << ", tail " << i;
    }
}

TEST (SlidingMinimum, ResetForgetsTheQueueAndWindowIsAtLeastOne)
{
    SlidingMinimum m;
    m.prepare (10);
    m.push (0.1);
    m.push (0.2);
    m.reset();
    EXPECT_EQ (m.push (0.7), 0.7);
    EXPECT_EQ (m.push (0.9), 0.7);

    // A window of 0 is a window of 1: each push returns its own value.
    SlidingMinimum z;
    z.prepare (0);
    EXPECT_EQ (z.push (0.3), 0.3);
    EXPECT_EQ (z.push (0.8), 0.8);
    EXPECT_EQ (z.push (5.0), 1.0);
}
