/*
 * Tests for TruePeakDetector. They check the sinc and Bessel helpers at known points, the 81-tap
 * table that design() fills in, and how the detector responds to impulses, constants and a
 * quarter-rate sine. A detector from makeDetector has already run design(), which process() needs.
 * processBlock, fed blocks of uneven length, must match ref::TruePeak run one sample at a time.
 */
#include "tests/dsp/DspPathTest.h"
#include "tests/dsp/ReferenceDsp.h"
#include "tests/dsp/TestSignals.h"

#include "dsp/TruePeakDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
TruePeakDetector makeDetector()
{
    TruePeakDetector d;
    d.design();
    return d;
}

// Peaks of the four phases of a constant input, once the ring is full.
double phaseSum (const TruePeakDetector& d, int phase)
{
    double sum = 0.0;
    // Phase p uses taps p, p+4, ... up to 80, so phase 0 has 21 taps and each other phase has 20.
    // With a constant input, the phase's output is that sum times the input.
    for (int i = phase; i < TruePeakDetector::numTaps; i += 4)
        sum += d.taps[(size_t) i];
    return sum;
}
} // namespace

TEST (TruePeakDetectorMath, SincAndBesselAtKnownPoints)
{
    EXPECT_EQ (normalizedSinc (0.0), 1.0);
    EXPECT_NEAR (normalizedSinc (0.5), 2.0 / testsig::pi, 1e-15);
    EXPECT_NEAR (normalizedSinc (-0.25), std::sin (testsig::pi / 4) / (testsig::pi / 4), 1e-15);
    // The sinc has zeros at nonzero integers, so only rounding can leave anything there.
    EXPECT_LT (std::fabs (normalizedSinc (3.0)), 1e-16);

    EXPECT_EQ (besselI0 (0.0), 1.0);
    EXPECT_NEAR (besselI0 (1.0), 1.2660658777520082, 1e-15);
    EXPECT_NEAR (besselI0 (5.0), 27.239871823604442, 1e-12);
}

TEST (TruePeakDetectorDesign, TapsMatchTheTable)
{
    const auto d = makeDetector();
    struct Case { int index; double value; };
    const Case cases[] = { { 40, 1.0006366 }, { 39, 0.8996326 }, { 38, 0.6334761 },
                           { 37, 0.2965428 }, { 1, -0.0011306 } };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (d.taps[(size_t) c.index], c.value, 5e-8) << "tap " << c.index;
        // The taps mirror about tap 40, so phases 1 and 3 get equal sums: an index of 1 mod 4 maps
        // to 80 - i, which is 3 mod 4.
        EXPECT_NEAR (d.taps[(size_t) c.index], d.taps[(size_t) (80 - c.index)], 1e-15) << "mirror of tap " << c.index;
    }

    for (int i = 0; i <= 80; i += 4)
    {
        if (i != 40)
        {
            // Every fourth tap is a sinc zero, except the centre tap. Phase 0 therefore weighs the
            // original samples mostly through the centre tap.
            EXPECT_LT (std::fabs (d.taps[(size_t) i]), 1e-16) << "sinc zero at tap " << i;
        }
    }

    double sum = 0.0;
    for (double t : d.taps)
        sum += t;
    // The taps sum to 4, so the four phases together average a DC gain of one.
    EXPECT_NEAR (sum, 4.0, 1e-14);

    // Before normalisation tap[40] is exactly 0.25, so its scaled value tells the raw sum.
    EXPECT_NEAR (1.0 / d.taps[40], 0.99936384, 5e-9);

    // Phase 0 has the largest sum, and that is the value a constant input of 1 settles to.
    EXPECT_NEAR (phaseSum (d, 0), 1.0006366, 5e-8);
    EXPECT_NEAR (phaseSum (d, 1), 0.9998810, 5e-8);
    EXPECT_NEAR (phaseSum (d, 2), 0.9996015, 5e-8);
    EXPECT_NEAR (phaseSum (d, 3), 0.9998810, 5e-8);
}

TEST (TruePeakDetectorDesign, ResetClearsHistoryButKeepsTaps)
{
    auto d = makeDetector();
    const auto taps = d.taps;
    for (int i = 0; i < 30; ++i)
        d.process (0.5, -0.25);
    d.reset();
    // reset() keeps the taps. After it, zero input gives exactly 0, so no old history can leak
    // into the output.
    EXPECT_EQ (d.taps, taps);
    EXPECT_EQ (d.writeIndex, 0);
    EXPECT_EQ (d.process (0.0, 0.0), 0.0);
}

// An impulse on either channel: tiny while it is the newest sample, the centre
// tap exactly ten frames later.
class TruePeakImpulse : public ::testing::TestWithParam<int>
{
};

