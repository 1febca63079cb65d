#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "host/LoudnessReport.h"
#include "host/PluginHost.h"
#include "host/TestSignal.h"
#include "host/WavFile.h"

#if defined(__linux__)
 #include "tests/support/x11/DisplayTestSupport.h"

 #include <cstdlib>
 #include <optional>
 #include <string>
 #include <unistd.h>
#endif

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

CliRun runProcess (const juce::File& input, const juce::File& output, const juce::StringArray& extra)
{
    juce::StringArray command { MARVESTA_HOST_CLI, "process", MARVESTA_BUNDLE_PATH, "--in", input.getFullPathName(),
                                "--out", output.getFullPathName() };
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

CliRun processFile (const juce::File& input, const juce::File& output, const juce::StringArray& extra)
{
    juce::StringArray arguments { "--block", "333", "--set", "bypass=On" };
    arguments.addArray (extra);
    return runProcess (input, output, arguments);
}

juce::File scratchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("marvesta-cli", "");
    EXPECT_TRUE (folder.createDirectory());
    return folder;
}

// The rest of the line that begins so (a Windows program ends it with CR LF).
juce::String lineOf (const juce::String& output, const juce::String& start)
{
    return output.fromFirstOccurrenceOf ("\n" + start, false, false).upToFirstOccurrenceOf ("\n", false, false).trimEnd();
}
} // namespace

TEST (HostCli, ProcessLinesTheOutputUpWithTheInputUnlessRaw)
{
    const auto folder = scratchFolder();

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

// The command streams the file through the plug-in a block at a time. Its
// output file is byte for byte the file of the whole song processed at once
// (the input padded with the latency's silence, processed in blocks, cut),
// and its loudness lines are those of the whole input and output, for songs
// of many blocks and of odd lengths, in every integer and float format.
TEST (HostCli, StreamedProcessingWritesWhatTheWholeSongAtOnceGives)
{
    struct Row
    {
        double rate;
        int channels;
        int bits;
        int frames;
        int block;
        bool raw;
        bool inPlace; // --out names the --in file
    };
    const Row rows[] = {
        { 44100.0, 2, 32, 150001, 333, false, false },
        { 44100.0, 2, 32, 150001, 333, true, false },
        { 48000.0, 1, 24, 100003, 512, false, false },
        { 96000.0, 2, 16, 70001, 4096, false, true },
        { 48000.0, 2, 32, 50, 64, false, false }, // shorter than the latency
    };

    const auto folder = scratchFolder();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.rate) + " Hz, " + juce::String (row.channels) + " channels, "
                      + juce::String (row.bits) + " bits, " + juce::String (row.frames) + " frames, blocks of "
                      + juce::String (row.block) + (row.raw ? ", raw" : "") + (row.inPlace ? ", in place" : ""));

        // The song, loud enough for the limiter to work throughout.
        TestSignal::Settings s;
        s.kind = TestSignal::Kind::music;
        s.sampleRate = row.rate;
        s.channels = row.channels;
        s.seconds = row.frames / row.rate + 0.1;
        s.levelDb = -6.0f;
        auto song = TestSignal::generate (s);
        song.setSize (row.channels, row.frames, true);

        const auto inputFile = folder.getChildFile ("in.wav");
        inputFile.deleteFile();
        {
            juce::WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
                inputFile.createOutputStream().release(), row.rate, (unsigned int) row.channels, row.bits, {}, 0));
            ASSERT_NE (writer, nullptr);
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (song, 0, song.getNumSamples()));
        }

        // What the plug-in gives for the whole song in one buffer.
        juce::AudioBuffer<float> input;
        double rate = 0.0;
        juce::String error;
        ASSERT_TRUE (WavFile::read (inputFile, input, rate, error)) << error;
        auto host = PluginHost::load (juce::File (MARVESTA_BUNDLE_PATH), error);
        ASSERT_NE (host, nullptr) << error;
        ASSERT_TRUE (host->setParameterText ("gain", "12"));
        const int latency = host->prepare (row.rate, row.block, row.channels);
        juce::AudioBuffer<float> expected (row.channels, row.frames);
        if (row.raw)
        {
            expected.makeCopyOf (input);
            host->process (expected, row.block);
        }
        else
        {
            juce::AudioBuffer<float> padded (row.channels, row.frames + latency);
            padded.clear();
            for (int c = 0; c < row.channels; ++c)
                padded.copyFrom (c, 0, input, c, 0, row.frames);
            host->process (padded, row.block);
            for (int c = 0; c < row.channels; ++c)
                expected.copyFrom (c, 0, padded, c, latency, row.frames);
        }
        host.reset();
        const auto expectedFile = folder.getChildFile ("expected.wav");
        ASSERT_TRUE (WavFile::write (expectedFile, expected, row.rate, error)) << error;

        const auto outputFile = row.inPlace ? inputFile : folder.getChildFile ("out.wav");
        juce::StringArray arguments { "--block", juce::String (row.block), "--set", "gain=12" };
        if (row.raw)
            arguments.add ("--raw");
        const auto run = runProcess (inputFile, outputFile, arguments);

        EXPECT_EQ (run.latency, latency);
        juce::MemoryBlock written, wanted;
        ASSERT_TRUE (outputFile.loadFileAsData (written));
        ASSERT_TRUE (expectedFile.loadFileAsData (wanted));
        EXPECT_EQ (written.getSize(), wanted.getSize());
        EXPECT_TRUE (written == wanted) << "the output differs from the whole song processed at once";
        EXPECT_EQ (lineOf (run.output, "input:  "), LoudnessReport::measure (input, rate).describe());
        EXPECT_EQ (lineOf (run.output, "output: "), LoudnessReport::measure (expected, rate).describe());
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, ".*").isEmpty()) << "a temporary file is left";
    }
    folder.deleteRecursively();
}

