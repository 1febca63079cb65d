#pragma once

#include "engine/MarvestaProcessor.h"

namespace edtest
{
    // Plays a music-like signal through the processor block by block, each
    // call going on where the last one stopped, as a host's transport does:
    // a bass note, a chord and a noisy beat every half second, loud parts and
    // quiet parts. Prepares the processor once, at construction.
    class MusicPlayer
    {
    public:
        explicit MusicPlayer (MarvestaProcessor&, float levelDb = -10.0f);

        void play (double seconds);
        // Digital silence, for the same time base.
        void playSilence (double seconds);

    private:
        void process (double seconds, bool silent);

        MarvestaProcessor& processor;
        float peak;
        juce::Random random { 7 };
        juce::int64 position = 0;
        juce::AudioBuffer<float> buffer;
    };
}
