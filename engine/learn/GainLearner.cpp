#include "learn/GainLearner.h"

#include "learn/CaptureRelease.h"
#include "learn/LearnSearch.h"
#include "platform/Platform.h"
#include "platform/WakeSemaphore.h"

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

GainLearner::GainLearner (LearnEnvironment env)
    : preparerWake (std::make_unique<marvesta::platform::WakeSemaphore>()),
      environment (std::move (env))
{
}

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

void GainLearner::pushCaptureSamples (const float* left, const float* right, int numSamples, bool mayWait) noexcept
{
    if (state.load() != LearnStatus::capturing || numSamples <= 0)
        return;

    if (! captureLock.tryEnter())
    {
        if (! mayWait)
        {
            droppedCount.fetch_add (numSamples); // busy: this block is not part of the capture
            return;
        }
        while (! captureLock.tryEnter())
            marvesta::platform::yieldThread();
    }

    if (state.load() == LearnStatus::capturing && capture != nullptr)
    {
        const std::int32_t stored = capturedCount.load (std::memory_order_relaxed);
        const auto fitting = [&] { return (int) std::clamp<std::int64_t> ((std::int64_t) capture->capacity() - stored, 0, numSamples); };
        int n = fitting();
        if (mayWait && n > 0 && waitForPreparedRoom (*capture, (std::size_t) stored + (std::size_t) n))
            n = fitting(); // memory may have run out meanwhile: the capture is full sooner

        if (n > 0 && ! capture->store ((std::size_t) stored, left, right, (std::size_t) n))
        {
            // The preparer has fallen behind: the block is left out, as on a busy lock.
            droppedCount.fetch_add (numSamples);
            preparerWake->post();
        }
        else
        {
            capturedCount.store (stored + n);
            if (n < numSamples)
                captureFull.store (true);
            // Into a new chunk: the preparer tops the lead up now rather than at its next look.
            if (((std::size_t) stored >> CaptureChunks::chunkShift) != ((std::size_t) (stored + n) >> CaptureChunks::chunkShift))
                preparerWake->post();
        }
    }

    captureLock.exit();
}

bool GainLearner::waitForPreparedRoom (const CaptureChunks& chunks, std::size_t end) noexcept
{
    if (chunks.preparedSamples() >= std::min (end, chunks.capacity()))
        return false;

    // Offline only: the preparer is asked for this much, and the block waits
    // until it is there, the capture ends where memory ran out, or the
    // preparer stops.
    if (preparerWanted.load() < end)
        preparerWanted.store (end);
    preparerWake->post();
    while (chunks.preparedSamples() < std::min (end, chunks.capacity()) && preparerRunning.load()
           && ! preparerStop.load())
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    return true;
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
        // The search reads the capture where it lies: no second copy of it is
        // ever made, and nothing but the simulations stands between a cancel
        // and the end.
        int count = 0;
        CaptureView samples;
        if (capture != nullptr)
        {
            count = capturedCount.load();
            capture->releaseBeyond ((std::size_t) count); // the lead holds nothing
            samples = capture->view();
        }
        outcome = solveLearnGain (samples, count, sampleRate, settings, &cancelRequested, environment);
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
    outcome.droppedSamples = droppedCount.load();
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
    // Freeing a long capture takes the system a while: it goes on a thread
    // of its own, so that neither the message thread (an instance going away)
    // nor the analysis (publishing) waits for it.
    CaptureRelease::instance().later (std::move (old));
}

void GainLearner::startPreparer (CaptureChunks& chunks, std::size_t lead)
{
    if (chunks.preparedSamples() >= chunks.capacity())
        return; // a short capture is prepared in full already

    try
    {
        preparerWanted.store (0);
        preparerRunning.store (true);
        preparerThread = startLearnThread (environment, [this, &chunks, lead] { runPreparer (chunks, lead); });
        return;
    }
    catch (...)
    {
        // No thread (std::system_error, or no memory for the task).
        preparerRunning.store (false);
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
    // The stream's pace, measured over at least paceWindow and decaying
    // slowly, so that a render's bursts keep their lead.
    using clock = std::chrono::steady_clock;
    constexpr auto paceWindow = std::chrono::milliseconds (20);
    constexpr double paceDecay = 0.9;
    auto since = clock::now();
    auto countSince = capturedCount.load();
    double samplesPerSecond = 0.0;

    auto currentLead = lead;
    while (! preparerStop.load() && prepareAhead (chunks, currentLead))
    {
        preparerWake->waitFor (captureCheckInterval);

        const auto now = clock::now();
        if (now - since >= paceWindow)
        {
            const auto count = capturedCount.load();
            const double seconds = std::chrono::duration<double> (now - since).count();
            samplesPerSecond = std::max ((double) std::max (0, count - countSince) / seconds, samplesPerSecond * paceDecay);
            since = now;
            countSince = count;
            currentLead = std::max (lead, (std::size_t) (samplesPerSecond * captureLeadWallSeconds));
        }
    }
    preparerRunning.store (false);
}

bool GainLearner::prepareAhead (CaptureChunks& chunks, std::size_t lead)
{
    try
    {
        const auto ahead = (std::size_t) capturedCount.load() + lead;
        chunks.prepareThrough (std::max (ahead, preparerWanted.load()), environment, &preparerStop);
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

    // Seen before the preparer's next chunk and at its next wait.
    preparerStop.store (true);
    preparerWake->post();
    preparerThread.join();
    preparerStop.store (false);
}
