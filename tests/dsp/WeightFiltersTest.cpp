/*
 * Tests for the WEIGHT filters and for processWeight in LimiterChain. designBandPass (80 to 400
 * Hz, four sections) and designHighPass (10 Hz) are checked against coefficient tables and a
 * computed frequency response, and weightHarmonics against tabled values. processWeight is then
 * held to ref::Limiter::weightSample, and its handling of DC and of the channels' separate state
 * is checked.
 */
#include "tests/dsp/ReferenceDsp.h"
#include "tests/dsp/TestSignals.h"

#include "dsp/LimiterChain.h"
#include "dsp/WeightFilters.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
double cascadeResponseDb (const std::array<Biquad, 4>& sections, double frequency, double sampleRate)
{
    // z1 is z^-1 on the unit circle at the given frequency. At a quarter of the sample rate it
    // equals -j.
    const std::complex<double> z1 = std::polar (1.0, -2.0 * testsig::pi * frequency / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    std::complex<double> h (1.0, 0.0);
    for (const auto& q : sections)
        h *= (q.b0 + q.b1 * z1 + q.b2 * z2) / (1.0 + q.a1 * z1 + q.a2 * z2);
    return 20.0 * std::log10 (std::abs (h));
}
} // namespace

TEST (WeightBandPass, CoefficientsMatchTheTable)
{
    struct Case { double sampleRate; double gain; double a[4][2]; };
    const Case cases[] = {
        { 44100.0, 2.5460845e-07, { { -1.9686074241, 0.9716276846 }, { -1.9389894436, 0.9406592955 },
                                    { -1.9769322125, 0.9771746236 }, { -1.9937776378, 0.9939149120 } } },
        { 48000.0, 1.8227112e-07, { { -1.9713488766, 0.9739013111 }, { -1.9439360044, 0.9453488996 },
                                    { -1.9788050678, 0.9790098802 }, { -1.9942921134, 0.9944080157 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        const auto s = designBandPass (80.0, 400.0, c.sampleRate);
        EXPECT_NEAR (s[0].b0, c.gain, c.gain * 2e-7);
        EXPECT_EQ (s[0].b1, 0.0);
        // Section 0 holds the overall gain in b0. Since b1 = 0 and b2 = -b0, each section has
        // zeros at DC and at Nyquist.
        EXPECT_EQ (s[0].b2, -s[0].b0);
        for (int m = 0; m < 4; ++m)
        {
            EXPECT_NEAR (s[(size_t) m].a1, c.a[m][0], 6e-11) << "section " << m;
            EXPECT_NEAR (s[(size_t) m].a2, c.a[m][1], 6e-11) << "section " << m;
            EXPECT_EQ (s[(size_t) m].s1, 0.0);
            // Newly designed sections start with zero state, so two designs filter identically
            // from the first sample.
            EXPECT_EQ (s[(size_t) m].s2, 0.0);
            if (m > 0)
            {
                EXPECT_EQ (s[(size_t) m].b0, 1.0);
                EXPECT_EQ (s[(size_t) m].b1, 0.0);
                EXPECT_EQ (s[(size_t) m].b2, -1.0);
            }
        }
    }
}

TEST (WeightBandPass, ResponseIsTheSameAtEverySampleRate)
{
    struct Point { double frequency; double db; double tolerance; };
    // 178.8854 Hz is sqrt(80 × 400), the geometric centre, where the gain is 0 dB. Points one
    // octave outside the edges (40, 800) and two octaves outside (20, 1600) have matching
    // attenuation, so the shape is symmetric on a log-frequency axis.
    const Point points[] = { { 80.0, -3.01, 0.01 },  { 400.0, -3.01, 0.01 }, { 178.8854, 0.0, 0.001 },
                             { 40.0, -30.0, 0.5 },   { 800.0, -30.0, 0.5 },  { 20.0, -55.5, 0.5 },
                             { 1600.0, -55.5, 0.5 } };
    // 96 kHz has no coefficient row, so only the response check covers it.
    for (double sr : { 44100.0, 48000.0, 96000.0 })
    {
        const auto s = designBandPass (80.0, 400.0, sr);
        for (const auto& p : points)
            EXPECT_NEAR (cascadeResponseDb (s, p.frequency, sr), p.db, p.tolerance) << sr << " Hz rate, " << p.frequency << " Hz";
    }
}

TEST (WeightHighPass, CoefficientsMatchTheTable)
{
    struct Case { double sampleRate; double b0; double a1; };
    for (const Case& c : { Case { 44100.0, 0.9992881277, -0.9985762554 }, Case { 48000.0, 0.9993459295, -0.9986918591 } })
    {
        const auto q = designHighPass (10.0, c.sampleRate);
        // Both rows satisfy a1 = 1 - 2 × b0. At Nyquist, where z^-1 = -1, the gain is 2b0 / (1 -
        // a1) = 1.
        EXPECT_NEAR (q.b0, c.b0, 6e-11);
        EXPECT_EQ (q.b1, -q.b0);
        EXPECT_EQ (q.b2, 0.0);
        EXPECT_NEAR (q.a1, c.a1, 6e-11);
        EXPECT_EQ (q.a2, 0.0);
        EXPECT_EQ (q.s1, 0.0);
        EXPECT_EQ (q.s2, 0.0);
    }
}

TEST (WeightHarmonics, MatchTheTableOfH)
{
    struct Case { double y; double weight50; double weight100; };
    const Case cases[] = { { 0.01, 1.52963e-06, 1.79883e-05 }, { 0.1, -0.00445605, -0.0074192 },
                           { 0.25, -0.0446551, -0.0799796 },   { 0.5, -0.148035, -0.258748 },
                           { -0.25, 0.0539858, 0.117302 },     { -0.5, 0.185358, 0.408038 } };
    for (const auto& c : cases)
    {
        // Positive and negative y of equal size give values of opposite sign and different
        // magnitude, for example -0.0446551 against 0.0539858 at ±0.25. The curve is therefore not
        // odd. Tolerances are relative, at 5e-5 of each value.
        EXPECT_NEAR (weightHarmonics (c.y, 0.25), c.weight50, std::fabs (c.weight50) * 5e-5) << "y " << c.y;
        EXPECT_NEAR (weightHarmonics (c.y, 0.5), c.weight100, std::fabs (c.weight100) * 5e-5) << "y " << c.y;
    }
}

// The chain's WEIGHT against the literal model, which runs the band at every
// amount and the high-pass only above 0: a chain that ran at WEIGHT 0 must
// then add the same harmonics as the model, on both channels.
TEST (ProcessWeight, WeightZeroPassesTheSampleButKeepsTheBandRunning)
{
    for (const double sr : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (sr);
        LimiterChain chain;
        chain.prepare (sr);
        ref::Limiter slow;
        slow.prepare (sr);
        const auto tone = testsig::sine (150.0, 0.6, sr, 48000);
        const auto other = testsig::musicLike (0.8, sr, 48000, 51);

        slow.weightAmount = 0.0;
        // During the first 24000 samples the amount is 0, so the chain must return each input
        // exactly while still updating its band state the way the model does.
        for (size_t i = 0; i < 24000; ++i)
        {
            ASSERT_EQ (chain.processWeight (0, tone[i], 0.0), (double) tone[i]);
            ASSERT_EQ (chain.processWeight (1, other[i], 0.0), (double) other[i]);
            slow.weightSample (0, tone[i]);
            slow.weightSample (1, other[i]);
        }

        // The band state is the model's, so WEIGHT comes in settled.
        slow.weightAmount = 0.25;
        double largest = 0.0;
        for (size_t i = 24000; i < tone.size(); ++i)
        {
            const double left = chain.processWeight (0, tone[i], 0.25);
            const double right = chain.processWeight (1, other[i], 0.25);
            const double slowLeft = slow.weightSample (0, tone[i]);
            const double slowRight = slow.weightSample (1, other[i]);
            // The 1e-3 floor keeps the relative tolerance from shrinking toward zero near zero
            // crossings of the output.
            ASSERT_NEAR (left, slowLeft, 1e-6 * std::max (std::fabs (slowLeft), 1e-3)) << i;
            ASSERT_NEAR (right, slowRight, 1e-6 * std::max (std::fabs (slowRight), 1e-3)) << i;
            largest = std::max (largest, std::fabs (left - tone[i]));
        }
        // This shows the second half is not a pass-through; a pass-through would make the match to
        // the model trivial.
        EXPECT_GT (largest, 1e-3) << "WEIGHT added harmonics";
    }
}

TEST (ProcessWeight, DcMakesNoHarmonicsAndAToneGetsNoDc)
{
    LimiterChain chain;
    chain.prepare (48000.0);

    // DC: once the band has settled the band is zero and nothing is added.
    double last = 0.0;
    // Two seconds at 48 kHz is long enough for the band, whose zero at DC rejects a constant, to
    // decay to nothing.
    for (int i = 0; i < 96000; ++i)
        last = chain.processWeight (0, 0.5, 0.5);
    EXPECT_NEAR (last, 0.5, 1e-7);

    // A loud tone inside the band: the square term's DC is removed by the high-pass.
    chain.resetWeightFilters();
    const double sr = 48000.0;
    const auto tone = testsig::sine (200.0, 0.8, sr, 10 * 48000);
    double sumAdded = 0.0, sumSquares = 0.0;
    const int window = 48000; // 200 whole periods
    for (size_t i = 0; i < tone.size(); ++i)
    {
        const double added = chain.processWeight (1, tone[i], 0.5) - tone[i];
        // The window covers the last second, which holds whole periods of the 200 Hz tone. Any
        // mean left in the added signal over it is therefore true DC.
        if (i >= tone.size() - window)
        {
            sumAdded += added;
            sumSquares += added * added;
        }
    }
    const double rms = std::sqrt (sumSquares / window);
    EXPECT_GT (rms, 0.01) << "harmonics are there";
    EXPECT_LT (std::fabs (sumAdded / window), rms * 1e-3) << "and have settled to zero mean";
}

TEST (ProcessWeight, ChannelsAreIndependent)
{
    LimiterChain chain;
    chain.prepare (44100.0);
    const auto tone = testsig::sine (120.0, 0.9, 44100.0, 20000);
    double maxAddedLeft = 0.0;
    for (float x : tone)
    {
        maxAddedLeft = std::max (maxAddedLeft, std::fabs (chain.processWeight (0, x, 0.5) - x));
        // The right channel gets silence at every step; if it shared state with the left, the left
        // tone's band output would leak into it.
        ASSERT_EQ (chain.processWeight (1, 0.0, 0.5), 0.0);
    }
    EXPECT_GT (maxAddedLeft, 0.01);
}
