#include "ReferenceDsp.h"
#include "TestSignals.h"

#include "LoudnessMeter.h"

#include <gtest/gtest.h>

#include <cmath>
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

float read (const std::atomic<float>& readout) { return readout.load(); }

// A block ring whose mean over the `count` newest blocks gives exactly `lufs`:
// equal energies, then the block summed last walked one representable value at
// a time (the sum then moves by single units of its last place).
std::vector<double> ringForExactLoudness (const LoudnessMeter& m, int count, double lufs)
{
    std::vector<double> ring ((size_t) LoudnessMeter::ringSize, std::pow (10.0, (lufs + 0.691) / 10.0) * m.blockLength);
    double& last = ring[(size_t) (LoudnessMeter::ringSize - count)];
    for (int tries = 0; tries < 1000000; ++tries)
    {
        const double value = 10.0 * std::log10 (meanOfLastBlocks (ring, 0, count, m.blockLength)) - 0.691;
        if (value == lufs)
            return ring;
        last = std::nextafter (last, value < lufs ? 1.0 : 0.0);
    }
    ADD_FAILURE() << "no ring gives exactly " << lufs;
    return ring;
}
} // namespace

TEST (LoudnessMeterSetup, KWeightingCoefficientsMatchTheTable)
{
    struct Case { double sr; double pre[5]; double rlb[2]; };
    const Case cases[] = {
        { 48000.0, { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 },
          { -1.99004745483398, 0.99007225036621 } },
        { 44100.0, { 1.53084123005035, -2.65097999515473, 1.16907907992159, -1.66365511325602, 0.71259542807323 },
          { -1.98916967362980, 0.98919903578704 } },
    };
    for (const auto& c : cases)
    {
        LoudnessMeter m;
        m.prepare (c.sr);
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (m.preFilter[(size_t) i], c.pre[i], 1e-13) << c.sr << " stage 1 coefficient " << i;
        EXPECT_EQ (m.rlbFilter[0], 1.0);
        EXPECT_EQ (m.rlbFilter[1], -2.0);
        EXPECT_EQ (m.rlbFilter[2], 1.0);
        EXPECT_NEAR (m.rlbFilter[3], c.rlb[0], 1e-13) << c.sr;
        EXPECT_NEAR (m.rlbFilter[4], c.rlb[1], 1e-13) << c.sr;
    }
}

TEST (LoudnessMeterSetup, BlockLengthAndTheFirstMomentaryValue)
{
    struct Case { double sr; int block; };
    for (const Case& c : { Case { 44100.0, 441 }, Case { 48000.0, 480 }, Case { 96000.0, 960 }, Case { 50.0, 1 } })
    {
        LoudnessMeter m;
        m.prepare (c.sr);
        EXPECT_EQ (m.blockLength, c.block) << c.sr;
        if (c.sr < 1000.0)
            continue;
        Signal s;
        s.appendTone (997.0, -20.0, 40.0 * c.block / c.sr, c.sr);
        feed (m, s, 512, 0, s.left.size() - 1);
        EXPECT_EQ (read (m.momentaryLufs), minusInf) << "39 blocks and a bit";
        feed (m, s, 512, s.left.size() - 1);
        EXPECT_NEAR (read (m.momentaryLufs), -20.0, 0.1) << "the 40th block is in";
        EXPECT_EQ (read (m.shortTermLufs), minusInf);
        EXPECT_NEAR (m.measuredSeconds, 0.4, 1e-9);
    }

    LoudnessMeter fresh;
    EXPECT_EQ (fresh.sampleRate, 48000.0);
    EXPECT_EQ (fresh.blockLength, 480);
    EXPECT_EQ (read (fresh.integratedLufs), minusInf);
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
        EXPECT_NEAR (read (m.momentaryLufs), c.lufs, 0.01);
        EXPECT_NEAR (read (m.shortTermLufs), c.lufs, 0.01);
        EXPECT_NEAR (read (m.integratedLufs), c.lufs, 0.01);
    }
}

TEST (LoudnessMeter, SilenceHasNoReadouts)
{
    LoudnessMeter m;
    Signal s;
    s.append (std::vector<float> (240000, 0.0f), std::vector<float> (240000, 0.0f));
    feed (m, s);
    for (const auto* r : { &m.momentaryLufs, &m.shortTermLufs, &m.integratedLufs, &m.loudnessRange, &m.maxMomentaryLufs,
                           &m.maxShortTermLufs, &m.maxTruePeakDbtp })
        EXPECT_EQ (read (*r), minusInf);
    EXPECT_EQ (m.measuredSamples, (int64_t) s.left.size());
}

