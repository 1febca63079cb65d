#pragma once

#include "LearnEnvironment.h"
#include "LearnTypes.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// LEARN's engine: the capture of the song's raw input, fed by the audio
// thread, and the one background analysis that searches the GAIN meeting the
// target and publishes the outcome.
//
// Threads: pushCaptureSamples runs on the audio thread and never waits or
// allocates; startCapture, finishCapture and the destructor run on the message
// thread; the analysis runs on its own thread and starts the candidate threads
// of the search. Anyone may read the state word (one atomic load) and the
// published result (a copy taken under the result lock).
class GainLearner
{
public:
    GainLearner();
    explicit GainLearner (LearnEnvironment environment);
    ~GainLearner();

    // Starts, or restarts from 0 samples, a capture of up to maxCaptureSeconds
    // at the given rate (a rate that is not positive counts as 44100).
    // Refused while analysing. When the capture cannot be allocated, it is
    // freed again and the state goes back to idle.
    void startCapture (double newSampleRate);

    // Appends a block while capturing. One try of the capture lock: when the
    // lock is busy the block is left out of the capture.
    void pushCaptureSamples (const float* left, const float* right, int numSamples) noexcept;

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

    // Bytes of memory the capture holds for both channels: about 230 MB at
    // 48 kHz from startCapture on, 0 once the capture is released. Not for
    // the audio thread (it takes the capture lock).
    std::size_t getCaptureBytes() const;

    // For tests of what shows a LEARN outcome: publishes a result the way an
    // analysis does (the result under the result lock, then the state word
    // set to its status), with no capture and no analysis behind it.
    void publishResultForTests (const LearnResult& outcome);

private:
    void runLearnAnalysis (LearnSettings settings, std::function<void()> onFinished);
    void publish (LearnResult outcome, const std::function<void()>& onFinished);
    void storeResult (const LearnResult& outcome);
    void releaseCapture();

    std::vector<float> captureLeft;
    std::vector<float> captureRight;                   // always the size of captureLeft
    double sampleRate = 44100.0;                       // of the last startCapture
    std::atomic<std::int32_t> capturedCount { 0 };     // samples per channel stored so far
    std::atomic<bool> captureFull { false };           // a push found no room for some samples
    std::atomic<bool> cancelRequested { false };       // set only by the destructor
    std::atomic<LearnStatus> state { LearnStatus::idle };

    // Guards the capture vectors, capturedCount, captureFull and the state
    // changes into capturing and analysing.
    juce::SpinLock captureLock;
    // Guards result.
    juce::SpinLock resultLock;
    LearnResult result;

    std::thread analysisThread;

    LearnEnvironment environment;

    JUCE_DECLARE_NON_COPYABLE (GainLearner)
};
