#include <gtest/gtest.h>

#include "TestSignal.h"
#include "WavFile.h"

#if defined(__linux__)
 #include "DisplayTestSupport.h"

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
