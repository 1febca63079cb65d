#include "tests/dsp/DspPathTest.h"

#include "dsp/DspKernels.h"
#include "dsp/FastMath.h"
#include "dsp/WeightFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
class DspKernelsOnEachPath : public OnEachDspPath
{
protected:
    const DspKernels& kernels() const { return dspKernels (GetParam()); }
};
MARVESTA_ON_EACH_DSP_PATH (DspKernelsOnEachPath);

double relativeError (double actual, double expected)
{
    return std::fabs (actual - expected) / std::max (std::fabs (expected), 1e-300);
}

// Every length up to a few registers, so that each tail length is run too.
constexpr int longest = 19;
} // namespace

// The vector exp, log and tanh against the scalar ones (which are held to the
// C library elsewhere), over the limiter's ranges and every tail length.
TEST_P (DspKernelsOnEachPath, TranscendentalsMatchTheScalarOnes)
{
    const auto& k = kernels();
    ASSERT_EQ (k.path, GetParam());
    const double dbPerLog = 20.0 / std::log (10.0), logPerDb = 1.0 / dbPerLog;
    for (int n = 1; n <= longest; ++n)
    {
        SCOPED_TRACE (n);
        std::vector<double> db (n), gain (n), band (n);
        for (int i = 0; i < n; ++i)
        {
            db[i] = -60.0 + 61.0 * i / longest - 0.37 * n;
            gain[i] = std::pow (10.0, -12.0 + 12.5 * i / longest) * (1.0 + 0.01 * n);
            band[i] = (i % 2 ? -1.0 : 1.0) * (0.002 + 2.5 * i / longest) * (1.0 + 0.01 * n);
        }
        auto exps = db, logs = gain, harmonics = band;
        k.scaledExp (exps.data(), n, logPerDb);
        k.scaledLog (logs.data(), n, 1e-12, dbPerLog);
        k.weightHarmonics (harmonics.data(), n, 0.37);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_LE (relativeError (exps[i], fastmath::exp (db[i] * logPerDb)), 1e-14) << i;
            EXPECT_LE (relativeError (logs[i], dbPerLog * fastmath::log (gain[i])), 1e-14) << i;
            EXPECT_LE (relativeError (harmonics[i], weightHarmonics (band[i], 0.37)), 1e-12) << i;
        }
    }
}

// Unity gain must stay exact through dB and back, a peak under the ceiling
// needs no gain reduction, and a silent peak the floor's gain.
TEST_P (DspKernelsOnEachPath, UnityStaysExact)
{
    const auto& k = kernels();
    std::vector<double> zeros (7, 0.0), ones (7, 1.0), peaks { 0.5, 0.0, 2.0, 0.9, 1.8, 0.0, 0.25 };
    k.scaledExp (zeros.data(), 7, 0.115);
    k.scaledLog (ones.data(), 7, 1e-12, 8.7);
    k.neededGain (peaks.data(), 7, 0.9, 1e-12);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (zeros[i], 1.0);
        EXPECT_EQ (ones[i], 0.0);
    }
    const double expected[] = { 1.0, 1.0, 0.45, 1.0, 0.5, 1.0, 1.0 };
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ (peaks[i], expected[i]) << i;
}

// A band beyond +-1024 gets the harmonics of +-1024, in the kernels as in the
// scalar model, so that the square term cannot outgrow the limiter.
TEST_P (DspKernelsOnEachPath, HarmonicsOfABandBeyondTheBoundAreThoseOfTheBound)
{
    const std::vector<double> band = { 1024.0, 1025.0, 1.0e4, 1.7e7, 1.0e300, -1024.0, -3000.0, -1.7e7, -1.0e300 };
    auto harmonics = band;
    kernels().weightHarmonics (harmonics.data(), (int) harmonics.size(), 0.5);
    for (size_t i = 0; i < band.size(); ++i)
    {
        const double bound = band[i] > 0.0 ? weight::largestBand : -weight::largestBand;
        EXPECT_EQ (weightHarmonics (band[i], 0.5), weightHarmonics (bound, 0.5)) << band[i];
        EXPECT_LE (relativeError (harmonics[i], weightHarmonics (bound, 0.5)), 1e-12) << band[i];
    }
}