TEST (LoudnessMeter, SteadyToneIntegratesToItsMomentaryLoudness)
{
    LoudnessMeter m;
    Signal s;
    s.appendTone (440.0, -14.0, 10.0, 48000.0);
    feed (m, s);
    EXPECT_NEAR (read (m.integratedLufs), read (m.momentaryLufs), 1e-3);
    EXPECT_EQ (read (m.loudnessRange), 0.0f);
    EXPECT_NEAR (read (m.maxMomentaryLufs), read (m.momentaryLufs), 1e-3);
    EXPECT_NEAR (read (m.maxShortTermLufs), read (m.shortTermLufs), 1e-3);
}

TEST (LoudnessMeterGates, ExactlyMinus70EntersOnlyTheRangeHistogram)
{
    auto countOf = [] (const std::vector<uint32_t>& histogram) {
        uint64_t n = 0;
        for (auto c : histogram)
            n += c;
        return n;
    };
    constexpr uint64_t any = ~0ull;
    struct Case { int blocks; double scale; uint64_t momentary, shortTerm; };
    const Case cases[] = {
        { 40, 1.0, 0, 0 },     // a gating block at exactly -70 LUFS is gated out
        { 40, 1.0001, 1, 0 },  // just above it counts, in bin 0
        { 300, 1.0, any, 1 },  // a short-term value at exactly -70 LUFS counts for the range
        { 300, 0.9999, 0, 0 }, // just below it does not
    };
    for (const auto& c : cases)
    {
        LoudnessMeter m;
        m.blockRing = ringForExactLoudness (m, c.blocks, -70.0);
        for (auto& e : m.blockRing)
            e *= c.scale;
        m.blockCounter = c.blocks;
        m.addBlockToHistograms();
        if (c.momentary != any)
        {
            EXPECT_EQ (countOf (m.momentaryHistogram), c.momentary) << c.blocks << " x " << c.scale;
        }
        EXPECT_EQ (countOf (m.shortTermHistogram), c.shortTerm) << c.blocks << " x " << c.scale;
        EXPECT_EQ (m.momentaryHistogram[0] + m.shortTermHistogram[0],
                   countOf (m.momentaryHistogram) + countOf (m.shortTermHistogram)) << "all in bin 0";
    }
}

TEST (LoudnessMeterGates, LoudnessAbovePlus10LandsInTheTopBin)
{
    LoudnessMeter m;
    Signal s;
    s.appendTone (997.0, 15.0, 1.0, 48000.0); // about +15 LUFS
    feed (m, s);
    EXPECT_GT (read (m.momentaryLufs), 10.0f);
    EXPECT_GT (m.momentaryHistogram[8000], 0u);
    EXPECT_NEAR (read (m.integratedLufs), read (m.momentaryLufs), 1e-3) << "the power sums stay exact in the top bin";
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
    ASSERT_NEAR (read (m.integratedLufs), -10.0, 0.05);
    ASSERT_GT (read (m.maxTruePeakDbtp), -10.5f);

    m.resetRequested = true;
    const float* none[] = { nullptr, nullptr };
    m.process (none, 0);
    EXPECT_TRUE (m.resetRequested.load()) << "a zero-sample call leaves the request pending";

    // The half block ends: momentary and short-term carry on from the audio before the request.
    const size_t halfBlockEnds = requestAt + 240;
    feed (m, s, 100, requestAt, halfBlockEnds);
    feed (twin, s, 100, requestAt, halfBlockEnds);
    EXPECT_FALSE (m.resetRequested.load());
    EXPECT_NEAR (read (m.momentaryLufs), read (twin.momentaryLufs), 0.05);
    EXPECT_NEAR (read (m.shortTermLufs), read (twin.shortTermLufs), 0.05);
    EXPECT_GT (read (m.momentaryLufs), -11.0f);

    // 39 more whole blocks: still no integrated value.
    const size_t fortiethBlockEnds = halfBlockEnds + 40 * 480;
    feed (m, s, 100, halfBlockEnds, fortiethBlockEnds - 1);
    feed (twin, s, 100, halfBlockEnds, fortiethBlockEnds - 1);
    EXPECT_EQ (read (m.integratedLufs), minusInf);
    EXPECT_EQ (read (m.loudnessRange), minusInf);
    EXPECT_EQ (read (m.maxMomentaryLufs), minusInf);
    EXPECT_EQ (read (m.maxShortTermLufs), minusInf);
    EXPECT_LT (read (m.maxTruePeakDbtp), -29.5f) << "the true peak restarted with the quiet part";
    EXPECT_EQ (m.measuredSamples, (int64_t) (fortiethBlockEnds - 1 - requestAt));
    EXPECT_NEAR (read (m.momentaryLufs), read (twin.momentaryLufs), 0.05);
    EXPECT_NEAR (read (m.shortTermLufs), read (twin.shortTermLufs), 0.05);

    feed (m, s, 100, fortiethBlockEnds - 1, fortiethBlockEnds);
    EXPECT_NEAR (read (m.integratedLufs), -30.0, 0.05) << "back 40 whole blocks after the request";
    EXPECT_NEAR (read (m.maxMomentaryLufs), -30.0, 0.05);
}