#if defined(__linux__)
namespace
{
// A child process that does not outlive the test.
struct OwnedProcess : public juce::ChildProcess
{
    ~OwnedProcess()
    {
        if (isRunning())
            kill();
    }
};

// Points DISPLAY somewhere for the test's time.
struct DisplayVariable
{
    explicit DisplayVariable (const juce::String& value)
    {
        if (const auto* old = std::getenv ("DISPLAY"))
            saved = old;
        setenv ("DISPLAY", value.toRawUTF8(), 1);
    }
    ~DisplayVariable()
    {
        if (saved.has_value())
            setenv ("DISPLAY", saved->c_str(), 1);
        else
            unsetenv ("DISPLAY");
    }
    std::optional<std::string> saved;
};
} // namespace

// An X server of the test's own, where no window manager ever ran, so that no
// client has created the window managers' atoms: the window shows, and the
// host tool (whose own window and the plug-in's are both JUCE's) survives to
// the end of its time and exits cleanly.
TEST (HostCli, WindowOpensOnAnXServerWithoutAWindowManager)
{
    const juce::File xvfb ("/usr/bin/Xvfb");
    if (! xvfb.existsAsFile())
        GTEST_SKIP() << "no Xvfb";
    int number = 300 + (int) (getpid() % 500);
    const auto inUse = [] (int n)
    {
        return juce::File ("/tmp/.X11-unix/X" + juce::String (n)).exists() || juce::File ("/tmp/.X" + juce::String (n) + "-lock").exists();
    };
    while (inUse (number))
        ++number;
    // Killed, the server leaves its lock and socket behind: they go with it.
    struct Server : public OwnedProcess
    {
        explicit Server (int n) : lock ("/tmp/.X" + juce::String (n) + "-lock"), socket ("/tmp/.X11-unix/X" + juce::String (n)) {}
        ~Server()
        {
            if (isRunning())
                kill();
            waitForProcessToFinish (5000);
            lock.deleteFile();
            ::unlink (socket.getFullPathName().toRawUTF8());   // File::deleteFile leaves a socket be
        }
        const juce::File lock, socket;
    };
    Server server (number);
    ASSERT_TRUE (server.start (juce::StringArray { xvfb.getFullPathName(), ":" + juce::String (number), "-screen", "0", "1280x800x24", "-nolisten", "tcp" }, 0));
    const auto& socket = server.socket;
    for (int waited = 0; ! socket.exists() && waited < 10000; waited += 50)
        juce::Thread::sleep (50);
    ASSERT_TRUE (socket.exists()) << "Xvfb did not start";
    juce::Thread::sleep (200);

    const DisplayVariable display (":" + juce::String (number));
    OwnedProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { MARVESTA_HOST_CLI, "window", MARVESTA_BUNDLE_PATH, "--seconds", "6" }));
    const juce::String title ("MARVESTA (marvesta-host)");
    auto window = xtest::windowNamed (title);
    for (int waited = 0; window.isEmpty() && tool.isRunning() && waited < 10000; waited += 100)
    {
        juce::Thread::sleep (100);
        window = xtest::windowNamed (title);
    }
    ASSERT_FALSE (window.isEmpty()) << "no window showed: " << (tool.isRunning() ? juce::String() : tool.readAllProcessOutput());
    EXPECT_EQ (window.getWidth(), 960);
    juce::Thread::sleep (1000);   // the plug-in paints
    const auto shot = xtest::grabScreen (window);
    ASSERT_TRUE (shot.isValid());
    // The panel's background at the window's bottom-left corner.
    EXPECT_EQ (shot.getPixelAt (3, shot.getHeight() - 3).getARGB(), 0xff0d1218u);

    const auto output = tool.readAllProcessOutput();
    EXPECT_TRUE (tool.waitForProcessToFinish (15000));
    EXPECT_EQ (tool.getExitCode(), 0u) << output;
    EXPECT_FALSE (output.contains ("X Error")) << output;
}
#endif
