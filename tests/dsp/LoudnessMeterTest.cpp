#include "tests/dsp/DspPathTest.h"
#include "tests/dsp/ReferenceDsp.h"
#include "tests/dsp/TestSignals.h"

#include "dsp/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
constexpr float minusInf = -std::numeric_limits<float>::infinity();

struct Signal
{
    std::vector<float> left, right;
    void append (const std::vector<float>& l, const std::vector<float>& r)
    {
        left.insert (left.end(), l.begin(), l.end());
        right.insert (right.end(), r.begin(), r.end());
    }
    void appendTone (double frequency, double dbfs, double seconds, double sr, bool bothChannels = true)
    {
        const auto tone = testsig::sine (frequency, testsig::dbToGain (dbfs), sr, (int) std::lround (seconds * sr));
        append (tone, bothChannels ? tone : std::vector<float> (tone.size(), 0.0f));
    }
};

void feed (LoudnessMeter& meter, const Signal& s, int chunk = 512, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, s.left.size());
    for (size_t p = from; p < to; p += (size_t) chunk)
    {
        const float* channels[] = { s.left.data() + p, s.right.data() + p };
        meter.process (channels, (int) std::min ((size_t) chunk, to - p));
    }
}

using Readouts = LoudnessMeter::Readouts;

// Every readout, in the order of the struct.
std::vector<float> all (const Readouts& r)
{
    return { r.momentaryLufs, r.shortTermLufs, r.integratedLufs, r.loudnessRange,
             r.maxMomentaryLufs, r.maxShortTermLufs, r.maxTruePeakDbtp };
}

// Momentary loudness as the meter computes it from one-sample blocks of the
// frames' plain energies (a meter prepared at a rate of 0 has no K-weighting
// and blocks of one sample): the mean of the newest `count` energies.
double loudnessOfFrames (const Signal& s, int count)
{
    std::vector<double> ring ((size_t) LoudnessMeter::ringSize, 0.0);
    for (size_t i = 0; i < s.left.size(); ++i)
        ring[i % ring.size()] = (double) s.left[i] * s.left[i] + (double) s.right[i] * s.right[i];
    return 10.0 * std::log10 (meanOfLastBlocks (ring, (int) (s.left.size() % ring.size()), count, 1)) - 0.691;
}

// The largest float in [0, 1] for which the loudness stays at or below (or,
// with above, the smallest one that reaches) the target, found over the
// floats' bit patterns, along which both the value and the loudness rise.
float bisect (const std::function<double (float)>& loudnessWith, double target, bool above)
{
    uint32_t lo = 0, hi = 0x3f800000; // 0 and 1.0f
    while (hi - lo > 1)
    {
        const uint32_t mid = lo + (hi - lo) / 2;
        float x;
        std::memcpy (&x, &mid, sizeof x);
        (loudnessWith (x) < target || (! above && loudnessWith (x) == target) ? lo : hi) = mid;
    }
    float x;
    const uint32_t bits = above ? hi : lo;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

// `count` frames whose mean energy is exactly the power of -70 LUFS: equal
// frames for the bulk, then a smaller and a tiny one that trim the sum to
// the last unit of its last place.
Signal framesAtExactlyMinus70 (int count)
{
    Signal s;
    s.left.assign ((size_t) count, 0.0f);
    s.right.assign ((size_t) count, 0.0f);
    const size_t medium = (size_t) count - 2, fine = (size_t) count - 1;
    auto with = [&s, count] (size_t from, size_t to, bool bothChannels)
    {
        return [&s, count, from, to, bothChannels] (float x)
        {
            for (size_t i = from; i < to; ++i)
            {
                s.left[i] = x;
                s.right[i] = bothChannels ? x : 0.0f;
            }
            return loudnessOfFrames (s, count);
        };
    };
    with (0, medium, true) (bisect (with (0, medium, true), -70.0, false));
    with (medium, fine, false) (bisect (with (medium, fine, false), -70.0, false));
    with (fine, (size_t) count, false) (bisect (with (fine, (size_t) count, false), -70.0, true));
    if (loudnessOfFrames (s, count) != -70.0)
        ADD_FAILURE() << "no frames give exactly -70 LUFS";
    return s;
}
} // namespace

