/*
 * Deterministic test signals and dB helpers: Lcg drives every random part, sine and noise fill
 * plain float buffers, and musicLike mixes kick, bass, chord, pluck and noise voices from one Lcg,
 * so a given seed always yields the same buffer on any platform.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace testsig
{
constexpr double pi = 3.141592653589793;

inline double dbToGain (double db) { return std::pow (10.0, db / 20.0); }
// Inverse of dbToGain: a gain of 0.5 gives about -6.02 dB, and a gain of 0 gives minus infinity
// through std::log10.
inline double gainToDb (double g) { return 20.0 * std::log10 (g); }

// Small deterministic generator, identical on every platform.
struct Lcg
{
    uint64_t state;
    // The seed passes through one generator step before the first draw; all arithmetic is unsigned
    // 64-bit and wraps, so the sequence depends only on the seed.
    explicit Lcg (uint64_t seed) : state (seed * 6364136223846793005ull + 1442695040888963407ull) {}
    double uniform() // [-1, 1)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits of the state, scaled by 2 / 2^53, lie in [0, 2), and subtracting 1 moves
        // them to [-1, 1).
        return (double) (state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }
};

inline std::vector<float> sine (double frequency, double amplitude, double sampleRate, int numSamples,
                                double phase = 0.0)
{
    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * frequency * i / sampleRate + phase));
    return out;
}

inline std::vector<float> noise (double amplitude, int numSamples, uint64_t seed)
{
    Lcg rng (seed);
    std::vector<float> out ((size_t) numSamples);
    for (auto& x : out)
        x = (float) (amplitude * rng.uniform());
    return out;
}

// Something like a mix: a bass line, chords, plucked notes with sharp attacks,
// a kick on every beat and a little noise. Peaks near `amplitude`.
inline std::vector<float> musicLike (double amplitude, double sampleRate, int numSamples, uint64_t seed)
{
    Lcg rng (seed);
    std::vector<float> out ((size_t) numSamples);
    const double beat = 0.5 * sampleRate;
    const double bassNotes[] = { 55.0, 65.41, 73.42, 49.0 };
    const double chord[] = { 220.0, 277.18, 329.63, 440.0, 659.26 };
    double pluckFreq = 880.0;
    double pluckStart = -1e9;
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRate;
        // beat is measured in samples, so there are two beats a second; beatPos is the number of
        // seconds since the current beat began, which restarts the kick on every beat.
        const double beatPos = std::fmod ((double) i, beat) / sampleRate;
        const int bar = (int) (i / (4 * beat));
        double x = 0.0;
        // The kick decays exponentially while its pitch starts at 130 Hz and sinks toward 50 Hz.
        x += 0.9 * std::exp (-beatPos * 18.0) * std::sin (2.0 * pi * (50.0 + 80.0 * std::exp (-beatPos * 40.0)) * beatPos);
        x += 0.45 * std::sin (2.0 * pi * bassNotes[bar % 4] * t);
        for (double f : chord)
            x += 0.08 * std::sin (2.0 * pi * f * t + f);
        // Only one integer i lies within one sample after each half-beat boundary, so the pluck
        // restarts once per half-beat at a frequency in [660, 2460) Hz.
        if (std::fmod ((double) i, beat / 2) < 1.0)
        {
            pluckStart = t;
            pluckFreq = 660.0 + 900.0 * (rng.uniform() + 1.0);
        }
        const double age = t - pluckStart;
        x += 0.35 * std::exp (-age * 9.0) * std::sin (2.0 * pi * pluckFreq * age);
        x += 0.04 * rng.uniform();
        // The voice amplitudes sum to 2.14, so a sample can exceed amplitude when the voices line
        // up; nothing clamps the output.
        out[(size_t) i] = (float) (x * amplitude / 1.6);
    }
    return out;
}
} // namespace testsig
