#include <gtest/gtest.h>

#include "tests/support/audiothread/AllocationCounter.h"
#include "engine/MarvestaProcessor.h"
#include "tests/support/ProcessorTestAccess.h"

#include <chrono>
#include <thread>

namespace
{
juce::AudioBuffer<float> music (int channels, int samples, double rate)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (42);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, 0.6f * (float) std::sin (0.02 * i) + 0.3f * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

struct Mode
{
    const char* name;
    int channels;
    int preparedBlock, block;
    std::vector<std::pair<const char*, float>> settings;
    bool toggleEveryBlock = false;
    bool learning = false;
};
}

// Every mode of the audio path runs a few seconds of blocks while the test
// counts what the audio thread allocates or locks: the answer must be nothing.
TEST (AudioThread, ProcessBlockNeverAllocatesOrLocks)
{
    const Mode modes[] = {
        { "plain", 2, 512, 512, { { "gain", 12.0f } } },
        { "delta", 2, 512, 512, { { "gain", 12.0f }, { "delta", 1.0f } } },
        { "match", 2, 512, 512, { { "gain", 12.0f }, { "matchLevel", 1.0f } } },
        { "bypass", 2, 512, 512, { { "bypass", 1.0f } } },
        { "switching bypass, gain and weight", 2, 256, 256, { { "gain", 6.0f } }, true },
        { "mono", 1, 300, 300, { { "gain", 9.0f }, { "matchLevel", 1.0f } } },
        { "longer blocks than prepared", 2, 64, 1000, { { "gain", 9.0f }, { "delta", 1.0f } } },
        { "odd blocks", 1, 17, 123, { { "weight", 100.0f } } },
        { "LEARN capturing", 2, 512, 512, { { "gain", 3.0f } }, false, true },
        { "LEARN capturing, mono, long blocks", 1, 128, 700, {}, true, true },
    };

    for (const auto& mode : modes)
    {
        SCOPED_TRACE (mode.name);
        MarvestaProcessor p;
        TestPlayHead head;
        head.playing = true;
        p.setPlayHead (&head);
        for (const auto& [id, value] : mode.settings)
            setParameter (p, id, value);
        prepare (p, 48000.0, mode.preparedBlock);
        if (mode.learning)
            p.toggleLearn();

        auto audio = music (mode.channels, 48000 * 2, 48000.0);
        juce::MidiBuffer midi;
        int block = 0;
        for (int start = 0; start + mode.block <= audio.getNumSamples(); start += mode.block, ++block)
        {
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), mode.channels, start, mode.block);
            if (mode.toggleEveryBlock)
            {
                setParameter (p, "bypass", (block / 7) % 2 == 0 ? 1.0f : 0.0f);
                setParameter (p, "weight", (float) (block % 100));
                head.playing = (block / 13) % 2 == 0;
            }

            audiothread::ScopedAudioThreadWatch watch;
            p.processBlock (view, midi);
            const auto counts = watch.counts();
            ASSERT_EQ (counts.allocations, 0) << "block " << block;
            ASSERT_EQ (counts.locks, 0) << "block " << block;
        }
        if (mode.learning)
        {
            EXPECT_GT (p.getLearner().getCapturedCount(), 0);
        }
        p.setPlayHead (nullptr);
    }
}

// A whole LEARN capture at 192 kHz, started and ended as the LEARN button does,
// while the audio thread's pushes cross some thirty of the capture's chunks:
// nothing is allocated or locked, no sample is left out, and no block takes
// a page fault, since every chunk was allocated and touched before the audio
// thread reaches it. The first blocks, before the counts, warm the code and
// the stack.
TEST (AudioThread, LearnCaptureAcrossChunksNeverAllocatesLocksOrFaults)
{
    constexpr double rate = 192000.0;
    constexpr int blockSize = 512;
    constexpr int warmUpBlocks = 400;
    constexpr int capturedBlocks = 7500; // 20 s
    MarvestaProcessor p;
    TestPlayHead head;
    head.playing = true;
    p.setPlayHead (&head);
    prepare (p, rate, blockSize);
    auto& learner = p.getLearner();

    const auto source = music (2, (int) rate, rate); // one second, played in a loop
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int played = 0;
    const auto playBlock = [&]
    {
        const int offset = (played++ * blockSize) % source.getNumSamples();
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, offset, blockSize);
        audiothread::ScopedAudioThreadWatch watch;
        p.processBlock (block, midi);
        return watch.counts();
    };
    // The feed of a host rendering far faster than real time, held back only
    // where the capture's preparer is behind, so that no block is left out.
    const auto waitForPreparedRoom = [&]
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (learner.getPreparedCount() < (size_t) (learner.getCapturedCount() + blockSize)
               && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    };

    for (int b = 0; b < warmUpBlocks; ++b)
        playBlock();
    p.toggleLearn();
    ASSERT_EQ (learner.getState(), LearnStatus::capturing);
    for (int b = 0; b < 10; ++b)
        playBlock();

    long faults = 0;
    for (int b = 0; b < capturedBlocks; ++b)
    {
        waitForPreparedRoom();
        const auto counts = playBlock();
        ASSERT_EQ (counts.allocations, 0) << "block " << b;
        ASSERT_EQ (counts.locks, 0) << "block " << b;
        faults += counts.pageFaults;
    }
    EXPECT_EQ (faults, 0);
    EXPECT_EQ (learner.getCapturedCount(), (10 + capturedBlocks) * blockSize);
    EXPECT_EQ (learner.getDroppedCount(), 0);
    EXPECT_GT (learner.getCapturedCount(), 25 * (int) CaptureChunks::chunkSamples);

    // Ended; the blocks after it store nothing and stay just as quiet.
    p.toggleLearn();
    EXPECT_EQ (learner.getState(), LearnStatus::analysing);
    for (int b = 0; b < 20; ++b)
    {
        const auto counts = playBlock();
        ASSERT_EQ (counts.allocations, 0);
        ASSERT_EQ (counts.locks, 0);
    }
    p.setPlayHead (nullptr);
}

TEST (AudioThread, TheWatchSeesAllocationsAndLocks)
{
    audiothread::ScopedAudioThreadWatch watch;
    auto grown = std::make_unique<std::vector<float>> (1000);
    juce::CriticalSection lock;
    {
        const juce::ScopedLock sl (lock);
    }
    juce::MemoryBlock inJuce (1000, true); // allocated inside JUCE's compiled code
    EXPECT_GE (watch.counts().allocations, 2);
    EXPECT_GE (watch.counts().locks, 1);
}

#if defined(__linux__)
TEST (AudioThread, TheWatchSeesPageFaults)
{
    // Fresh pages from the system, first touched inside the watch.
    constexpr size_t size = 64 << 20;
    std::unique_ptr<char[]> untouched (new char[size]);
    audiothread::ScopedAudioThreadWatch watch;
    for (size_t i = 0; i < size; i += 4096)
        untouched[i] = 1;
    EXPECT_GE (watch.counts().pageFaults, 1000);
}
#endif