TEST (LoudnessMeter, ZeroSampleCallChangesNothing)
{
    LoudnessMeter m;
    Signal s;
    s.appendTone (997.0, -20.0, 1.0, 48000.0);
    feed (m, s);
    const auto before = std::make_tuple (m.blockSamples, m.blockEnergy, m.ringPos, m.blockCounter, m.measuredSamples,
                                         m.measuredSeconds, m.truePeakPos, m.preFilterState, read (m.momentaryLufs),
                                         read (m.integratedLufs), read (m.maxTruePeakDbtp));
    const float* channels[] = { s.left.data(), s.right.data() };
    m.process (channels, 0);
    m.process (channels, -5);
    EXPECT_TRUE (before == std::make_tuple (m.blockSamples, m.blockEnergy, m.ringPos, m.blockCounter, m.measuredSamples,
                                            m.measuredSeconds, m.truePeakPos, m.preFilterState, read (m.momentaryLufs),
                                            read (m.integratedLufs), read (m.maxTruePeakDbtp)));
}

TEST (LoudnessMeter, PrepareRestartsEverything)
{
    LoudnessMeter m;
    Signal s;
    s.appendTone (997.0, -20.0, 4.0, 48000.0);
    feed (m, s);
    ASSERT_NE (read (m.shortTermLufs), minusInf);
    m.prepare (44100.0);
    for (const auto* r : { &m.momentaryLufs, &m.shortTermLufs, &m.integratedLufs, &m.maxTruePeakDbtp })
        EXPECT_EQ (read (*r), minusInf);
    EXPECT_EQ (m.ringFill, 0);
    EXPECT_EQ (m.measuredSamples, 0);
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
        EXPECT_NEAR (read (m.integratedLufs), c.integrated, 0.1) << c.name;
        if (! std::isnan (c.momentary))
        {
            EXPECT_NEAR (read (m.momentaryLufs), c.momentary, 0.1) << c.name;
            EXPECT_NEAR (read (m.shortTermLufs), c.shortTerm, 0.1) << c.name;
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
        EXPECT_NEAR (read (m.loudnessRange), c.range, 1.0) << c.first << " / " << c.second;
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
        EXPECT_GE (read (m.maxTruePeakDbtp), -6.02 - 0.4) << c.frequency;
        EXPECT_LE (read (m.maxTruePeakDbtp), -6.02 + 0.2) << c.frequency;
    }
}

TEST (LoudnessMeterTruePeak, MatchesTheSampleBySampleFilter)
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
        ASSERT_NEAR (m.maxTruePeakLinear, peak, 1e-12 * peak) << "after " << pos;
    }
    EXPECT_NEAR (read (m.maxTruePeakDbtp), testsig::gainToDb (peak), 1e-5);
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
    const float before = read (m.maxTruePeakDbtp);
    for (size_t p = 24000; p < 48000; p += 4800)
    {
        m.resetRequested = true;
        feed (m, s, 333, p, p + 4800);
        EXPECT_LE (read (m.maxTruePeakDbtp), before + 0.01f) << p;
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
        for (const auto* readout : { &m.momentaryLufs, &m.shortTermLufs, &m.integratedLufs, &m.maxTruePeakDbtp })
            EXPECT_FALSE (std::isnan (read (*readout))) << sr;
    }
}
