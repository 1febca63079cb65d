/*
 * Checks the fast exp, log and tanh against the C library and pins the values the limiter needs
 * exactly. worstRelativeError sweeps evenly or geometrically spaced points and keeps the largest
 * relative error. Each range then gets its own limit, and tanh near zero is checked by absolute
 * error instead.
 */
#include "tests/dsp/TestSignals.h"

#include "dsp/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Largest relative error against the C library over `count` points spread
// logarithmically or linearly across [from, to].
template <typename Fast, typename Exact>
double worstRelativeError (Fast fast, Exact exact, double from, double to, bool logarithmic)
{
    double worst = 0.0;
    // The loop runs while i <= count, so 200001 points are checked, and both ends of the range are
    // included.
    const int count = 200000;
    for (int i = 0; i <= count; ++i)
    {
        const double f = (double) i / count;
        // The geometric spacing needs from and to to be nonzero and of the same sign. For example,
        // from 1e-12 to 1 at f = 0.5 gives 1e-6.
        const double x = logarithmic ? from * std::pow (to / from, f) : from + (to - from) * f;
        const double expected = exact (x);
        // Relative error has no meaning where the exact value is 0, such as log(1) or tanh(0), so
        // those points are skipped.
        if (expected == 0.0)
            continue;
        worst = std::max (worst, std::fabs (fast (x) - expected) / std::fabs (expected));
    }
    return worst;
}
} // namespace

TEST (FastMath, ExpLogAndTanhAreAccurateToAFewUlps)
{
    auto fexp = [] (double x) { return fastmath::exp (x); };
    auto flog = [] (double x) { return fastmath::log (x); };
    auto ftanh = [] (double x) { return fastmath::tanh (x); };
    auto sexp = [] (double x) { return std::exp (x); };
    auto slog = [] (double x) { return std::log (x); };
    auto stanh = [] (double x) { return std::tanh (x); };

    // Each worst value is computed when the array is built, before any check runs.
    struct Range { const char* what; double worst; double limit; };
    const Range ranges[] = {
        { "exp on [-700, 700]", worstRelativeError (fexp, sexp, -700.0, 700.0, false), 5e-16 },
        { "exp on [-28, 0] (gains down to -240 dB)", worstRelativeError (fexp, sexp, -28.0, 0.0, false), 5e-16 },
        { "log on [1e-300, 1e300]", worstRelativeError (flog, slog, 1e-300, 1e300, true), 5e-16 },
        { "log on [1e-12, 1] (the gain computer's range)", worstRelativeError (flog, slog, 1e-12, 1.0, true), 5e-16 },
        { "log just below 1", worstRelativeError (flog, slog, 1.0 - 1e-6, 1.0 - 1e-15, false), 5e-16 },
        { "tanh on [0.01, 40]", worstRelativeError (ftanh, stanh, 0.01, 40.0, true), 1e-14 },
    };
    for (const auto& r : ranges)
        EXPECT_LT (r.worst, r.limit) << r.what;

    // Near zero the tanh is exact to an absolute few ulps of 1, which is what
    // the WEIGHT formula needs (it subtracts its input from it).
    double worstAbsolute = 0.0;
    // The points i × 1e-5 cover [-0.01, 0.01], which lies just below where the relative tanh range
    // starts.
    for (int i = -1000; i <= 1000; ++i)
    {
        const double x = i * 1e-5;
        worstAbsolute = std::max (worstAbsolute, std::fabs (fastmath::tanh (x) - std::tanh (x)));
    }
    EXPECT_LT (worstAbsolute, 5e-16);
}

TEST (FastMath, ExactAtTheValuesTheLimiterReliesOn)
{
    EXPECT_EQ (fastmath::exp (0.0), 1.0) << "0 dB is a gain of exactly 1";
    EXPECT_EQ (fastmath::log (1.0), 0.0) << "a gain of 1 is exactly 0 dB";
    EXPECT_EQ (fastmath::tanh (0.0), 0.0);
    EXPECT_EQ (fastmath::tanh (50.0), 1.0);
    EXPECT_EQ (fastmath::tanh (-50.0), -1.0);
    EXPECT_EQ (fastmath::tanh (-0.3), -fastmath::tanh (0.3));
    EXPECT_GT (fastmath::exp (-1e6), 0.0) << "clamped, never garbage";
    EXPECT_TRUE (std::isfinite (fastmath::exp (1e6)));

    // Run-time values: a compiler may fold the instruction differently for constants.
    volatile double nan = std::numeric_limits<double>::quiet_NaN(), quarter = 0.25, half = 0.5;
    EXPECT_EQ (fastmath::minOf (quarter, half), 0.25);
    EXPECT_EQ (fastmath::minOf (half, quarter), 0.25);
    // Traced as a < b ? a : b: NaN < 0.5 is false, so b = 0.5 is returned. Reversed, 0.5 < NaN is
    // false, so the NaN is returned.
    EXPECT_EQ (fastmath::minOf (nan, half), 0.5) << "like a < b ? a : b";
    EXPECT_TRUE (std::isnan (fastmath::minOf (half, nan)));
}