class LoudnessMeterOnEachPath : public OnEachDspPath
{
};
MARVESTA_ON_EACH_DSP_PATH (LoudnessMeterOnEachPath);

// Noise through the meter against the literal K-weighting sections with the
// coefficients that ITU-R BS.1770 prints for 48 kHz (and their 44.1 kHz values).

TEST_P (LoudnessMeterOnEachPath, KWeightingMatchesTheTableCoefficients)
{
    struct Case { double sr; int block; std::array<double, 5> pre, rlb; };
    const Case cases[] = {
        { 48000.0, 480, { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 },
          { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 } },
        { 44100.0, 441, { 1.53084123005035, -2.65097999515473, 1.16907907992159, -1.66365511325602, 0.71259542807323 },
          { 1.0, -2.0, 1.0, -1.98916967362980, 0.98919903578704 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sr);
        Signal s;
        s.append (testsig::noise (0.5, 40 * c.block, 61), testsig::noise (0.3, 40 * c.block, 62));
        LoudnessMeter m;
        m.prepare (c.sr);
        feed (m, s, 333);
        EXPECT_NEAR (m.readouts().momentaryLufs, ref::momentaryLoudness (s.left, s.right, c.block, c.pre, c.rlb), 1e-5);
    }
}

// Blocks are sr x 10 ms long (at least one sample); the first momentary value
// comes with the 40th. A fresh meter is set up for 48 kHz.
TEST (LoudnessMeterSetup, BlockLengthAndTheFirstMomentaryValue)
{
    struct Case { double sr; int block; bool fresh; };
    for (const Case& c : { Case { 44100.0, 441, false }, Case { 48000.0, 480, false }, Case { 96000.0, 960, false },
                           Case { 48000.0, 480, true }, Case { 50.0, 1, false } })
    {
        SCOPED_TRACE (c.sr);
        LoudnessMeter m;
        if (! c.fresh)
            m.prepare (c.sr);
        EXPECT_EQ (m.readouts().integratedLufs, minusInf);
        Signal s;
        if (c.sr < 1000.0)
            s.append (testsig::noise (0.5, 40 * c.block, 63), testsig::noise (0.5, 40 * c.block, 64));
        else
            s.appendTone (997.0, -20.0, 40.0 * c.block / c.sr, c.sr);
        ASSERT_EQ (s.left.size(), (size_t) (40 * c.block));
        feed (m, s, 512, 0, s.left.size() - 1);
        EXPECT_EQ (m.readouts().momentaryLufs, minusInf) << "39 blocks and a bit";
        feed (m, s, 512, s.left.size() - 1);
        EXPECT_NE (m.readouts().momentaryLufs, minusInf) << "the 40th block is in";
        if (c.sr >= 1000.0)
        {
            EXPECT_NEAR (m.readouts().momentaryLufs, -20.0, 0.1);
        }
        EXPECT_EQ (m.readouts().shortTermLufs, minusInf);
        EXPECT_NEAR (m.getMeasuredSeconds(), 40.0 * c.block / c.sr, 1e-9);
    }
}

TEST (LoudnessMeter, SinesAt997HzReadTheirReferenceLevels)
{
    const double sr = 48000.0;
    struct Case { double dbfs; bool both; double lufs; };
    for (const Case& c : { Case { 0.0, false, -3.01 }, Case { -18.0, true, -18.0 } })
    {
        LoudnessMeter m;
        m.prepare (sr);
        Signal s;
        s.appendTone (997.0, c.dbfs, 4.0, sr, c.both);
        feed (m, s);
        EXPECT_NEAR (m.readouts().momentaryLufs, c.lufs, 0.01);
        EXPECT_NEAR (m.readouts().shortTermLufs, c.lufs, 0.01);
        EXPECT_NEAR (m.readouts().integratedLufs, c.lufs, 0.01);
    }
}

TEST (LoudnessMeter, SilenceHasNoReadouts)
{
    LoudnessMeter m;
    Signal s;
    s.append (std::vector<float> (240000, 0.0f), std::vector<float> (240000, 0.0f));
    feed (m, s);
    for (const float r : all (m.readouts()))
        EXPECT_EQ (r, minusInf);
    EXPECT_EQ (m.getMeasuredSeconds(), 5.0);
}

TEST (LoudnessMeter, SteadyToneIntegratesToItsMomentaryLoudness)
{
    LoudnessMeter m;
    Signal s;
    s.appendTone (440.0, -14.0, 10.0, 48000.0);
    feed (m, s);
    EXPECT_NEAR (m.readouts().integratedLufs, m.readouts().momentaryLufs, 1e-3);
    EXPECT_EQ (m.readouts().loudnessRange, 0.0f);
    EXPECT_NEAR (m.readouts().maxMomentaryLufs, m.readouts().momentaryLufs, 1e-3);
    EXPECT_NEAR (m.readouts().maxShortTermLufs, m.readouts().shortTermLufs, 1e-3);
}

// The absolute gate: a gating block counts for the integrated loudness only
// above -70 LUFS, a short-term value counts for the range from -70 LUFS on.
// One-sample blocks (no rate) let the frames give exactly -70 LUFS.
TEST (LoudnessMeterGates, ExactlyMinus70CountsOnlyForTheRange)
{
    struct Case { int blocks; int nudge; bool integrated, range; };
    const Case cases[] = {
        { 40, 0, false, false },  // a gating block at exactly -70 LUFS is gated out
        { 40, 1, true, false },   // just above it counts
        { 300, 0, true, true },   // a short-term value at exactly -70 LUFS counts for the range
        { 300, -1, true, false }, // just below it does not
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.blocks) + " blocks, nudge " + std::to_string (c.nudge));
        auto s = framesAtExactlyMinus70 (c.blocks);
        if (c.nudge > 0)
            s.left[0] = s.right[0] = std::nextafter (s.left[0], 1.0f);
        if (c.nudge < 0)
            s.left[(size_t) c.blocks - 2] = s.left[(size_t) c.blocks - 1] = 0.0f;
        const double lufs = loudnessOfFrames (s, c.blocks);
        EXPECT_TRUE (c.nudge == 0 ? lufs == -70.0 : (c.nudge > 0 ? lufs > -70.0 : lufs < -70.0)) << lufs;

        LoudnessMeter m;
        m.prepare (0.0);
        feed (m, s, 7);
        // 300 blocks have their gating blocks every 10 from the 40th on, some of them above -70.
        EXPECT_EQ (std::isfinite (m.readouts().integratedLufs), c.integrated);
        EXPECT_EQ (m.readouts().loudnessRange, c.range ? 0.0f : minusInf);
    }
}

