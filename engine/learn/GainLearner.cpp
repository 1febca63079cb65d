#include "GainLearner.h"

#include "LearnSearch.h"
#include "Platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
constexpr double fallbackSampleRate = 44100.0;

// Holds a spin lock for a scope: a few quick tries, then the rest of the time
// slice is given up through the platform layer between tries.
struct HeldSpinLock
{
    explicit HeldSpinLock (const juce::SpinLock& l) noexcept : lock (l)
    {
        for (int i = 0; i < 20; ++i)
            if (lock.tryEnter())
                return;
        while (! lock.tryEnter())
            marvesta::platform::yieldThread();
    }

    ~HeldSpinLock() { lock.exit(); }

    HeldSpinLock (const HeldSpinLock&) = delete;
    HeldSpinLock& operator= (const HeldSpinLock&) = delete;

    const juce::SpinLock& lock;
};

LearnResult noSignalResult (const LearnSettings& settings)
{
    LearnResult r;
    r.status = LearnStatus::noSignal;
    r.master = settings.master;
    return r;
}
} // namespace

GainLearner::GainLearner() : GainLearner (LearnEnvironment {}) {}

GainLearner::GainLearner (LearnEnvironment env) : environment (std::move (env)) {}

GainLearner::~GainLearner()
{
    cancelRequested.store (true);
    if (analysisThread.joinable())
        analysisThread.join();
    releaseCapture();
}

void GainLearner::startCapture (double newSampleRate)
{
    if (state.load() == LearnStatus::analysing)
        return;

    // A finished analysis has published already; this waits at most for its
    // completion callback and the end of its thread.
    if (analysisThread.joinable())
        analysisThread.join();

    if (! (newSampleRate > 0.0) || ! std::isfinite (newSampleRate))
        newSampleRate = fallbackSampleRate;

    std::vector<float> unusableLeft, unusableRight;
    {
        HeldSpinLock hold (captureLock);
        sampleRate = newSampleRate;

        // The count is a signed 32-bit value, so a capture it cannot count is
        // treated like one that cannot be allocated.
        const double wanted = std::ceil (newSampleRate * maxCaptureSeconds);
        bool usable = wanted <= (double) std::numeric_limits<std::int32_t>::max();
        if (usable)
        {
            const auto capacity = (std::size_t) wanted;
            if (captureLeft.size() != capacity)
            {
                try
                {
                    resizeCaptureChannel (environment, captureLeft, capacity);
                    resizeCaptureChannel (environment, captureRight, capacity);
                }
                catch (const std::exception&) // std::bad_alloc, std::length_error
                {
                    usable = false;
                }
            }
        }

        capturedCount.exchange (0);
        captureFull.exchange (false);

        if (! usable)
        {
            // Never capturing into buffers that are not all there: free what
            // was got and go back to idle. The previous result stays.
            unusableLeft.swap (captureLeft);
            unusableRight.swap (captureRight);
            state.exchange (LearnStatus::idle);
            return; // the buffers are freed outside the lock
        }

        cancelRequested.exchange (false);
        state.exchange (LearnStatus::capturing);
    }
}

void GainLearner::pushCaptureSamples (const float* left, const float* right, int numSamples) noexcept
{
    if (state.load() != LearnStatus::capturing || numSamples <= 0)
        return;

    if (! captureLock.tryEnter())
        return; // busy: this block is not part of the capture

    if (state.load() == LearnStatus::capturing)
    {
        const auto size = (std::int64_t) captureLeft.size();
        const std::int32_t stored = capturedCount.load (std::memory_order_relaxed);
        const auto n = (int) std::clamp<std::int64_t> (size - stored, 0, numSamples);
        if (n > 0)
        {
            std::memcpy (captureLeft.data() + stored, left, (std::size_t) n * sizeof (float));
            std::memcpy (captureRight.data() + stored, right, (std::size_t) n * sizeof (float));
            capturedCount.store (stored + n);
        }
        if (n < numSamples)
            captureFull.store (true);
    }

    captureLock.exit();
}

LearnResult GainLearner::readLearnResult() const
{
    HeldSpinLock hold (resultLock);
    return result;
}

std::size_t GainLearner::getCaptureBytes() const
{
    HeldSpinLock hold (captureLock);
    return (captureLeft.capacity() + captureRight.capacity()) * sizeof (float);
}

void GainLearner::publishResultForTests (const LearnResult& outcome)
{
    storeResult (outcome);
}

void GainLearner::finishCapture (LearnSettings settings, std::function<void()> onFinished)
{
    {
        HeldSpinLock hold (captureLock);
        if (state.load() != LearnStatus::capturing)
            return;
        state.exchange (LearnStatus::analysing); // from here on the audio thread stores nothing
    }

    if (analysisThread.joinable())
        analysisThread.join();

    try
    {
        analysisThread = startLearnThread (environment, [this, settings, onFinished]
                                           { runLearnAnalysis (settings, onFinished); });
    }
    catch (...)
    {
        // No thread, so no analysis: publish the plain outcome here rather
        // than leave the state analysing with nobody to end it.
        publish (noSignalResult (settings), onFinished);
    }
}

void GainLearner::runLearnAnalysis (LearnSettings settings, std::function<void()> onFinished)
{
    LearnResult outcome;
    try
    {
        // Nothing writes the capture, the count or the rate while analysing.
        outcome = solveLearnGain (captureLeft.data(), captureRight.data(), capturedCount.load(), sampleRate,
                                  settings, &cancelRequested, environment);
    }
    catch (...)
    {
        // An exception must not end the host, and the state must not stay analysing.
        outcome = noSignalResult (settings);
    }
    publish (outcome, onFinished);
}

void GainLearner::publish (LearnResult outcome, const std::function<void()>& onFinished)
{
    outcome.captureFull = captureFull.load();
    releaseCapture();
    storeResult (outcome);

    if (onFinished && ! cancelRequested.load())
        onFinished();
}

void GainLearner::storeResult (const LearnResult& outcome)
{
    {
        HeldSpinLock hold (resultLock);
        result = outcome;
    }

    // After the result, so that whoever sees the final state reads the new result.
    state.exchange (outcome.status);
}

void GainLearner::releaseCapture()
{
    std::vector<float> oldLeft, oldRight;
    {
        HeldSpinLock hold (captureLock);
        oldLeft.swap (captureLeft);
        oldRight.swap (captureRight);
        capturedCount.exchange (0);
    }
    // The storage goes here, outside the lock.
}
