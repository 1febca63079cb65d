#include <gtest/gtest.h>

#include "TestSignal.h"
#include "WavFile.h"

// marvesta-host process as a user runs it, on a WAV file: the output file
// lines up with the input unless --raw asks for the plug-in's delayed output.

namespace
{
struct CliRun
{
    juce::String output;
    int latency = -1; // as the command reports it
    juce::AudioBuffer<float> audio;
};

CliRun processFile (const juce::File& input, const juce::File& output, const juce::StringArray& extra)
{
    juce::StringArray command { MARVESTA_HOST_CLI, "process", MARVESTA_BUNDLE_PATH, "--in", input.getFullPathName(),
                                "--out", output.getFullPathName(), "--block", "333", "--set", "bypass=On" };
    command.addArray (extra);

    CliRun run;
    juce::ChildProcess child;
    if (! child.start (command))
    {
        ADD_FAILURE() << "cannot start " << MARVESTA_HOST_CLI;
        return run;
    }
    run.output = child.readAllProcessOutput();
    EXPECT_EQ (child.getExitCode(), 0u) << run.output;

    const auto line = run.output.fromFirstOccurrenceOf ("latency: ", false, false);
    if (line.isNotEmpty())
        run.latency = line.getIntValue();

    double rate = 0.0;
    juce::String error;
    EXPECT_TRUE (WavFile::read (output, run.audio, rate, error)) << error;
    return run;
}
} // namespace

TEST (HostCli, ProcessLinesTheOutputUpWithTheInputUnlessRaw)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("marvesta-cli", "");
    ASSERT_TRUE (folder.createDirectory());

    TestSignal::Settings s;
    s.kind = TestSignal::Kind::noise;
    s.seconds = 0.3;
    s.levelDb = -6.0f;
    const auto input = TestSignal::generate (s);
    const auto inputFile = folder.getChildFile ("in.wav");
    juce::String error;
    ASSERT_TRUE (WavFile::write (inputFile, input, s.sampleRate, error)) << error;

    const auto aligned = processFile (inputFile, folder.getChildFile ("aligned.wav"), {});
    const auto raw = processFile (inputFile, folder.getChildFile ("raw.wav"), { "--raw" });
    folder.deleteRecursively();

    ASSERT_GT (raw.latency, 0) << raw.output;
    for (const auto* run : { &aligned, &raw })
    {
        SCOPED_TRACE (run == &raw ? "raw" : "aligned");
        ASSERT_EQ (run->audio.getNumChannels(), 2);
        ASSERT_EQ (run->audio.getNumSamples(), input.getNumSamples());
        const int delay = run == &raw ? raw.latency : 0;
        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (run->audio.getSample (c, i)
                                                   - (i >= delay ? input.getSample (c, i - delay) : 0.0f)));
        EXPECT_EQ (worst, 0.0f);
    }
}