TEST (LoudnessMeterGates, LoudnessAbovePlus10LandsInTheTopBin)
{
    LoudnessMeter m;
    Signal s;
    s.appendTone (997.0, 15.0, 1.0, 48000.0); // about +15 LUFS
    feed (m, s);
    EXPECT_GT (m.readouts().momentaryLufs, 10.0f);
    EXPECT_NEAR (m.readouts().integratedLufs, m.readouts().momentaryLufs, 1e-3) << "the power sums stay exact in the top bin";
}

TEST (LoudnessMeter, ResetRequestRestartsWhatAccumulates)
{
    const double sr = 48000.0;
    LoudnessMeter m, twin;
    Signal s;
    s.appendTone (997.0, -10.0, 4.0, sr);
    s.appendTone (997.0, -30.0, 4.0, sr);
    const size_t requestAt = (size_t) (4.0 * sr) + 240; // half-way into a block

    feed (m, s, 480, 0, requestAt);
    feed (twin, s, 480, 0, requestAt);
    ASSERT_NEAR (m.readouts().integratedLufs, -10.0, 0.05);
    ASSERT_GT (m.readouts().maxTruePeakDbtp, -10.5f);

    m.requestReset();
    const float* none[] = { nullptr, nullptr };
    m.process (none, 0);
    EXPECT_NEAR (m.readouts().integratedLufs, -10.0, 0.05) << "a zero-sample call leaves the request pending";

    // The half block ends: momentary and short-term carry on from the audio before the request.
    const size_t halfBlockEnds = requestAt + 240;
    feed (m, s, 100, requestAt, halfBlockEnds);
    feed (twin, s, 100, requestAt, halfBlockEnds);
    EXPECT_EQ (m.readouts().integratedLufs, minusInf) << "the request was taken";
    EXPECT_NEAR (m.readouts().momentaryLufs, twin.readouts().momentaryLufs, 0.05);
    EXPECT_NEAR (m.readouts().shortTermLufs, twin.readouts().shortTermLufs, 0.05);
    EXPECT_GT (m.readouts().momentaryLufs, -11.0f);

    // 39 more whole blocks: still no integrated value.
    const size_t fortiethBlockEnds = halfBlockEnds + 40 * 480;
    feed (m, s, 100, halfBlockEnds, fortiethBlockEnds - 1);
    feed (twin, s, 100, halfBlockEnds, fortiethBlockEnds - 1);
    EXPECT_EQ (m.readouts().integratedLufs, minusInf);
    EXPECT_EQ (m.readouts().loudnessRange, minusInf);
    EXPECT_EQ (m.readouts().maxMomentaryLufs, minusInf);
    EXPECT_EQ (m.readouts().maxShortTermLufs, minusInf);
    EXPECT_LT (m.readouts().maxTruePeakDbtp, -29.5f) << "the true peak restarted with the quiet part";
    EXPECT_NEAR (m.getMeasuredSeconds(), (double) (fortiethBlockEnds - 1 - requestAt) / sr, 1e-12);
    EXPECT_NEAR (m.readouts().momentaryLufs, twin.readouts().momentaryLufs, 0.05);
    EXPECT_NEAR (m.readouts().shortTermLufs, twin.readouts().shortTermLufs, 0.05);

    feed (m, s, 100, fortiethBlockEnds - 1, fortiethBlockEnds);
    EXPECT_NEAR (m.readouts().integratedLufs, -30.0, 0.05) << "back 40 whole blocks after the request";
    EXPECT_NEAR (m.readouts().maxMomentaryLufs, -30.0, 0.05);
}