TEST_P (TruePeakImpulse, PeakArrivesTenFramesLater)
{
    auto d = makeDetector();
    // Forty silent frames come first, so the impulse meets a ring that is fully zero.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ (d.process (0.0, 0.0), 0.0);

    const bool onRight = GetParam() == 1;
    std::vector<double> peaks;
    for (int i = 0; i < 25; ++i)
    {
        const double x = i == 0 ? 1.0 : 0.0;
        peaks.push_back (onRight ? d.process (0.0, x) : d.process (x, 0.0));
    }

    // While the impulse is the newest sample, phase 0 multiplies it by tap 0, which is zero. The
    // output comes from phases 1 to 3.
    EXPECT_NEAR (peaks[0], 0.0021, 5e-6) << "the largest of taps 1 to 3";
    EXPECT_GT (peaks[0], 0.0);
    // After ten more frames the impulse has moved 10 × 4 = 40 tap positions and lines up with the
    // centre tap.
    EXPECT_NEAR (peaks[10], 1.0006366, 5e-8);
    for (int i = 0; i < 25; ++i)
        EXPECT_LE (peaks[(size_t) i], peaks[10]) << "frame " << i;
    EXPECT_EQ (peaks[21], 0.0) << "the impulse has left the 21-sample ring";
}

INSTANTIATE_TEST_SUITE_P (BothChannels, TruePeakImpulse, ::testing::Values (0, 1));

TEST (TruePeakDetector, ConstantInputReadsTheLargestPhaseGain)
{
    auto d = makeDetector();
    std::vector<double> peaks;
    for (int i = 0; i < 40; ++i)
        peaks.push_back (d.process (1.0, 0.0));
    // Only the newest sample is nonzero on frame 0, so the first output equals the impulse case.
    EXPECT_NEAR (peaks[0], 0.0021, 5e-6) << "grows in while the ring fills";
    // By frame 20 the ring holds 21 ones, so every phase reads its full tap sum.
    for (int i = 20; i < 40; ++i)
        EXPECT_NEAR (peaks[(size_t) i], 1.0006366, 5e-8);

    auto neg = makeDetector();
    double last = 0.0;
    for (int i = 0; i < 40; ++i)
        last = neg.process (0.0, -1.0);
    EXPECT_NEAR (last, 1.0006366, 5e-8) << "magnitudes, and the right channel counts too";
}

TEST (TruePeakDetector, QuarterRateSineShowsTheHiddenPeak)
{
    // Every other frame has a crest half-way between two of its samples.
    auto d = makeDetector();
    for (int i = 0; i < 200; ++i)
    {
        const double x = std::sin (testsig::pi / 2 * i + testsig::pi / 4); // samples at +-0.7071
        const double peak = d.process (x, x);
        if (i >= 21)
        {
            // The samples are only ±0.7071, but the interpolated crest of about 1 shows on even
            // frames. The small excess over 1 comes from the tap gains.
            EXPECT_NEAR (peak, i % 2 == 0 ? 1.0017 : 0.7076, 5e-4) << "frame " << i;
        }
    }
}

class TruePeakDetectorOnEachPath : public OnEachDspPath
{
};
MARVESTA_ON_EACH_DSP_PATH (TruePeakDetectorOnEachPath);

// The fixture supplies a parameter, and the test runs once for each value.
TEST_P (TruePeakDetectorOnEachPath, BlockPathMatchesSampleBySample)
{
    auto block = makeDetector();
    ref::TruePeak slow;
    // A noise amplitude of 1.5 pushes the peaks above 1; the relative tolerance below covers that
    // case.
    const auto l = testsig::noise (1.5, 3000, 1);
    const auto r = testsig::musicLike (1.0, 48000, 3000, 2);
    std::vector<double> dl (l.begin(), l.end()), dr (r.begin(), r.end()), peaks (l.size());

    // Uneven block lengths, so that blocks start anywhere in the ring.
    const int lengths[] = { 1, 7, 20, 21, 22, 64, 127, 300, 1 };
    size_t pos = 0;
    for (int k = 0; pos < dl.size(); ++k)
    {
        // Lengths of 20, 21 and 22 fall around the 21-sample ring length, and the lengths do not
        // line up with the ring, so blocks wrap the ring at many different offsets.
        const int n = std::min<int> (lengths[k % 9], (int) (dl.size() - pos));
        block.processBlock (dl.data() + pos, dr.data() + pos, n, peaks.data() + pos);
        pos += (size_t) n;
    }
    for (size_t i = 0; i < dl.size(); ++i)
    {
        const double expected = slow.process (dl[i], dr[i]);
        ASSERT_NEAR (peaks[i], expected, 1e-12 * std::max (expected, 1.0)) << "frame " << i;
    }
}
