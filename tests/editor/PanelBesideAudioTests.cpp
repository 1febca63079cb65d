// The window's refresh on the message thread while another thread processes
// blocks, as a host runs them. The refresh reads the readouts the audio
// thread writes without a lock; the thread sanitizer stage runs this test, so
// any of those values shared without an atomic shows up there as a race.
#include "tests/support/ChildFinder.h"
#include "tests/editor/EditorTestSupport.h"

#include "tests/support/ProcessorTestAccess.h"

#include <atomic>
#include <thread>

namespace
{
// Two seconds of a loud chord with noise: enough for the meters to read and
// for GAIN to drive the limiter into reduction.
juce::AudioBuffer<float> loudMusic (double rate)
{
    juce::AudioBuffer<float> buffer (2, (int) (2.0 * rate));
    juce::Random random (11);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = i / rate;
            const double chord = std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)
                                 + 0.6 * std::sin (juce::MathConstants<double>::twoPi * 277.2 * t + c)
                                 + 0.4 * std::sin (juce::MathConstants<double>::twoPi * 659.3 * t);
            buffer.setSample (c, i, (float) (0.3 * chord) + 0.1f * (random.nextFloat() * 2.0f - 1.0f));
        }
    return buffer;
}
}

TEST (PanelBesideAudio, RefreshReadsTheReadoutsWhileBlocksAreProcessed)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;
    MarvestaProcessor processor;
    setParameter (processor, "gain", 12.0f);
    prepare (processor, rate, blockSize);
    MarvestaPanel panel (processor);
    panel.setBounds (0, 0, 960, 600);
    const auto& grMeter = testsupport::childWithId<marvesta::ui::Meter> (panel, "meterGr");
    const auto& outMeter = testsupport::childWithId<marvesta::ui::Meter> (panel, "meterOut");

    // Relaxed on purpose: these two must not order the threads' other memory
    // accesses, or they would hide from the sanitizer the very races it is
    // here to find.
    std::atomic<bool> stop { false };
    std::atomic<int> blocksDone { 0 };

    const auto music = loudMusic (rate);
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; ! stop.load (std::memory_order_relaxed); start = (start + blockSize) % music.getNumSamples())
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, music, c, start, blockSize);
            processor.processBlock (block, midi);
            blocksDone.fetch_add (1, std::memory_order_relaxed);
        }
    });

    while (blocksDone.load (std::memory_order_relaxed) == 0)
        std::this_thread::yield();

    // What the window's 33 ms timer calls, as often as it can, until both
    // sides have done plenty beside each other.
    const int startBlocks = blocksDone.load (std::memory_order_relaxed);
    int refreshes = 0;
    float lowest = 240.0f, deepest = 0.0f;
    while (refreshes < 300 || blocksDone.load (std::memory_order_relaxed) < startBlocks + 300)
    {
        panel.timerCallback();
        ++refreshes;
        lowest = std::min (lowest, grMeter.getLevel());
        deepest = std::max (deepest, grMeter.getLevel());
    }
    stop.store (true, std::memory_order_relaxed);
    audio.join();

    EXPECT_GE (lowest, 0.0f);
    EXPECT_LE (deepest, 240.0f);
    EXPECT_GT (deepest, 1.0f) << "the refreshes saw the limiter reduce";
    panel.timerCallback();
    EXPECT_FLOAT_EQ (grMeter.getLevel(), processor.getGainReductionDb());
    EXPECT_FLOAT_EQ (outMeter.getLevel(), processor.getOutputMeter().readouts().momentaryLufs);
    EXPECT_TRUE (std::isfinite (outMeter.getLevel())) << "the meters measured the blocks";
}