// Calls without samples leave the meter as it was: what follows reads exactly
// as on a twin that never had them.
TEST (LoudnessMeter, ZeroSampleCallChangesNothing)
{
    LoudnessMeter m, twin;
    Signal s;
    s.appendTone (997.0, -20.0, 4.0, 48000.0);
    feed (m, s, 512, 0, 48000 + 240);
    feed (twin, s, 512, 0, 48000 + 240);
    const float* channels[] = { s.left.data(), s.right.data() };
    m.process (channels, 0);
    m.process (channels, -5);
    EXPECT_EQ (all (m.readouts()), all (twin.readouts()));

    feed (m, s, 333, 48000 + 240);
    feed (twin, s, 333, 48000 + 240);
    EXPECT_EQ (all (m.readouts()), all (twin.readouts()));
    EXPECT_EQ (m.getMeasuredSeconds(), twin.getMeasuredSeconds());
}

TEST (LoudnessMeter, PrepareRestartsEverything)
{
    LoudnessMeter m;
    Signal s;
    s.appendTone (997.0, -20.0, 4.0, 48000.0);
    feed (m, s);
    ASSERT_NE (m.readouts().shortTermLufs, minusInf);
    m.prepare (44100.0);
    for (const float r : all (m.readouts()))
        EXPECT_EQ (r, minusInf);
    EXPECT_EQ (m.getMeasuredSeconds(), 0.0);

    // The block ring starts empty again: 40 new blocks of 441 samples before a momentary value.
    Signal t;
    t.appendTone (997.0, -20.0, 0.4, 44100.0);
    feed (m, t, 441, 0, t.left.size() - 1);
    EXPECT_EQ (m.readouts().momentaryLufs, minusInf);
    feed (m, t, 441, t.left.size() - 1);
    EXPECT_NEAR (m.readouts().momentaryLufs, -20.0, 0.1);
}

