#include "GainLearner.h"

#include "LearnSearch.h"
#include "Platform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
constexpr double fallbackSampleRate = 44100.0;

// Prepared by startCapture itself, before the preparer thread takes over.
constexpr std::size_t firstPreparedSamples = 2 * CaptureChunks::chunkSamples;

// What the preparer keeps ready beyond the write position.
std::size_t leadSamples (double sampleRate)
{
    return std::max (firstPreparedSamples, (std::size_t) std::ceil (sampleRate * captureLeadSeconds));
}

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
    stopPreparer();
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

    // A restart: the preparer of the capture in progress goes before it does.
    stopPreparer();

    if (! (newSampleRate > 0.0) || ! std::isfinite (newSampleRate))
        newSampleRate = fallbackSampleRate;

    // Only the row of chunks and the first of them: the press returns at once
    // at any rate, and the preparer thread allocates the rest as the capture
    // grows. The count is a signed 32-bit value, so a capture it cannot count
    // is treated like one that cannot be allocated.
    std::unique_ptr<CaptureChunks> fresh;
    const double wanted = std::ceil (newSampleRate * maxCaptureSeconds);
    if (wanted <= (double) std::numeric_limits<std::int32_t>::max())
    {
        try
        {
            fresh = std::make_unique<CaptureChunks> ((std::size_t) wanted);
            fresh->prepareThrough (firstPreparedSamples, environment);
        }
        catch (const std::exception&) // std::bad_alloc, std::length_error
        {
            fresh.reset();
        }
    }

    CaptureChunks* const started = fresh.get();
    {
        HeldSpinLock hold (captureLock);
        sampleRate = newSampleRate;
        capture.swap (fresh); // the previous capture, if any, is freed outside the lock
        capturedCount.exchange (0);
        captureFull.exchange (false);
        droppedCount.exchange (0);

        // Never capturing into memory that is not there: without a capture
        // the state goes back to idle. The previous result stays.
        if (started == nullptr)
        {
            state.exchange (LearnStatus::idle);
            return;
        }

        cancelRequested.exchange (false);
        state.exchange (LearnStatus::capturing);
    }

    startPreparer (*started, leadSamples (newSampleRate));
}

void GainLearner::pushCaptureSamples (const float* left, const float* right, int numSamples) noexcept
{
    if (state.load() != LearnStatus::capturing || numSamples <= 0)
        return;

    if (! captureLock.tryEnter())
    {
        droppedCount.fetch_add (numSamples); // busy: this block is not part of the capture
        return;
    }

    if (state.load() == LearnStatus::capturing && capture != nullptr)
    {
        const std::int32_t stored = capturedCount.load (std::memory_order_relaxed);
        const auto room = (std::int64_t) capture->capacity() - stored;
        const auto n = (int) std::clamp<std::int64_t> (room, 0, numSamples);
        if (n > 0 && ! capture->store ((std::size_t) stored, left, right, (std::size_t) n))
        {
            // The preparer has fallen behind: the block is left out, as on a busy lock.
            droppedCount.fetch_add (numSamples);
        }
        else
        {
            capturedCount.store (stored + n);
            if (n < numSamples)
                captureFull.store (true);
        }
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
    return capture != nullptr ? capture->bytesHeld() : 0;
}

std::size_t GainLearner::getCaptureCapacity() const
{
    HeldSpinLock hold (captureLock);
    return capture != nullptr ? capture->capacity() : 0;
}

std::size_t GainLearner::getPreparedCount() const
{
    HeldSpinLock hold (captureLock);
    return capture != nullptr ? capture->preparedSamples() : 0;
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

    // Nothing grows the capture now; the analysis takes it over.
    stopPreparer();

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
        // Nothing writes the capture, the count or the rate while analysing,
        // and only this thread replaces the capture then. (There is no
        // capture only when a test published the capturing state.)
        int count = 0;
        const float* left = nullptr;
        const float* right = nullptr;
        if (capture != nullptr)
        {
            count = capturedCount.load();
            capture->makeContiguous ((std::size_t) count);
            left = capture->left();
            right = capture->right();
        }
        outcome = solveLearnGain (left, right, count, sampleRate, settings, &cancelRequested, environment);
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
    std::unique_ptr<CaptureChunks> old;
    {
        HeldSpinLock hold (captureLock);
        old.swap (capture);
        capturedCount.exchange (0);
    }
    // The storage goes here, outside the lock.
}

void GainLearner::startPreparer (CaptureChunks& chunks, std::size_t lead)
{
    if (chunks.preparedSamples() >= chunks.capacity())
        return; // a short capture is prepared in full already

    try
    {
        preparerThread = startLearnThread (environment, [this, &chunks, lead] { runPreparer (chunks, lead); });
        return;
    }
    catch (...)
    {
        // No thread (std::system_error, or no memory for the task).
    }

    // Then all of it here, slow as that is, rather than a capture that stops
    // short for no reason the user could see.
    try
    {
        chunks.prepareThrough (chunks.capacity(), environment);
    }
    catch (...)
    {
        chunks.endAtPrepared();
    }
}

void GainLearner::runPreparer (CaptureChunks& chunks, std::size_t lead)
{
    std::unique_lock<std::mutex> lock (preparerMutex);
    while (! preparerStopRequested)
    {
        lock.unlock();
        const bool more = prepareAhead (chunks, lead);
        lock.lock();
        if (! more)
            return;
        preparerWake.wait_for (lock, captureCheckInterval, [this] { return preparerStopRequested; });
    }
}

bool GainLearner::prepareAhead (CaptureChunks& chunks, std::size_t lead)
{
    try
    {
        chunks.prepareThrough ((std::size_t) capturedCount.load() + lead, environment);
    }
    catch (...) // std::bad_alloc, or whatever the environment's allocation throws
    {
        // Out of memory: the capture is full where its prepared memory ends.
        chunks.endAtPrepared();
        return false;
    }
    return chunks.preparedSamples() < chunks.capacity();
}

void GainLearner::stopPreparer()
{
    if (! preparerThread.joinable())
        return;

    {
        std::lock_guard<std::mutex> lock (preparerMutex);
        preparerStopRequested = true;
    }
    preparerWake.notify_all();
    preparerThread.join();
    preparerStopRequested = false; // the thread is gone: no lock needed
}
