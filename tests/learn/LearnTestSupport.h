/*
 * Builds stereo captures for the LEARN tests, together with the settings, search inputs and
 * machine description those tests read. Each capture keeps its two channels as separate float
 * vectors with a sample rate. signalCapture copies both channels of a generated test buffer into
 * one, and the music, sine and silence builders are shorthands over it. inputsFor turns a
 * capture's pointers, length and rate, plus settings, into LearnInputs.
 */
#pragma once

#include "host/TestSignal.h"
#include "learn/LearnEnvironment.h"
#include "learn/LearnTypes.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Stereo captures for the LEARN tests.
struct Capture
{
    std::vector<float> left, right;
    double sampleRate = 48000.0;

    // The length comes from the left channel alone; every builder here gives both channels the
    // same length.
    int count() const { return (int) left.size(); }
    const float* l() const { return left.data(); }
    const float* r() const { return right.data(); }

    // Joins the other capture's samples after this one's on each channel; its sample rate is
    // neither checked nor taken over.
    void append (const Capture& other)
    {
        left.insert (left.end(), other.left.begin(), other.left.end());
        right.insert (right.end(), other.right.begin(), other.right.end());
    }
};

inline Capture signalCapture (TestSignal::Kind kind, double seconds, double sampleRate, float levelDb,
                              double frequency = 997.0, std::uint32_t seed = 1)
{
    TestSignal::Settings s;
    s.kind = kind;
    s.seconds = seconds;
    s.sampleRate = sampleRate;
    // Two channels, so both read pointers used below exist.
    s.channels = 2;
    s.levelDb = levelDb;
    s.frequency = frequency;
    s.seed = seed;
    const auto buffer = TestSignal::generate (s);

    Capture c;
    c.sampleRate = sampleRate;
    const int n = buffer.getNumSamples();
    c.left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    c.right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    return c;
}

// peakDb is passed on as the generator's level, and the frequency is fixed at signalCapture's
// default.
inline Capture musicCapture (double seconds, double sampleRate = 48000.0, float peakDb = -6.0f, std::uint32_t seed = 1)
{
    return signalCapture (TestSignal::Kind::music, seconds, sampleRate, peakDb, 997.0, seed);
}

inline Capture sineCapture (double seconds, float peakDb, double sampleRate = 48000.0)
{
    return signalCapture (TestSignal::Kind::sine, seconds, sampleRate, peakDb);
}

inline Capture silenceCapture (int samples, double sampleRate = 48000.0)
{
    Capture c;
    c.sampleRate = sampleRate;
    c.left.assign ((size_t) samples, 0.0f);
    c.right.assign ((size_t) samples, 0.0f);
    return c;
}

// Settings that leave a quiet signal untouched: no WEIGHT, 0 dBTP ceiling.
inline LearnSettings transparentSettings (bool master)
{
    LearnSettings s;
    s.master = master;
    s.ceiling = 0.0f;
    s.weight = 0.0f;
    s.release = 50.0f;
    return s;
}

// True when the gain is a step of the GAIN parameter inside its range.
inline bool isGainStep (double gainDb)
{
    // Scaling by ten turns a 0.1 dB step into a whole number: 9.3 gives 93 and passes, 9.35 gives
    // 93.5 and fails; the 1e-4 slack absorbs floating-point error in values such as 0.1 * 3.
    const double tenths = gainDb * 10.0;
    return gainDb >= -12.0 && gainDb <= 24.0 && std::fabs (tenths - std::round (tenths)) < 1e-4;
}

// What every trial of a search over the capture reads.
inline LearnInputs inputsFor (const Capture& capture, const LearnSettings& settings)
{
    LearnInputs in;
    in.samples = CaptureView (capture.l(), capture.r());
    in.count = capture.count();
    in.sampleRate = capture.sampleRate;
    in.settings = settings;
    // The target follows the mode: targetLufs for MASTER, targetGr for MIX.
    in.target = settings.master ? settings.targetLufs : settings.targetGr;
    return in;
}

// A machine that reports this many hardware threads.
inline LearnEnvironment machineOf (unsigned int threads)
{
    LearnEnvironment env;
    // The count is captured by value, so the environment keeps reporting it after this call
    // returns.
    env.hardwareThreads = [threads] { return threads; };
    return env;
}