// EBU Tech 3341 minimum requirements that need stereo input only.
TEST (LoudnessMeterEbu3341, StereoCasesWithinOneTenthLu)
{
    const double sr = 48000.0;
    struct Segment { double dbfs; double seconds; };
    struct Case { const char* name; std::vector<Segment> segments; double momentary, shortTerm, integrated; };
    const double none = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "case 1: -23 dBFS", { { -23.0, 20.0 } }, -23.0, -23.0, -23.0 },
        { "case 2: -33 dBFS", { { -33.0, 20.0 } }, -33.0, -33.0, -33.0 },
        { "steady -20 dBFS", { { -20.0, 20.0 } }, -20.0, -20.0, -20.0 },
        { "steady -26 dBFS", { { -26.0, 20.0 } }, -26.0, -26.0, -26.0 },
        { "case 3: relative gate", { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } }, none, none, -23.0 },
        { "case 4: absolute gate", { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } },
          none, none, -23.0 },
        { "case 5: relative gate", { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } }, none, none, -23.0 },
    };
    for (const auto& c : cases)
    {
        Signal s;
        for (const auto& seg : c.segments)
            s.appendTone (1000.0, seg.dbfs, seg.seconds, sr);
        LoudnessMeter m;
        m.prepare (sr);
        feed (m, s, 1024);
        EXPECT_NEAR (m.readouts().integratedLufs, c.integrated, 0.1) << c.name;
        if (! std::isnan (c.momentary))
        {
            EXPECT_NEAR (m.readouts().momentaryLufs, c.momentary, 0.1) << c.name;
            EXPECT_NEAR (m.readouts().shortTermLufs, c.shortTerm, 0.1) << c.name;
        }
    }
}

// EBU Tech 3342: loudness range of two alternating levels.
TEST (LoudnessMeterEbu3342, RangeOfTwoLevels)
{
    const double sr = 48000.0;
    struct Case { double first, second, range; };
    for (const Case& c : { Case { -20.0, -30.0, 10.0 }, Case { -20.0, -15.0, 5.0 }, Case { -40.0, -20.0, 20.0 } })
    {
        Signal s;
        s.appendTone (1000.0, c.first, 20.0, sr);
        s.appendTone (1000.0, c.second, 20.0, sr);
        LoudnessMeter m;
        feed (m, s, 1024);
        EXPECT_NEAR (m.readouts().loudnessRange, c.range, 1.0) << c.first << " / " << c.second;
    }
}

// Sines whose samples miss their crests: the true peak finds them (EBU Tech 3341
// true-peak cases, tolerance +0.2 / -0.4 dB), though the sample peak is lower.
TEST (LoudnessMeterTruePeak, FindsPeaksBetweenSamples)
{
    const double sr = 48000.0;
    struct Case { double frequency; double phaseDegrees; double samplePeakDb; };
    for (const Case& c : { Case { 12000.0, 45.0, -9.03 }, Case { 8000.0, 60.0, -7.27 }, Case { 6000.0, 67.5, -6.71 },
                           Case { 997.0, 0.0, -6.02 } })
    {
        auto tone = testsig::sine (c.frequency, 0.5, sr, 48000, c.phaseDegrees * testsig::pi / 180.0);
        for (int i = 0; i < 960; ++i) // fade in: a step from silence would ring in the interpolator
            tone[(size_t) i] *= (float) (0.5 - 0.5 * std::cos (testsig::pi * i / 960.0));
        double samplePeak = 0.0;
        for (float x : tone)
            samplePeak = std::max (samplePeak, (double) std::fabs (x));
        EXPECT_NEAR (testsig::gainToDb (samplePeak), c.samplePeakDb, 0.05) << c.frequency;

        Signal s;
        s.append (tone, std::vector<float> (tone.size(), 0.0f));
        LoudnessMeter m;
        feed (m, s);
        EXPECT_GE (m.readouts().maxTruePeakDbtp, -6.02 - 0.4) << c.frequency;
        EXPECT_LE (m.readouts().maxTruePeakDbtp, -6.02 + 0.2) << c.frequency;
    }
}

TEST_P (LoudnessMeterOnEachPath, TruePeakMatchesTheSampleBySampleFilter)
{
    const auto l = testsig::noise (1.0, 20000, 31);
    const auto r = testsig::musicLike (1.2, 48000.0, 20000, 32);
    LoudnessMeter m;
    ref::MeterTruePeak refL, refR;
    double peak = 0.0;
    const int chunks[] = { 1, 5, 11, 12, 13, 480, 1024 };
    size_t pos = 0;
    for (int k = 0; pos < l.size(); ++k)
    {
        const int n = (int) std::min (l.size() - pos, (size_t) chunks[k % 7]);
        const float* channels[] = { l.data() + pos, r.data() + pos };
        m.process (channels, n);
        for (int i = 0; i < n; ++i)
            peak = std::max ({ peak, refL.process (l[pos + (size_t) i]), refR.process (r[pos + (size_t) i]) });
        pos += (size_t) n;
        ASSERT_NEAR (m.readouts().maxTruePeakDbtp, (float) testsig::gainToDb (peak), 1e-6) << "after " << pos;
    }
}

