/*
 * Drives a MarvestaProcessor with a generated stereo signal at 48 kHz, in blocks of at most 512
 * samples. A running sample position lets successive play and playSilence calls continue one
 * timeline. The constructor prepares the processor before any block is processed. process computes
 * every sample from its absolute time, so the beat phase and the tones carry over from one call to
 * the next, and silence still moves the position on.
 */
#include "tests/editor/MusicPlayer.h"

#include <cmath>

namespace edtest
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
}

MusicPlayer::MusicPlayer (MarvestaProcessor& p, float levelDb)
    : processor (p),
      peak (juce::Decibels::decibelsToGain (levelDb)),
      buffer (2, block)
{
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
}

void MusicPlayer::play (double seconds)         { process (seconds, false); }
void MusicPlayer::playSilence (double seconds)  { process (seconds, true); }

void MusicPlayer::process (double seconds, bool silent)
{
    juce::MidiBuffer midi;
    // Seconds are cut down to whole samples, so 0.01 s is 480 samples; the end is absolute, so a
    // request shorter than one sample processes nothing.
    const auto end = position + (juce::int64) (seconds * rate);
    while (position < end)
    {
        // The last block of a call can be short: 1.1 s is 52800 samples, which is 103 full blocks
        // and one block of 64.
        const auto n = (int) std::min<juce::int64> (block, end - position);
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const auto t = (double) (position + i) / rate;
            // beat is the time since the last half-second mark; the noise burst decays as
            // e^(-18·beat), down to about 0.0001 just before the next mark.
            const auto beat = std::fmod (t, 0.5);
            const auto hit = std::exp (-beat * 18.0) * (random.nextFloat() * 2.0f - 1.0f);
            const auto tone = 0.5 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t)
                            + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t)
                            + 0.15 * std::sin (juce::MathConstants<double>::twoPi * 554.4 * t);
            // Silent blocks are zeros, but they still pass through processBlock, so the processor
            // sees the time go by.
            const auto v = silent ? 0.0f : (float) (peak * (0.6 * tone + 0.4 * hit));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v * 0.9f);
        }
        processor.processBlock (buffer, midi);
        position += n;
    }
}
}
