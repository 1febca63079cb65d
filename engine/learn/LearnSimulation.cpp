#include "LearnSimulation.h"

#include "LimiterChain.h"
#include "LoudnessMeter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace
{
constexpr double gainFloor = 1e-12;
constexpr double percentile = 0.9;
constexpr double noLoudness = -100.0;

bool isCancelled (const std::atomic<bool>* cancelFlag) noexcept
{
    return cancelFlag != nullptr && cancelFlag->load (std::memory_order_relaxed);
}

// One byte per 10 ms block of the raw capture, so the mask is the same for
// every gain: raising the gain never turns a quiet passage active.
std::vector<std::uint8_t> makeActivityMask (const float* left, const float* right, int count, int blockLength)
{
    std::vector<std::uint8_t> mask ((std::size_t) (count / blockLength) + 2, 0);
    for (std::int64_t j = 0; j * blockLength < count; ++j)
    {
        const std::int64_t start = j * blockLength;
        const std::int64_t end = std::min<std::int64_t> (start + blockLength, count);
        float peak = 0.0f;
        for (std::int64_t i = start; i < end; ++i)
            peak = std::max (peak, std::max (std::fabs (left[i]), std::fabs (right[i])));
        mask[(std::size_t) j] = peak >= activityThreshold ? 1 : 0;
    }
    return mask;
}

LearnMeasurement simulate (const float* left, const float* right, int count, double sampleRate,
                           float gainDb, const LearnSettings& settings, const std::atomic<bool>* cancelFlag)
{
    const LearnMeasurement cancelled {};
    count = std::max (count, 0);

    // The chain and the meter are large; they live on the heap rather than on
    // a candidate thread's stack.
    auto chain = std::make_unique<LimiterChain>();
    chain->prepare (sampleRate);
    chain->setParameters (gainDb, settings.ceiling, settings.weight, settings.release);
    chain->reset(); // starts cleared, with the input gain already at gainDb
    const std::int64_t latency = chain->getLatencySamples();

    auto meter = std::make_unique<LoudnessMeter>();
    meter->prepare (sampleRate);

    const int blockLength = std::max (1, (int) (sampleRate * activityBlockSeconds));
    const auto mask = makeActivityMask (left, right, count, blockLength);

    std::vector<float> chunkLeft ((std::size_t) simulationChunkSize);
    std::vector<float> chunkRight ((std::size_t) simulationChunkSize);
    std::vector<float> gain ((std::size_t) simulationChunkSize);
    std::vector<std::uint64_t> histogram ((std::size_t) grHistogramBins, 0);
    std::int64_t activeSamples = 0;

    const std::int64_t total = (std::int64_t) count + latency;
    for (std::int64_t pos = 0; pos < total; pos += simulationChunkSize)
    {
        if (isCancelled (cancelFlag))
            return cancelled;

        const int n = (int) std::min<std::int64_t> (total - pos, simulationChunkSize);
        for (int i = 0; i < n; ++i)
        {
            const std::int64_t p = pos + i;
            chunkLeft[(std::size_t) i] = p < count ? left[p] : 0.0f;
            chunkRight[(std::size_t) i] = p < count ? right[p] : 0.0f;
        }

        chain->process (chunkLeft.data(), chunkRight.data(), n, nullptr, nullptr, gain.data());

        // Output before the overall position `latency` is the chain's own delay.
        const int skip = (int) std::max<std::int64_t> (0, latency - pos);
        if (skip >= n)
            continue;

        const float* channels[2] = { chunkLeft.data() + skip, chunkRight.data() + skip };
        meter->process (channels, n - skip);

        for (int j = skip; j < n; ++j)
        {
            const std::int64_t block = (pos + j - latency) / blockLength;
            if (mask[(std::size_t) block] == 0)
                continue;
            const double g = gain[(std::size_t) j];
            long bin = 0; // no reduction: spares the logarithm for most samples
            if (g < 1.0)
                bin = std::lround (-20.0 * std::log10 (std::max (gainFloor, g)) / grHistogramBinDb);
            ++histogram[(std::size_t) std::clamp<long> (bin, 0, grHistogramBins - 1)];
            ++activeSamples;
        }
    }

    LearnMeasurement result;
    const double integrated = (double) meter->readouts().integratedLufs;
    result.integratedLufs = std::isfinite (integrated) ? integrated : noLoudness;

    if (activeSamples > 0)
    {
        const auto need = (std::int64_t) std::ceil (percentile * (double) activeSamples);
        std::int64_t sum = 0;
        for (int k = 0; k < grHistogramBins; ++k)
        {
            sum += (std::int64_t) histogram[(std::size_t) k];
            if (sum >= need)
            {
                result.gainReductionDb = k * grHistogramBinDb;
                break;
            }
        }
    }

    result.valid = activeSamples > 0;
    return result;
}
} // namespace

LearnMeasurement simulateChainAtGain (const float* left, const float* right, int count, double sampleRate,
                                      float gainDb, const LearnSettings& settings,
                                      const std::atomic<bool>* cancelFlag)
{
    try
    {
        return simulate (left, right, count, sampleRate, gainDb, settings, cancelFlag);
    }
    catch (const std::bad_alloc&)
    {
        // Judged like a cancelled run rather than ending the host: the search
        // then sees a candidate far from any target.
        return {};
    }
}

void evaluateCandidate (LearnCandidate& candidate, const LearnInputs& inputs)
{
    const auto m = simulateChainAtGain (inputs.left, inputs.right, inputs.count, inputs.sampleRate,
                                        (float) candidate.gainDb, inputs.settings, inputs.cancelFlag);
    candidate.integratedLufs = m.integratedLufs;
    candidate.gainReductionDb = m.gainReductionDb;
    candidate.valid = m.valid;
    candidate.difference = (inputs.settings.master ? m.integratedLufs : m.gainReductionDb) - inputs.target;
}
