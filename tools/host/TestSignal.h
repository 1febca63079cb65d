#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Generated test signals for the host tool and the integration tests. Each is
// deterministic: the same arguments give the same samples.
class TestSignal
{
public:
    enum class Kind { silence, sine, noise, music, impulse };

    struct Settings
    {
        Kind kind = Kind::music;
        double sampleRate = 48000.0;
        double seconds = 10.0;
        int channels = 2;
        float levelDb = -12.0f;      // peak level of sines and impulses, rms-ish for noise
        double frequency = 997.0;    // sines
        std::uint32_t seed = 1;      // noise and music
    };

    static bool parseKind (const juce::String& name, Kind& kind);
    static juce::AudioBuffer<float> generate (const Settings& settings);
};
