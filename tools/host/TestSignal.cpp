/*
 * Produces deterministic test buffers of a chosen kind, length, channel count and level.
 * parseKind() maps a command-line name to a Kind. generate() fills a cleared buffer, seeding the
 * xorshift Noise generator from the settings for noise and music, so equal settings give equal
 * samples.
 */
#include "host/TestSignal.h"

#include <cmath>

namespace
{
    // A small, fast, reproducible generator (xorshift32): the signals must be
    // the same on every machine and every run.
    struct Noise
    {
        std::uint32_t state;
        // A zero seed is replaced because a xorshift state of 0 stays 0 forever and would give a
        // constant output.
        explicit Noise (std::uint32_t seed) : state (seed != 0 ? seed : 0x9e3779b9u) {}
        float next() noexcept
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Dividing by the largest uint32 scales the state into 0..1, which is then mapped to
            // -1..1. The state is never 0, so -1 itself is never reached.
            return (float) ((double) state / 4294967295.0 * 2.0 - 1.0);
        }
    };
}

bool TestSignal::parseKind (const juce::String& name, Kind& kind)
{
    if (name == "silence") { kind = Kind::silence; return true; }
    if (name == "sine")    { kind = Kind::sine;    return true; }
    if (name == "noise")   { kind = Kind::noise;   return true; }
    // "demo" is a second name for music; kind is left unchanged whenever false is returned.
    if (name == "music" || name == "demo") { kind = Kind::music; return true; }
    if (name == "impulse") { kind = Kind::impulse; return true; }
    return false;
}

juce::AudioBuffer<float> TestSignal::generate (const Settings& s)
{
    // Channels are clamped to 1..8, and the length is rounded with negatives giving an empty
    // buffer. For example, 10 s at 48000 Hz gives 480000 samples.
    const int channels = juce::jlimit (1, 8, s.channels);
    const int length = (int) std::max (0.0, std::round (s.seconds * s.sampleRate));
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();

    // Converts dB to linear amplitude; -12 dB gives about 0.251.
    const double level = std::pow (10.0, s.levelDb / 20.0);
    const double twoPi = juce::MathConstants<double>::twoPi;

    switch (s.kind)
    {
        case Kind::silence:
            break;

        case Kind::sine:
            for (int i = 0; i < length; ++i)
            {
                const float v = (float) (level * std::sin (twoPi * s.frequency * i / s.sampleRate));
                for (int c = 0; c < channels; ++c)
                    buffer.setSample (c, i, v);
            }
            break;

        case Kind::noise:
        {
            Noise noise (s.seed);
            // Values are drawn per sample and then per channel, so channels differ from one
            // another. The same seed with 1 or with 2 channels therefore gives a different first
            // channel.
            for (int i = 0; i < length; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer.setSample (c, i, (float) level * noise.next());
            break;
        }

        case Kind::impulse:
            if (length > 0)
                for (int c = 0; c < channels; ++c)
                    buffer.setSample (c, 0, (float) level);
            break;

        case Kind::music:
        {
            // A song-like test: a bass line, a chord pad and a noisy beat at
            // 120 bpm with sections of different density, normalised so that
            // its peak is at the requested level.
            Noise noise (s.seed);
            const double beat = 0.5;
            const double bassNotes[] = { 55.0, 55.0, 73.42, 65.41, 49.0, 49.0, 65.41, 73.42 };
            const double chord[] = { 220.0, 277.18, 329.63 };
            double kickPhase = 0.0, lowNoise[2] = { 0.0, 0.0 };

            for (int i = 0; i < length; ++i)
            {
                const double t = i / s.sampleRate;
                // beatIndex counts half-second beats; inBeat, the time since the current beat
                // began, drives the decaying envelopes.
                const int beatIndex = (int) (t / beat);
                const double inBeat = t - beatIndex * beat;
                // Drums and bass play at 0.6 in the first 8 s of every 16 s, and at full level in
                // the second half.
                const double section = std::fmod (t, 16.0) < 8.0 ? 0.6 : 1.0;

                // Each bass note lasts two beats (1 s), so the eight-note line repeats every 8 s.
                const double bassFreq = bassNotes[(beatIndex / 2) % 8];
                const double bass = 0.45 * std::sin (twoPi * bassFreq * t)
                                  + 0.15 * std::sin (twoPi * 2.0 * bassFreq * t);

                double pad = 0.0;
                for (const double f : chord)
                    pad += 0.08 * std::sin (twoPi * f * t + f);
                // The pad swells between 0.4 and 1.0 of its level once every 4 s.
                pad *= 0.7 + 0.3 * std::sin (twoPi * 0.25 * t);

                const double kickEnv = std::exp (-inBeat * 18.0);
                // The phase is accumulated rather than computed from t, so the pitch can fall from
                // 140 Hz at the beat toward 50 Hz without jumps.
                kickPhase += twoPi * (50.0 + 90.0 * kickEnv) / s.sampleRate;
                const double kick = 0.9 * kickEnv * std::sin (kickPhase);

                const bool offBeat = (beatIndex % 2) == 1;
                const double snareEnv = offBeat ? std::exp (-inBeat * 25.0) : 0.0;
                // The hat envelope restarts every quarter second, twice per beat.
                const double hatEnv = std::exp (-std::fmod (t, beat * 0.5) * 80.0);

                for (int c = 0; c < channels; ++c)
                {
                    const double white = noise.next();
                    // A one-pole low-pass of the white noise, kept per channel parity. The snare
                    // uses the low part and the hat uses the remainder, white minus low.
                    lowNoise[c % 2] = 0.7 * lowNoise[c % 2] + 0.3 * white;
                    const double snare = 0.35 * snareEnv * lowNoise[c % 2];
                    const double hat = 0.06 * hatEnv * (white - lowNoise[c % 2]);
                    // Even channels get less pad and more hat; odd channels get the reverse.
                    const double pan = (c % 2 == 0) ? 0.9 : 1.1;
                    const double v = section * (bass + kick + snare) + pad * pan + hat * (2.0 - pan);
                    buffer.setSample (c, i, (float) v);
                }
            }

            // Takes the peak across all channels and scales it to exactly the requested level. An
            // empty or all-zero buffer is left unscaled, since the gain would divide by zero.
            const float peak = buffer.getMagnitude (0, length);
            if (peak > 0.0f)
                buffer.applyGain ((float) level / peak);
            break;
        }
    }

    return buffer;
}
