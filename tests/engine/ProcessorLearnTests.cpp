#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/GestureLog.h"
#include "engine/MarvestaProcessor.h"
#include "tests/support/ProcessorTestAccess.h"

namespace
{
juce::AudioBuffer<float> loudTone (int samples, double rate)
{
    juce::AudioBuffer<float> buffer (2, samples);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));
    return buffer;
}

void playBlocks (MarvestaProcessor& p, int blocks, int blockSize = 480)
{
    auto audio = loudTone (blockSize, 48000.0);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        auto copy = audio;
        p.processBlock (copy, midi);
    }
}

// Lets the analysis finish and its hand-off reach the message thread.
LearnStatus waitForOutcome (MarvestaProcessor& p)
{
    for (int i = 0; i < 3000 && p.getLearner().getState() == LearnStatus::analysing; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return p.getLearner().getState();
}

// Runs the message loop for a while: long enough for the processor to pick up
// a hand-off from the audio thread, if there is one.
void runMessageLoop()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
}

TEST (ProcessorLearn, TransportStopAfterPlayingHandsOffExactlyOnce)
{
    MarvestaProcessor p;
    testsupport::GestureLog recorder (p, { "gain" });
    TestPlayHead head;
    p.setPlayHead (&head);
    prepare (p, 48000.0, 480);

    p.toggleLearn();
    ASSERT_EQ (p.getLearner().getState(), LearnStatus::capturing);

    // Stopped blocks before any play hand nothing off, nor do playing ones.
    playBlocks (p, 5);
    runMessageLoop();
    EXPECT_EQ (p.getLearner().getState(), LearnStatus::capturing);
    head.playing = true;
    playBlocks (p, 100);
    runMessageLoop();
    EXPECT_EQ (p.getLearner().getState(), LearnStatus::capturing);

    head.playing = false;
    playBlocks (p, 3);
    EXPECT_EQ (p.getLearner().getCapturedCount(), 108 * 480) << "stopped blocks are captured too";

    // Nothing but the message loop runs from here: it alone must pick the
    // hand-off up and end the capture.
    for (int i = 0; i < 1000 && p.getLearner().getState() == LearnStatus::capturing; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    ASSERT_NE (p.getLearner().getState(), LearnStatus::capturing) << "the stop did not end the capture";

    // A LEARN press at the same moment finds nothing to finish.
    p.finishLearn();
    EXPECT_EQ (waitForOutcome (p), LearnStatus::learned);

    // One analysis, so one learned GAIN in one gesture.
    EXPECT_EQ (recorder.events.size(), 3) << recorder.events.joinIntoString (", ");
    EXPECT_EQ (recorder.events[0], "begin gain");
    EXPECT_EQ (recorder.events[recorder.events.size() - 1], "end gain");
    EXPECT_FLOAT_EQ (rawParameter (p, "gain"), p.getLearner().readLearnResult().gainDb);
    EXPECT_NE (rawParameter (p, "gain"), 0.0f);
    p.setPlayHead (nullptr);
}

// Blocks that say nothing of the transport never end a capture, even right
// after blocks that played; the next block that says it stopped does.
TEST (ProcessorLearn, NoPositionNeverHandsOff)
{
    for (const bool withPlayHead : { true, false })
    {
        SCOPED_TRACE (withPlayHead ? "play head without a position" : "no play head");
        MarvestaProcessor p;
        TestPlayHead head;
        head.playing = true;
        p.setPlayHead (&head);
        prepare (p, 48000.0, 480);
        p.toggleLearn();
        playBlocks (p, 20);

        head.hasPosition = false;
        if (! withPlayHead)
            p.setPlayHead (nullptr);
        playBlocks (p, 20);
        runMessageLoop();
        EXPECT_EQ (p.getLearner().getState(), LearnStatus::capturing);

        head.hasPosition = true;
        head.playing = false;
        p.setPlayHead (&head);
        playBlocks (p, 1);
        runMessageLoop();
        EXPECT_NE (p.getLearner().getState(), LearnStatus::capturing) << "the play before was remembered";
        waitForOutcome (p);
        p.setPlayHead (nullptr);
    }
}

TEST (ProcessorLearn, PressingTwiceWithNothingCapturedGivesNoSignalAndKeepsGain)
{
    MarvestaProcessor p;
    setParameter (p, "gain", 2.0f);
    prepare (p, 48000.0, 480);
    p.toggleLearn();
    p.toggleLearn();
    EXPECT_EQ (waitForOutcome (p), LearnStatus::noSignal);
    EXPECT_FLOAT_EQ (rawParameter (p, "gain"), 2.0f);
}

TEST (ProcessorLearn, LearnedGainIsWrittenInOneGestureWithTheSettingsOfTheEnd)
{
    MarvestaProcessor p;
    testsupport::GestureLog recorder (p, { "gain" });
    setParameter (p, "mode", 0.0f); // MIX when the capture starts ...
    prepare (p, 48000.0, 480);

    p.toggleLearn();
    playBlocks (p, 600); // 6 s of a -6 dBFS tone
    setParameter (p, "mode", 1.0f); // ... MASTER when it ends
    setParameter (p, "targetLufs", -12.0f);
    p.toggleLearn();
    ASSERT_EQ (waitForOutcome (p), LearnStatus::learned);

    const auto result = p.getLearner().readLearnResult();
    EXPECT_TRUE (result.master);
    EXPECT_NEAR (result.integratedLufs, -12.0, 0.1);
    EXPECT_FLOAT_EQ (rawParameter (p, "gain"), result.gainDb);
    ASSERT_EQ (recorder.events.size(), 3) << recorder.events.joinIntoString (", ");
    EXPECT_EQ (recorder.events[0], "begin gain");
    EXPECT_TRUE (recorder.events[1].startsWith ("value gain "));
    EXPECT_EQ (recorder.events[2], "end gain");
}

TEST (ProcessorLearn, DestroyingTheProcessorDuringAnAnalysisWaitsForIt)
{
    auto p = std::make_unique<MarvestaProcessor>();
    prepare (*p, 48000.0, 4800);
    p->toggleLearn();
    playBlocks (*p, 200, 4800); // 20 s
    p->toggleLearn();
    EXPECT_EQ (p->getLearner().getState(), LearnStatus::analysing);
    p.reset(); // must join the analysis and leave nothing behind
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

TEST (ProcessorLearn, BypassedPathCapturesNothing)
{
    MarvestaProcessor p;
    prepare (p, 48000.0, 480);
    p.toggleLearn();
    auto audio = loudTone (480, 48000.0);
    juce::MidiBuffer midi;
    p.processBlockBypassed (audio, midi);
    EXPECT_EQ (p.getLearner().getCapturedCount(), 0);
    playBlocks (p, 1);
    EXPECT_EQ (p.getLearner().getCapturedCount(), 480);
}

// A host that renders offline (the processor told it is not real time, as
// the VST3 wrapper does from the host's process mode) hands blocks over as
// fast as the limiter runs, far faster than real time, here on a machine so
// busy that the capture's preparer is often left waiting for a core: the
// capture waits for its memory and keeps every block.
TEST (ProcessorLearn, OfflineRenderFarFasterThanRealTimeLeavesNothingOut)
{
    std::atomic<bool> stop { false };
    std::vector<std::thread> busy;
    for (unsigned i = 0; i < std::max (2u, std::thread::hardware_concurrency()); ++i)
        busy.emplace_back ([&stop] { volatile unsigned x = 0; while (! stop.load (std::memory_order_relaxed)) x = x + 1; });
    struct Join { std::atomic<bool>& stop; std::vector<std::thread>& threads; ~Join() { stop = true; for (auto& t : threads) t.join(); } } join { stop, busy };

    constexpr double rate = 192000.0;
    constexpr int blockSize = 512;
    constexpr int blocks = 30 * (int) rate / blockSize; // 30 s
    MarvestaProcessor p;
    p.setNonRealtime (true);
    prepare (p, rate, blockSize);
    p.toggleLearn();
    ASSERT_EQ (p.getLearner().getState(), LearnStatus::capturing);

    auto tone = loudTone (blockSize, rate);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        block.makeCopyOf (tone, true);
        p.processBlock (block, midi);
    }
    EXPECT_EQ (p.getLearner().getCapturedCount(), blocks * blockSize);
    EXPECT_EQ (p.getLearner().getDroppedCount(), 0);

    // The analysis of 30 s at 192 kHz takes a while on a slow machine or under a sanitizer.
    p.toggleLearn();
    for (int i = 0; i < 60000 && p.getLearner().getState() == LearnStatus::analysing; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    ASSERT_EQ (p.getLearner().getState(), LearnStatus::learned);
    EXPECT_EQ (p.getLearner().readLearnResult().droppedSamples, 0);
}
