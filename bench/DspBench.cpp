// Throughput of the audio-thread loops, in 512-frame blocks at 48 kHz.
// Counters: "per_frame" is the time per stereo frame (printed as ns);
// "rt_factor" is how many seconds of 48 kHz audio one core processes per
// second, i.e. how many times faster than real time the loop runs.

#include "dsp/DspKernels.h"
#include "dsp/LimiterChain.h"
#include "dsp/LoudnessMeter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int signalLength = 48000; // one second, looped

// Programme-like stereo material peaking near 0 dBFS: a bass tone, mids and noise.
void makeSignal (std::vector<float>& left, std::vector<float>& right)
{
    left.resize (signalLength);
    right.resize (signalLength);
    uint32_t seed = 12345u;
    const double twoPi = 6.283185307179586;
    for (int i = 0; i < signalLength; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const double noise = ((double) (seed >> 8) / 16777216.0 - 0.5) * 0.3;
        const double t = i / sampleRate;
        const double bass = 0.5 * std::sin (twoPi * 60.0 * t);
        const double mids = 0.25 * std::sin (twoPi * 440.0 * t) + 0.15 * std::sin (twoPi * 1250.0 * t);
        left[(size_t) i] = (float) (bass + mids + noise);
        right[(size_t) i] = (float) (bass - mids + noise);
    }
}

void reportFrames (benchmark::State& state, int64_t frames)
{
    state.SetItemsProcessed (frames);
    state.counters["per_frame"] = benchmark::Counter ((double) frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["rt_factor"] = benchmark::Counter ((double) frames / sampleRate, benchmark::Counter::kIsRate);
}

// Makes what is prepared in its lifetime use one path (the widest when none is given).
struct PathForBench
{
    explicit PathForBench (benchmark::State& state, bool sse2)
    {
        if (sse2)
            forceDspPath (DspPath::sse2);
        state.SetLabel (selectedDspPath() == DspPath::avx2Fma ? "AVX2+FMA" : "SSE2");
    }
    ~PathForBench() { clearDspPathForcing(); }
};

void limiterOnPath (benchmark::State& state, bool sse2)
{
    PathForBench path (state, sse2);
    std::vector<float> srcL, srcR;
    makeSignal (srcL, srcR);
    LimiterChain chain;
    chain.prepare (sampleRate);
    // +18 dB into a -1 dBTP ceiling: the limiter works on every block.
    chain.setParameters (18.0f, -1.0f, (float) state.range (0), 50.0f);
    chain.reset();

    std::vector<float> l (blockSize), r (blockSize);
    int pos = 0;
    int64_t frames = 0;
    double minGain = 1.0;
    for (auto _ : state)
    {
        std::copy (srcL.begin() + pos, srcL.begin() + pos + blockSize, l.begin());
        std::copy (srcR.begin() + pos, srcR.begin() + pos + blockSize, r.begin());
        chain.process (l.data(), r.data(), blockSize);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
        minGain = std::min (minGain, chain.getBlockMinGain());
        pos = (pos + blockSize <= signalLength - blockSize) ? pos + blockSize : 0;
        frames += blockSize;
    }
    if (minGain > 0.5)
        state.SkipWithError ("the limiter is not working hard enough");
    reportFrames (state, frames);
}

void limiterAtWeight (benchmark::State& state)
{
    limiterOnPath (state, false);
}

void limiterAtWeightSse2 (benchmark::State& state)
{
    limiterOnPath (state, true);
}

void meterOnPath (benchmark::State& state, bool sse2)
{
    PathForBench path (state, sse2);
    std::vector<float> l, r;
    makeSignal (l, r);
    LoudnessMeter m;
    m.prepare (sampleRate);
    int pos = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        const float* channels[] = { l.data() + pos, r.data() + pos };
        m.process (channels, blockSize);
        pos = (pos + blockSize <= signalLength - blockSize) ? pos + blockSize : 0;
        frames += blockSize;
    }
    benchmark::DoNotOptimize (m.readouts().integratedLufs);
    reportFrames (state, frames);
}

void meter (benchmark::State& state)
{
    meterOnPath (state, false);
}

void meterSse2 (benchmark::State& state)
{
    meterOnPath (state, true);
}
} // namespace

BENCHMARK (limiterAtWeight)->Name ("LimiterChain_process/weight")->Arg (0)->Arg (50)->MinTime (1.0);
BENCHMARK (meter)->Name ("LoudnessMeter_process")->MinTime (1.0);
// The same on the SSE2 kernels, the path of CPUs without AVX2.
BENCHMARK (limiterAtWeightSse2)->Name ("LimiterChain_process_sse2/weight")->Arg (0)->Arg (50)->MinTime (1.0);
BENCHMARK (meterSse2)->Name ("LoudnessMeter_process_sse2")->MinTime (1.0);