// A reset restarts the maximum, not the signal: a tone that plays on through
// a reset must not read a higher true peak afterwards than it has.
TEST (LoudnessMeterTruePeak, ResetRequestKeepsTheSignalHistory)
{
    const double sr = 48000.0;
    auto tone = testsig::sine (997.0, 0.5, sr, 48000);
    for (int i = 0; i < 960; ++i)
        tone[(size_t) i] *= (float) (0.5 - 0.5 * std::cos (testsig::pi * i / 960.0));
    Signal s;
    s.append (tone, tone);

    LoudnessMeter m;
    m.prepare (sr);
    feed (m, s, 480, 0, 24000);
    const float before = m.readouts().maxTruePeakDbtp;
    for (size_t p = 24000; p < 48000; p += 4800)
    {
        m.requestReset();
        feed (m, s, 333, p, p + 4800);
        EXPECT_LE (m.readouts().maxTruePeakDbtp, before + 0.01f) << p;
    }
}

TEST (LoudnessMeterSetup, NoUsableSampleRateStillGivesFiniteReadouts)
{
    for (const double sr : { 0.0, -48000.0, 100.0 })
    {
        LoudnessMeter m;
        m.prepare (sr);
        Signal s;
        s.appendTone (50.0, -6.0, 2.0, 8000.0);
        feed (m, s);
        for (const float readout : all (m.readouts()))
            EXPECT_FALSE (std::isnan (readout)) << sr;
    }
}

// Integrated loudness and range from the gating blocks' own loudness values
// (read off the meter every 100 ms), gated and ranked literally, for a
// programme whose blocks spread over some 40 LU: the histogram's sums must
// find every block, wherever it lies.
TEST (LoudnessMeterGates, IntegratedAndRangeMatchTheGatedBlockValues)
{
    const double sr = 48000.0;
    Signal s;
    for (double level : { -8.0, -23.0, -15.0, -31.0, -12.0, -44.0, -19.0, -27.0, -10.0, -36.0, -21.0, -5.0 })
        s.appendTone (997.0, level, 1.55, sr);

    LoudnessMeter m;
    m.prepare (sr);
    const size_t hop = 4800; // one gating step
    std::vector<double> momentary, shortTerm;
    for (size_t p = 0, step = 1; p + hop <= s.left.size(); p += hop, ++step)
    {
        feed (m, s, (int) hop, p, p + hop);
        if (step >= 4 && m.readouts().momentaryLufs > -70.0f)
            momentary.push_back (m.readouts().momentaryLufs);
        if (step >= 30 && m.readouts().shortTermLufs >= -70.0f)
            shortTerm.push_back (m.readouts().shortTermLufs);
    }
    ASSERT_GT (shortTerm.size(), 100u);

    const auto power = [] (double lufs) { return std::pow (10.0, (lufs + 0.691) / 10.0); };
    const auto loudness = [] (double p) { return 10.0 * std::log10 (p) - 0.691; };
    const auto meanPowerAbove = [&] (const std::vector<double>& values, double gate) {
        double sum = 0.0;
        int count = 0;
        for (double v : values)
            if (v > gate)
            {
                sum += power (v);
                ++count;
            }
        return sum / count;
    };
    const double integrated = loudness (meanPowerAbove (momentary, loudness (meanPowerAbove (momentary, -70.0)) - 10.0));
    EXPECT_NEAR (m.readouts().integratedLufs, integrated, 0.01);

    const double rangeGate = loudness (meanPowerAbove (shortTerm, -70.0)) - 20.0;
    std::vector<double> ranked;
    for (double v : shortTerm)
        if (v >= rangeGate)
            ranked.push_back (v);
    std::sort (ranked.begin(), ranked.end());
    const auto at = [&] (double q) { return ranked[(size_t) std::llround ((double) (ranked.size() - 1) * q)]; };
    EXPECT_GT (at (0.95) - at (0.1), 8.0);
    EXPECT_NEAR (m.readouts().loudnessRange, at (0.95) - at (0.1), 0.02);
}
