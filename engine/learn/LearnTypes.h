#pragma once

#include <atomic>
#include <cstdint>

#include "learn/CaptureView.h"
#include "parameters/ParameterTable.h"

// The records that every stage of LEARN shares: the state word's values, the
// snapshot of the controls an analysis works with, its outcome, one trial of
// the search and the read-only inputs every trial sees.

// The learner's state word and a result's status. The values are part of what
// the window shows, so they never change.
enum class LearnStatus : std::int32_t
{
    idle = 0,             // nothing captured yet, or an analysis was cancelled
    capturing = 1,        // the audio thread appends the input to the capture
    analysing = 2,        // the analysis thread is searching
    learned = 3,          // a GAIN was learned
    noSignal = 4,         // nothing captured, or no 10 ms block reaches -40 dBFS
    outOfRange = 5,       // the target cannot be met anywhere in the GAIN range
    tooMuchReduction = 6  // a GAIN was learned, but it limits by more than tooMuchReductionDb
};
static_assert (sizeof (LearnStatus) == 4, "the state word is a signed 32-bit value");

// The capture holds at most this much audio: ceil(sample rate x 600) samples per channel.
inline constexpr double maxCaptureSeconds = 600.0;

// A learned gain that limits by more than this is reported as tooMuchReduction.
inline constexpr double tooMuchReductionDb = 12.0;

// The controls as they were when the capture ended; the parameters' defaults
// until then.
struct LearnSettings
{
    bool master = marvesta::parameter::mode.defaultValue == marvesta::masterMode; // MODE was MASTER (else MIX)
    float ceiling = (float) marvesta::parameter::ceiling.defaultValue;            // CEILING, dBTP
    float weight = (float) marvesta::parameter::weight.defaultValue;              // WEIGHT, 0..100
    float release = (float) marvesta::parameter::release.defaultValue;            // RELEASE, 0..100
    float targetLufs = (float) marvesta::parameter::targetLufs.defaultValue;      // TARGET, LUFS (MASTER)
    float targetGr = (float) marvesta::parameter::targetGr.defaultValue;          // AMOUNT, dB (MIX)
};

// The outcome of one analysis.
struct LearnResult
{
    LearnStatus status = LearnStatus::idle;
    float gainDb = 0.0f;            // learned GAIN; the end tried for outOfRange; 0 otherwise
    double integratedLufs = -100.0; // of the simulated output at that gain, -100 when none
    double gainReductionDb = 0.0;   // 90th percentile over active samples, 0 when none
    bool captureFull = false;       // the capture reached maxCaptureSeconds
    bool master = true;             // learned in MASTER mode
    std::int64_t droppedSamples = 0; // samples per channel the capture left out (blocks it could not take)
};

// One trial gain of the search and what its simulation measured.
struct LearnCandidate
{
    double gainDb = 0.0;
    double integratedLufs = -100.0;
    double gainReductionDb = 0.0;
    bool valid = false;       // at least one output sample fell in an active block
    double difference = 0.0;  // measured value minus target (negative: not there yet)
};

// What every trial of one search reads and nobody writes while it runs.
struct LearnInputs
{
    CaptureView samples;                          // the capture, where it lies
    int count = 0;                                // samples per channel
    double sampleRate = 44100.0;
    LearnSettings settings;
    const std::atomic<bool>* cancelFlag = nullptr; // null: never cancelled
    double target = 0.0;                          // targetLufs (MASTER) or targetGr (MIX)
    const std::uint8_t* activityMask = nullptr;    // the capture's activity blocks; null: made per stage
};
