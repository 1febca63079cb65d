// The Windows bundle's window as a user sees it under Wine: the project's
// Windows host opens it through Wine on this X display (a process of its own,
// in a private Wine prefix with Wine's debugger off, so that a crash ends it
// with a failure), and the test reads what the X server shows: the window's
// size at the default scale, the panel's background, and the text, area by
// area against the Linux bundle's window opened in this process.
#include "DisplayTestSupport.h"
#include "PluginHost.h"
#include "RequireDisplay.h"
#include "TemporaryHome.h"
#include "theme/QuillsongTheme.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace
{
using xtest::pump;

const juce::File windowsBuild { MARVESTA_WINDOWS_BUILD_DIR };
const juce::File windowsHost = windowsBuild.getChildFile ("tools/host/marvesta-host.exe");
const juce::File windowsBundle = windowsBuild.getChildFile ("plugin/MARVESTA_artefacts/Release/VST3/MARVESTA.vst3");
const juce::File testFolder { MARVESTA_WINDOWS_TEST_FOLDER };
const juce::String hostWindowTitle = "MARVESTA (marvesta-host)";

// A program started with this process's environment plus some variables,
// its output (standard output and error together) in a file.
class ChildProgram
{
public:
    ChildProgram (const std::vector<std::string>& arguments, const juce::StringPairArray& extraEnvironment,
                  const juce::File& outputFile)
        : log (outputFile)
    {
        std::vector<std::string> environment;
        for (auto** e = environ; *e != nullptr; ++e)
            if (! extraEnvironment.containsKey (juce::String (*e).upToFirstOccurrenceOf ("=", false, false)))
                environment.emplace_back (*e);
        for (const auto& key : extraEnvironment.getAllKeys())
            environment.push_back ((key + "=" + extraEnvironment[key]).toStdString());

        std::vector<char*> argv, envp;
        for (const auto& a : arguments)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        for (const auto& e : environment)
            envp.push_back (const_cast<char*> (e.c_str()));
        envp.push_back (nullptr);

        log.deleteFile();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~ChildProgram()
    {
        if (isRunning())
        {
            ::kill (pid, SIGKILL);
            waitFor (60000);
        }
    }

    bool started() const { return pid != 0; }

    bool isRunning()
    {
        if (pid == 0 || exited)
            return false;
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            exited = true;
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        }
        return ! exited;
    }

    // Waits for the end (pumping the message loop meanwhile); false when the
    // program still runs after the time.
    bool waitFor (int milliseconds)
    {
        for (int waited = 0; isRunning() && waited < milliseconds; waited += 50)
            pump (50);
        return ! isRunning();
    }

    int getExitCode() const { return exitCode; }
    juce::String output() const { return log.loadFileAsString(); }

private:
    juce::File log;
    pid_t pid = 0;
    bool exited = false;
    int exitCode = -1;
};

// Light pixels: the panel draws its text light on dark, and nothing else
// that is as light lies in the text areas.
bool isTextPixel (juce::Colour c)
{
    return c.getPerceivedBrightness() > 0.45f;
}

int textPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += isTextPixel (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

// The share of the text pixels of one picture that have a text pixel of the
// other within a pixel or two: the same letters in slightly different faces
// (Wine's GDI hints the embedded outlines its own way) overlap almost
// everywhere; other letters, missing-glyph boxes and empty areas do not.
float shareNear (const juce::Image& from, const juce::Image& to, juce::Rectangle<int> area, int reach)
{
    int total = 0, near = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (! isTextPixel (from.getPixelAt (x, y)))
                continue;
            ++total;
            bool found = false;
            for (int dy = -reach; dy <= reach && ! found; ++dy)
                for (int dx = -reach; dx <= reach && ! found; ++dx)
                    found = isTextPixel (to.getPixelAt (x + dx, y + dy));
            near += found ? 1 : 0;
        }
    return total > 0 ? (float) near / (float) total : 0.0f;
}

struct WineWindow : public ::testing::Test
{
    testsupport::TemporaryHome home;   // the Linux window's scale: the default

    void SetUp() override
    {
        MARVESTA_REQUIRE_DISPLAY();
        ASSERT_TRUE (windowsHost.existsAsFile()) << windowsHost.getFullPathName() << " is missing: build the Windows tree first";
        ASSERT_TRUE (windowsBundle.isDirectory()) << windowsBundle.getFullPathName() << " is missing";
    }

    // The pointer away from both windows: over a control, the help bar
    // would show that control's help instead of the general line.
    static void movePointerAway()
    {
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        xtest::moveTo (screen.getBottomRight() - juce::Point<int> (2, 2));
        pump (100);
    }

    // The Linux bundle's window at the default scale, as the same host shows
    // it on Linux: the picture the Windows one is compared with.
    juce::Image linuxWindow()
    {
        juce::String error;
        auto host = PluginHost::load (juce::File (MARVESTA_BUNDLE_PATH), error);
        if (host == nullptr)
        {
            ADD_FAILURE() << error;
            return {};
        }
        std::unique_ptr<juce::AudioProcessorEditor> editor (host->getInstance().createEditorIfNeeded());
        if (editor == nullptr)
            return {};
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        movePointerAway();
        pump (1000);
        auto shot = xtest::grabScreen (editor->getScreenBounds());
        editor.reset();
        host.reset();
        pump (200);
        return shot;
    }

    // Wine's private prefix: the caller's WINEPREFIX, or a fresh one here.
    juce::String winePrefix() const
    {
        const auto given = juce::SystemStats::getEnvironmentVariable ("WINEPREFIX", {});
        return given.isNotEmpty() ? given : testFolder.getChildFile ("wineprefix").getFullPathName();
    }
    bool ownPrefix() const { return juce::SystemStats::getEnvironmentVariable ("WINEPREFIX", {}).isEmpty(); }

    juce::StringPairArray wineEnvironment() const
    {
        juce::StringPairArray e;
        e.set ("WINEPREFIX", winePrefix());
        // Without Wine's debugger a crash ends the program with a failure
        // every time, instead of a dialog or an exit code at random.
        e.set ("WINEDLLOVERRIDES", "mscoree,mshtml,winedbg.exe=d");
        e.set ("WINEDEBUG", "-all");
        return e;
    }

    struct Shown
    {
        juce::Image shot;
        juce::Rectangle<int> bounds;
        juce::String output;
        int exitCode = -1;
    };

    // Opens the Windows host's window on the bundle, waits until it shows,
    // grabs it and closes it as a user does.
    Shown showWindowsWindow()
    {
        Shown shown;
        auto& shot = shown.shot;
        auto& bounds = shown.bounds;
        {
            ChildProgram wine ({ MARVESTA_WINE, windowsHost.getFullPathName().toStdString(), "window",
                                 windowsBundle.getFullPathName().toStdString(), "--seconds", "300" },
                               wineEnvironment(), testFolder.getChildFile ("wine-host.log"));
            if (! wine.started())
            {
                ADD_FAILURE() << "cannot start " << MARVESTA_WINE;
                return shown;
            }

            // The window shows once it is mapped and painted: its picture stops
            // changing. A fresh prefix takes Wine a while to set up.
            movePointerAway();
            juce::Image previous;
            for (int waited = 0; waited < 240000 && wine.isRunning(); waited += 500)
            {
                pump (500);
                bounds = xtest::windowNamed (hostWindowTitle);
                if (bounds.isEmpty())
                    continue;
                auto now = xtest::grabScreen (bounds);
                if (previous.isValid() && now.isValid() && previous.getBounds() == now.getBounds())
                {
                    bool same = true;
                    for (int y = 0; y < now.getHeight() && same; y += 3)
                        for (int x = 0; x < now.getWidth() && same; x += 3)
                            same = now.getPixelAt (x, y) == previous.getPixelAt (x, y);
                    if (same && textPixels (now, now.getBounds()) > 0)
                    {
                        shot = now;
                        break;
                    }
                }
                previous = now;
            }

            // Closed as a user closes it (the window manager's close request),
            // the host ends by itself and with success.
            if (shot.isValid())
                xtest::askToClose (hostWindowTitle);
            if (! wine.waitFor (60000))
                ADD_FAILURE() << "the host did not end when its window was closed";
            shown.output = wine.output();
            shown.exitCode = wine.getExitCode();
        }
        waitForWineServer();
        return shown;
    }

    // The window's settings file in the prefix: %APPDATA%\Marvesta\ui.settings
    // of the prefix's one user.
    juce::File windowsSettingsFile() const
    {
        for (const auto& user : juce::File (winePrefix()).getChildFile ("drive_c/users").findChildFiles (juce::File::findDirectories, false))
            if (user.getFileName() != "Public" && user.getChildFile ("AppData/Roaming").isDirectory())
                return user.getChildFile ("AppData/Roaming/Marvesta/ui.settings");
        return {};
    }

    // Waits until every Wine process of the prefix has ended.
    void waitForWineServer()
    {
        ChildProgram server ({ MARVESTA_WINESERVER, "-w" }, wineEnvironment(), testFolder.getChildFile ("wineserver.log"));
        EXPECT_TRUE (server.started());
        EXPECT_TRUE (server.waitFor (120000)) << "wineserver -w did not return";
    }
};

TEST_F (WineWindow, ShowsThePanelWithItsTextAndOpensAtTheStoredScale)
{
    const auto reference = linuxWindow();
    ASSERT_TRUE (reference.isValid());
    ASSERT_EQ (reference.getBounds(), juce::Rectangle<int> (0, 0, 960, 600));

    if (ownPrefix())
    {
        waitForWineServer();   // a wineserver of an earlier run may still hold it
        juce::File (winePrefix()).deleteRecursively();
    }

    if (const auto earlier = windowsSettingsFile(); earlier != juce::File())
        earlier.deleteFile();   // a caller's prefix: start at the default scale
    auto first = showWindowsWindow();
    auto& shot = first.shot;
    const auto bounds = first.bounds;
    const auto output = first.output;
    const int exitCode = first.exitCode;

    // Opening wrote no scale; a scale stored in %APPDATA% is the one the next
    // opening takes.
    const auto settings = windowsSettingsFile();
    ASSERT_NE (settings, juce::File()) << "no user folder in the Wine prefix";
    EXPECT_FALSE (settings.exists()) << "opening the window wrote " << settings.getFullPathName();
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("1.25"));
    const auto stored = showWindowsWindow();
    EXPECT_EQ (stored.bounds.getWidth(), 1200) << stored.output;
    EXPECT_EQ (stored.bounds.getHeight(), 750) << stored.output;
    EXPECT_EQ (settings.loadFileAsString(), "1.25");
    settings.deleteFile();

    if (ownPrefix())
        juce::File (winePrefix()).deleteRecursively();

    ASSERT_TRUE (shot.isValid()) << "no window \"" << hostWindowTitle << "\" showed; the host said:\n" << output;
    EXPECT_EQ (exitCode, 0) << "the host said:\n" << output;
    EXPECT_TRUE (xtest::savePng (shot, juce::File (MARVESTA_WINDOW_SHOTS).getChildFile ("window-win-100.png")));

    // The client area at 100 %, the panel's background at a corner.
    ASSERT_EQ (bounds.getWidth(), 960);
    ASSERT_EQ (bounds.getHeight(), 600);
    const auto background = QuillsongTheme::windowBackgroundColour;
    for (const auto corner : { juce::Point<int> (3, 597), juce::Point<int> (956, 597) })
        EXPECT_EQ (shot.getPixelAt (corner.x, corner.y).toDisplayString (false), background.toDisplayString (false))
            << "at " << corner.toString();

    // Text where the Linux window has it, of the same letters.
    struct Area { const char* what; juce::Rectangle<int> area; };
    const Area areas[] = {
        { "the product name in the header", { 10, 2, 160, 38 } },
        { "the preset bar", { 370, 6, 490, 32 } },
        { "the help bar", { 0, 44, 960, 36 } },
        { "the section headers GAIN, LEARN, MONITOR", { 18, 92, 80, 400 } },
        { "MIX and MASTER", { 702, 122, 242, 32 } },
        { "the LEARN button", { 18, 352, 240, 44 } },
        { "the knob labels", { 700, 450, 246, 18 } },
        { "the meter labels IN, GR, OUT", { 296, 532, 368, 22 } },
        { "INTEGRATED and TRUE PEAK", { 286, 558, 388, 22 } },
    };
    for (const auto& a : areas)
    {
        SCOPED_TRACE (a.what);
        const auto onLinux = textPixels (reference, a.area), onWindows = textPixels (shot, a.area);
        ASSERT_GT (onLinux, 20) << "the Linux window has no text there";
        EXPECT_GT (onWindows, onLinux / 2) << "Windows " << onWindows << " text pixels, Linux " << onLinux;
        EXPECT_LT (onWindows, onLinux * 2) << "Windows " << onWindows << " text pixels, Linux " << onLinux;
        EXPECT_GT (shareNear (shot, reference, a.area, 1), 0.95f);
        EXPECT_GT (shareNear (reference, shot, a.area, 1), 0.95f);
    }
}
}
