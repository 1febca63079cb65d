#pragma once

#include "learn/CaptureChunks.h"
#include "learn/LearnEnvironment.h"
#include "learn/LearnTypes.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace marvesta::platform { class WakeSemaphore; }

// LEARN's engine: the capture of the song's raw input, fed by the audio
// thread, and the one background analysis that searches the GAIN meeting the
// target and publishes the outcome.
//
// Threads: pushCaptureSamples runs on the audio thread and never waits or
// allocates; startCapture, finishCapture and the destructor run on the message
// thread; while capturing, a preparer thread allocates the capture's memory
// ahead of the audio thread; the analysis runs on its own thread and starts
// the candidate threads of the search. Anyone may read the state word (one
// atomic load) and the published result (a copy taken under the result lock).
// The learner joins every thread it starts.

// While capturing, the preparer keeps at least this much audio (and at least
// two chunks) of memory ready beyond the write position. The audio thread
// wakes it whenever a block crosses into a new chunk; it also looks by itself
// every captureCheckInterval. The lead is what the stream may use up while
// the preparer waits for a processor: 125 ms of a render at 64 times real
// time. A stream that comes faster gets a longer lead, one that lasts
// captureLeadWallSeconds at the fastest pace seen lately (the lead beyond the
// captured end is freed when the analysis starts).
inline constexpr double captureLeadSeconds = 8.0;
inline constexpr double captureLeadWallSeconds = 0.5;
inline constexpr std::chrono::milliseconds captureCheckInterval { 5 };

class GainLearner
{
public:
    GainLearner();
    explicit GainLearner (LearnEnvironment environment);
    ~GainLearner();

    // Starts, or restarts from 0 samples, a capture of up to maxCaptureSeconds
    // at the given rate (a rate that is not positive counts as 44100), and
    // returns at once: it prepares the first two chunks of the capture and
    // leaves the rest to the preparer thread. Refused while analysing. When
    // the capture cannot be allocated, it is freed again and the state goes
    // back to idle. When no preparer thread can be started, the whole capture
    // is prepared here instead.
    void startCapture (double newSampleRate);

    // Appends a block while capturing, an unplayable sample (FiniteSamples.h)
    // as 0.
    // In real time (mayWait false), one try of the capture lock: when the lock
    // is busy the block is left out of the capture; so is a block that reaches
    // beyond the memory prepared so far. Either way the block's samples are
    // added to the dropped count. A block that enters a new chunk wakes the
    // preparer, without a lock or a wait. Offline (mayWait true: no deadline,
    // a host rendering as fast as it can), the block waits for the lock and
    // for its memory instead, so nothing is left out. When memory runs out
    // during a capture, the capture is full where its prepared memory ends.
    void pushCaptureSamples (const float* left, const float* right, int numSamples, bool mayWait = false) noexcept;

    // A copy of the last published result, taken under the result lock.
    LearnResult readLearnResult() const;

    // Ends a capture and starts the analysis with these settings; does nothing
    // (and drops the callback) unless capturing. onFinished runs once the
    // outcome is published, on the analysis thread, unless the learner is
    // being destroyed. When no analysis thread can be started, the outcome
    // noSignal is published at once and onFinished runs on the calling thread.
    void finishCapture (LearnSettings settings, std::function<void()> onFinished);

    // The state word, by one atomic load; any thread, no lock.
    LearnStatus getState() const noexcept { return state.load(); }

    // Samples per channel captured so far; any thread.
    int getCapturedCount() const noexcept { return capturedCount.load(); }

    // Samples per channel the audio thread left out of the capture since it
    // started (blocks skipped on a busy lock or for want of prepared memory;
    // not what a full capture drops); any thread.
    std::int64_t getDroppedCount() const noexcept { return droppedCount.load(); }

    // Bytes of memory the capture really holds, both channels: 2 MB right
    // after startCapture, then what it has captured plus the prepared lead
    // (at real-time pace 3 MB at 48 kHz, 12 MB at 192 kHz), then what it
    // captured while analysing (the analysis reads it where it lies), 0 once
    // it is released. Not for the audio thread (it takes the capture lock);
    // nor are the two below.
    std::size_t getCaptureBytes() const;

    // Samples per channel the capture can hold (ceil(rate x 600)), 0 when
    // there is none.
    std::size_t getCaptureCapacity() const;

    // Samples per channel, from the capture's start, that are prepared for the
    // audio thread to write.
    std::size_t getPreparedCount() const;

    // For tests of what shows a LEARN outcome: publishes a result the way an
    // analysis does (the result under the result lock, then the state word
    // set to its status), with no capture and no analysis behind it.
    void publishResultForTests (const LearnResult& outcome);

private:
    void runLearnAnalysis (LearnSettings settings, std::function<void()> onFinished);
    void publish (LearnResult outcome, const std::function<void()>& onFinished);
    void storeResult (const LearnResult& outcome);
    void releaseCapture();
    void startPreparer (CaptureChunks& chunks, std::size_t lead);
    void runPreparer (CaptureChunks& chunks, std::size_t lead);
    bool prepareAhead (CaptureChunks& chunks, std::size_t lead);
    void stopPreparer();
    bool waitForPreparedRoom (const CaptureChunks& chunks, std::size_t end) noexcept;

    // The capture; none outside a capture and its analysis.
    std::unique_ptr<CaptureChunks> capture;
    double sampleRate = 44100.0;                       // of the last startCapture
    std::atomic<std::int32_t> capturedCount { 0 };     // samples per channel stored so far
    std::atomic<bool> captureFull { false };           // a push found no room for some samples
    std::atomic<std::int64_t> droppedCount { 0 };      // samples per channel left out of the capture
    std::atomic<bool> cancelRequested { false };       // set only by the destructor
    std::atomic<LearnStatus> state { LearnStatus::idle };

    // Guards which capture there is (the pointer, not its chunks, which the
    // preparer adds without it), capturedCount, captureFull and the state
    // changes into capturing and analysing.
    juce::SpinLock captureLock;
    // Guards result.
    juce::SpinLock resultLock;
    LearnResult result;

    // Runs while capturing, on the capture it was started for. The audio
    // thread only posts the semaphore (and, offline, raises the room it
    // waits for).
    std::thread preparerThread;
    std::unique_ptr<marvesta::platform::WakeSemaphore> preparerWake;
    std::atomic<bool> preparerStop { false };
    std::atomic<bool> preparerRunning { false };
    std::atomic<std::size_t> preparerWanted { 0 }; // samples per channel a waiting block needs

    std::thread analysisThread;

    LearnEnvironment environment;

    JUCE_DECLARE_NON_COPYABLE (GainLearner)
};
