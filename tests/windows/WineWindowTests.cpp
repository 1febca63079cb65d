// The Windows bundle's window as a user sees it under Wine: the project's
// Windows host opens it through Wine on this X display (a process of its own,
// in a private Wine prefix with Wine's debugger off, so that a crash ends it
// with a failure), and the test reads what the X server shows: the window's
// size at the default scale, the panel's background, and the text, area by
// area against the Linux bundle's window opened in this process; and, while
// the window stays open, that what changes in it reaches the screen: the
// meters of playing music, an LED lit by a click, a menu's highlight and the
// whole panel after a size picked from its menu; that Escape closes an open
// menu; and that a preset name of several scripts draws as on Linux.
#include "tests/support/x11/DisplayTestSupport.h"
#include "engine/MarvestaProcessor.h"
#include "host/PluginHost.h"
#include "engine/presets/CurrentPresetStore.h"
#include "tests/support/RequireDisplay.h"
#include "tests/support/SpawnArray.h"
#include "tests/support/TemporaryHome.h"
#include "kit/theme/QuillsongTheme.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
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

        auto argv = spawnArray (arguments);
        auto envp = spawnArray (environment);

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

// The columns from the first to the last that hold a text pixel in an area.
juce::Range<int> textColumns (const juce::Image& image, juce::Rectangle<int> area)
{
    int first = area.getRight(), last = area.getX() - 1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isTextPixel (image.getPixelAt (x, y)))
            {
                first = std::min (first, x);
                last = std::max (last, x);
            }
    return { first, last + 1 };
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

// The panel's parts that the tests look at, in its 960 x 600 design
// coordinates, and where they land in a window at a scale.
const juce::Rectangle<int> meterArea { 274, 90, 412, 496 };
const juce::Rectangle<int> deltaButton { 18, 502, 76, 32 };
const juce::Rectangle<int> sizeBox { 872, 8, 78, 28 };
const juce::Rectangle<int> presetDisplay { 559, 6, 161, 32 };
const juce::Rectangle<int> presetName = presetDisplay.withTrimmedLeft (44);   // right of the slot badge
const juce::Point<float> background { 100.0f, 594.0f };   // no control, no help zone

juce::Rectangle<int> scaled (juce::Rectangle<int> area, float scale)
{
    return (area.toFloat() * scale).getSmallestIntegerContainer();
}

// Pixels that differ between two pictures in an area of both.
int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

// Pixels of an LED's lit colour: a lit LED shows a disc of them, an unlit one
// none.
int litLedPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto lit = QuillsongTheme::limeColour;
    auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 24; };
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            count += near (c.getRed(), lit.getRed()) && near (c.getGreen(), lit.getGreen()) && near (c.getBlue(), lit.getBlue()) ? 1 : 0;
        }
    return count;
}

// The plug-in's own state block as the project's host loads it: JUCE's VST3
// hosting keeps the component's state in XML, base64-encoded.
juce::MemoryBlock hostStateOf (const juce::MemoryBlock& pluginState)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

// Text in an area of the Windows window where the Linux window has it, of
// the same letters at the same places.
void expectSameText (const juce::Image& shot, const juce::Image& reference, juce::Rectangle<int> area)
{
    const auto onLinux = textPixels (reference, area), onWindows = textPixels (shot, area);
    ASSERT_GT (onLinux, 20) << "the Linux window has no text there";
    EXPECT_GT (onWindows, onLinux / 2) << "Windows " << onWindows << " text pixels, Linux " << onLinux;
    EXPECT_LT (onWindows, onLinux * 2) << "Windows " << onWindows << " text pixels, Linux " << onLinux;
    EXPECT_GT (shareNear (shot, reference, area, 1), 0.95f);
    EXPECT_GT (shareNear (reference, shot, area, 1), 0.95f);
}

// The Windows window shows the panel as the Linux window does at the same
// scale: the background at the bottom corners, and text where the Linux
// window has it, of the same letters.
void expectSamePanel (const juce::Image& shot, const juce::Image& reference, float scale)
{
    ASSERT_EQ (shot.getBounds(), reference.getBounds());
    const auto panelColour = QuillsongTheme::windowBackgroundColour;
    for (const auto corner : { juce::Point<int> (3, shot.getHeight() - 3), juce::Point<int> (shot.getWidth() - 4, shot.getHeight() - 3) })
        EXPECT_EQ (shot.getPixelAt (corner.x, corner.y).toDisplayString (false), panelColour.toDisplayString (false))
            << "at " << corner.toString();

    struct Area { const char* what; juce::Rectangle<int> area; };
    const Area areas[] = {
        { "the product name in the header", { 10, 2, 160, 38 } },
        { "the preset bar", { 370, 6, 490, 32 } },
        { "the size box", sizeBox },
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
        expectSameText (shot, reference, scaled (a.area, scale));
    }

    // And nothing else anywhere: no part of an earlier picture left over.
    EXPECT_GT (shareNear (shot, reference, shot.getBounds(), 1), 0.98f) << "the whole window";
    EXPECT_GT (shareNear (reference, shot, shot.getBounds(), 1), 0.98f) << "the whole window";
}

struct WineWindow : public ::testing::Test
{
    testsupport::TemporaryHome home;

    void SetUp() override
    {
        MARVESTA_REQUIRE_DISPLAY();
        ASSERT_TRUE (windowsHost.existsAsFile()) << windowsHost.getFullPathName() << " is missing: build the Windows tree first";
        ASSERT_TRUE (windowsBundle.isDirectory()) << windowsBundle.getFullPathName() << " is missing";
    }

    // A prefix of the test's own goes with the test.
    void TearDown() override
    {
        if (ownPrefix() && juce::File (winePrefix()).isDirectory())
        {
            waitForWineServer();
            juce::File (winePrefix()).deleteRecursively();
        }
    }

    // The Windows window opens at the default scale: no scale stored from
    // an earlier run in the prefix.
    void forgetTheWindowsScale() const
    {
        if (const auto earlier = windowsSettingsFile(); earlier != juce::File())
            earlier.deleteFile();
    }

    // The pointer away from both windows: over a control, the help bar
    // would show that control's help instead of the general line.
    static void movePointerAway()
    {
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        xtest::moveTo (screen.getBottomRight() - juce::Point<int> (2, 2));
        pump (100);
    }

    // The Linux bundle's window, as the same host shows it on Linux: the
    // picture the Windows one is compared with. At the default scale, or at
    // a scale stored in the window's settings; with the plug-in's state
    // loaded first when one is given.
    juce::Image linuxWindow (const juce::String& storedScale = {}, const juce::MemoryBlock& state = {})
    {
        if (storedScale.isNotEmpty())
        {
            home.settingsFile().getParentDirectory().createDirectory();
            home.settingsFile().replaceWithText (storedScale);
        }
        juce::String error;
        auto host = PluginHost::load (juce::File (MARVESTA_BUNDLE_PATH), error);
        if (host == nullptr)
        {
            ADD_FAILURE() << error;
            return {};
        }
        if (! state.isEmpty())
            host->loadState (state);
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

    // The window's first frame is complete once its picture stops changing.
    // The meter area is left out: with music playing it never rests.
    static bool sameOutsideTheMeters (const juce::Image& a, const juce::Image& b)
    {
        if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
            return false;
        const auto meters = scaled (meterArea, (float) a.getWidth() / 960.0f);
        for (int y = 0; y < a.getHeight(); y += 3)
            for (int x = 0; x < a.getWidth(); x += 3)
                if (! meters.contains (x, y) && a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // Opens the Windows host's window on the bundle (with the host's further
    // arguments), waits until it shows, grabs it, hands the open window (the
    // host, and the window's screen bounds) to whileOpen, and closes it as a
    // user does.
    using WhileOpen = std::function<void (ChildProgram&, juce::Rectangle<int>)>;
    Shown showWindowsWindow (const std::vector<std::string>& hostArguments = {}, const WhileOpen& whileOpen = {})
    {
        Shown shown;
        auto& shot = shown.shot;
        auto& bounds = shown.bounds;
        {
            std::vector<std::string> arguments { MARVESTA_WINE, windowsHost.getFullPathName().toStdString(), "window",
                                                 windowsBundle.getFullPathName().toStdString(), "--seconds", "300" };
            arguments.insert (arguments.end(), hostArguments.begin(), hostArguments.end());
            ChildProgram wine (arguments, wineEnvironment(), testFolder.getChildFile ("wine-host.log"));
            if (! wine.started())
            {
                ADD_FAILURE() << "cannot start " << MARVESTA_WINE;
                return shown;
            }

            // A fresh prefix takes Wine a while to set up.
            movePointerAway();
            juce::Image previous;
            for (int waited = 0; waited < 240000 && wine.isRunning(); waited += 500)
            {
                pump (500);
                bounds = xtest::windowNamed (hostWindowTitle);
                if (bounds.isEmpty())
                    continue;
                auto now = xtest::grabScreen (bounds);
                if (sameOutsideTheMeters (previous, now) && textPixels (now, now.getBounds()) > 0)
                {
                    shot = now;
                    break;
                }
                previous = now;
            }

            if (shot.isValid() && whileOpen)
                whileOpen (wine, bounds);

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

    // The folder of the prefix's one user (C:\users\<name>); none before
    // Wine first ran in the prefix.
    juce::File windowsUserFolder() const
    {
        for (const auto& user : juce::File (winePrefix()).getChildFile ("drive_c/users").findChildFiles (juce::File::findDirectories, false))
            if (user.getFileName() != "Public" && user.getChildFile ("AppData/Roaming").isDirectory())
                return user;
        return {};
    }

    // The window's settings file in the prefix: %APPDATA%\Marvesta\ui.settings
    // of the prefix's one user.
    juce::File windowsSettingsFile() const
    {
        const auto user = windowsUserFolder();
        return user != juce::File() ? user.getChildFile ("AppData/Roaming/Marvesta/ui.settings") : juce::File();
    }

    // Has Wine set up the prefix (the host alone prints its usage), so that
    // files can be put in its user's folders before the host opens its window.
    juce::File makeWindowsUserFolder()
    {
        if (windowsUserFolder() == juce::File())
        {
            ChildProgram wine ({ MARVESTA_WINE, windowsHost.getFullPathName().toStdString() }, wineEnvironment(),
                               testFolder.getChildFile ("wine-prefix.log"));
            EXPECT_TRUE (wine.waitFor (240000)) << "the host alone did not end";
            waitForWineServer();
        }
        return windowsUserFolder();
    }

    // Waits until every Wine process of the prefix has ended.
    void waitForWineServer()
    {
        ChildProgram server ({ MARVESTA_WINESERVER, "-w" }, wineEnvironment(), testFolder.getChildFile ("wineserver.log"));
        EXPECT_TRUE (server.started());
        EXPECT_TRUE (server.waitFor (120000)) << "wineserver -w did not return";
    }

    // After a click the pointer rests on the panel's background, where the
    // help bar shows its general line as it does with the pointer away:
    // Wine does not tell its window that the pointer left it for the root
    // window, so moving away would leave the last control's help showing.
    static void restPointerOnTheBackground (juce::Rectangle<int> bounds)
    {
        xtest::moveTo (bounds.getPosition() + (background * ((float) bounds.getWidth() / 960.0f)).roundToInt());
        pump (100);
    }

    static void savePicture (const juce::Image& image, const char* name)
    {
        EXPECT_TRUE (xtest::savePng (image, juce::File (MARVESTA_WINDOW_SHOTS).getChildFile (name)));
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

    forgetTheWindowsScale();   // a caller's prefix
    const auto first = showWindowsWindow();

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

    ASSERT_TRUE (first.shot.isValid()) << "no window \"" << hostWindowTitle << "\" showed; the host said:\n" << first.output;
    EXPECT_EQ (first.exitCode, 0) << "the host said:\n" << first.output;
    savePicture (first.shot, "window-win-100.png");

    // The client area at 100 %.
    ASSERT_EQ (first.bounds.getWidth(), 960);
    ASSERT_EQ (first.bounds.getHeight(), 600);
    expectSamePanel (first.shot, reference, 1.0f);
}

// JUCE's Windows windows hand their repaints to the system on the display's
// vertical blank, which Wine never reports: the window must follow what
// changes all the same, as it does on Windows and on Linux.
TEST_F (WineWindow, ShowsTheMetersOfPlayingMusicAndAClickedLed)
{
    forgetTheWindowsScale();
    int metersChanged = -1, litBefore = -1, litAfter = -1;
    bool clickArrived = false;
    const auto shown = showWindowsWindow ({ "--signal", "music" }, [&] (ChildProgram& host, juce::Rectangle<int> bounds)
    {
        const auto first = xtest::grabScreen (bounds);
        pump (2000);
        const auto later = xtest::grabScreen (bounds);
        metersChanged = changedPixels (first, later, meterArea);
        savePicture (later, "window-win-music.png");

        litBefore = litLedPixels (later, deltaButton);
        xtest::clickAt (bounds.getPosition() + deltaButton.getCentre());
        restPointerOnTheBackground (bounds);
        for (int waited = 0; waited < 5000 && ! clickArrived; waited += 100)
        {
            pump (100);
            clickArrived = host.output().contains ("value delta On");
        }
        pump (500);
        const auto clicked = xtest::grabScreen (bounds);
        litAfter = litLedPixels (clicked, deltaButton);
        savePicture (clicked, "window-win-delta.png");
    });
    ASSERT_TRUE (shown.shot.isValid()) << "no window showed; the host said:\n" << shown.output;
    EXPECT_EQ (shown.exitCode, 0) << "the host said:\n" << shown.output;

    EXPECT_GT (metersChanged, 200) << "the meter area stood still for 2 s of music";
    ASSERT_TRUE (clickArrived) << "the click on DELTA did not reach the plug-in; the host said:\n" << shown.output;
    EXPECT_EQ (litBefore, 0);
    EXPECT_GT (litAfter, 20) << "DELTA is on but its LED is dark";
}

TEST_F (WineWindow, AFromItsMenuPickedSizeShowsTheWholePanelAtThatSize)
{
    const auto reference = linuxWindow ("1.25");
    ASSERT_EQ (reference.getBounds(), juce::Rectangle<int> (0, 0, 1200, 750));
    forgetTheWindowsScale();

    juce::Image menuAtOpening, menuUnderThePointer, resized;
    juce::Rectangle<int> item;
    const auto shown = showWindowsWindow ({}, [&] (ChildProgram&, juce::Rectangle<int> bounds)
    {
        // Wine shows the menu as a window of its own, named as JUCE names
        // its menu windows.
        xtest::clickAt (bounds.getPosition() + sizeBox.getCentre());
        auto menu = xtest::windowNamed ("menu");
        for (int waited = 0; menu.isEmpty() && waited < 3000; waited += 50)
        {
            pump (50);
            menu = xtest::windowNamed ("menu");
        }
        if (menu.isEmpty())
            return;
        pump (300);
        menuAtOpening = xtest::grabScreen (menu);

        // The sixth of the seven items: 125 %. The pointer resting on it
        // lights it.
        const auto itemHeight = menu.getHeight() / 7;
        item = { 0, 5 * itemHeight, menu.getWidth(), itemHeight };
        const auto onItem = menu.getPosition() + item.getCentre();
        xtest::moveTo (onItem);
        pump (500);
        menuUnderThePointer = xtest::grabScreen (menu);
        savePicture (menuUnderThePointer, "window-win-size-menu.png");

        xtest::clickAt (onItem);
        for (int waited = 0; waited < 5000 && xtest::windowNamed (hostWindowTitle).getWidth() != 1200; waited += 100)
            pump (100);
        const auto resizedBounds = xtest::windowNamed (hostWindowTitle);
        restPointerOnTheBackground (resizedBounds);
        pump (1000);
        resized = xtest::grabScreen (resizedBounds);
        savePicture (resized, "window-win-picked-125.png");
    });
    const auto settings = windowsSettingsFile();
    const auto stored = settings.loadFileAsString();
    settings.deleteFile();
    ASSERT_TRUE (shown.shot.isValid()) << "no window showed; the host said:\n" << shown.output;
    EXPECT_EQ (shown.exitCode, 0) << "the host said:\n" << shown.output;

    ASSERT_TRUE (menuAtOpening.isValid()) << "the size menu did not open";
    EXPECT_GT (changedPixels (menuAtOpening, menuUnderThePointer, item), item.getWidth())
        << "the menu item under the pointer is not lit";

    EXPECT_EQ (stored, "1.25");
    ASSERT_TRUE (resized.isValid());
    expectSamePanel (resized, reference, 1.25f);
}

// Escape closes an open menu and picks nothing. The menu's window going
// shows it (a repaint is not needed for that); the host prints every
// parameter change, and a size picked would resize the window and store its
// scale. The pointer stays on the control that opened the menu: under Wine
// the size menu was seen to pick the item that the pointer moved onto after
// the opening click, with no further click.
TEST_F (WineWindow, EscapeClosesAnOpenMenuAndPicksNothing)
{
    forgetTheWindowsScale();
    struct Case { const char* what; juce::Rectangle<int> opener; };
    const Case cases[] = {
        { "the preset menu", presetDisplay },
        { "the size menu", sizeBox },
    };
    juce::StringArray notOpened, stillOpen, changes;
    int widthAfter = 0;
    const auto shown = showWindowsWindow ({}, [&] (ChildProgram& host, juce::Rectangle<int> bounds)
    {
        // A first click gives the window the focus, as a user's would: a menu
        // opened before the plug-in knows it has it would close at once.
        xtest::clickAt (bounds.getPosition() + background.roundToInt());
        pump (300);
        auto menuGoneWithin = [] (int milliseconds)
        {
            for (int waited = 0; waited < milliseconds && ! xtest::windowNamed ("menu").isEmpty(); waited += 100)
                pump (100);
            return xtest::windowNamed ("menu").isEmpty();
        };
        for (const auto& c : cases)
        {
            // A second click when the first showed no menu, as happened once
            // in some fifteen runs.
            juce::Rectangle<int> menu;
            for (int click = 0; click < 2 && menu.isEmpty(); ++click)
            {
                xtest::clickAt (bounds.getPosition() + c.opener.getCentre());
                for (int waited = 0; menu.isEmpty() && waited < 3000; waited += 50)
                {
                    pump (50);
                    menu = xtest::windowNamed ("menu");
                }
            }
            if (menu.isEmpty())
            {
                notOpened.add (c.what);
                continue;
            }
            pump (500);
            const auto before = host.output().length();

            xtest::pressKey (XK_Escape);
            if (! menuGoneWithin (5000))
            {
                stillOpen.add (c.what);
                xtest::clickAt (bounds.getPosition() + background.roundToInt());
                menuGoneWithin (5000);
            }
            pump (500);
            const auto said = host.output().substring (before);
            if (said.contains ("value ") || said.contains ("begin "))
                changes.add (juce::String (c.what) + ": " + said);
        }
        widthAfter = xtest::windowNamed (hostWindowTitle).getWidth();
    });
    const auto settings = windowsSettingsFile();
    ASSERT_TRUE (shown.shot.isValid()) << "no window showed; the host said:\n" << shown.output;
    EXPECT_EQ (shown.exitCode, 0) << "the host said:\n" << shown.output;

    EXPECT_TRUE (notOpened.isEmpty()) << "did not open: " << notOpened.joinIntoString (", ");
    EXPECT_TRUE (stillOpen.isEmpty()) << "still open after Escape: " << stillOpen.joinIntoString (", ");
    EXPECT_TRUE (changes.isEmpty()) << changes.joinIntoString ("\n");
    EXPECT_EQ (widthAfter, 960);
    EXPECT_FALSE (settings.exists()) << "a size was stored";
}

// A preset name in Romanian, with a circled digit, the name kanji that
// Windows' code page adds and kana, saved on Linux and made current: the
// Windows window draws every letter of it where the Linux window does. The
// Romanian letters come from the plug-in's own faces alone (the Japanese face
// they were added to lacks them), so a face of the machine's picked in place
// of the plug-in's would draw them as nothing.
TEST_F (WineWindow, DrawsAPresetNameOfSeveralScriptsAsTheLinuxWindowDoes)
{
    const auto name = juce::String::fromUTF8 (u8"Știință ①髙﨑 あい");
    juce::MemoryBlock linuxState;
    {
        MarvestaProcessor processor;
        ASSERT_TRUE (processor.getPresetManager().saveUserPreset (name));
        ASSERT_EQ (processor.getPresetManager().getCurrentPresetName(), name);
        processor.getStateInformation (linuxState);
    }
    const auto linuxXml = juce::AudioProcessor::getXmlFromBinary (linuxState.getData(), (int) linuxState.getSize());
    ASSERT_NE (linuxXml, nullptr);
    const auto presetKey = marvesta::CurrentPresetStore::presetFileKey().toString();
    const juce::File linuxPreset (linuxXml->getStringAttribute (presetKey));
    ASSERT_TRUE (linuxPreset.existsAsFile()) << linuxPreset.getFullPathName();

    // The same file in the same place of the Windows user's application
    // data, and the state naming it by its Windows path.
    const auto inAppData = linuxPreset.getRelativePathFrom (home.getFolder().getChildFile (".config"));
    if (ownPrefix())
    {
        waitForWineServer();
        juce::File (winePrefix()).deleteRecursively();
    }
    const auto user = makeWindowsUserFolder();
    ASSERT_NE (user, juce::File()) << "no user folder in the Wine prefix";
    const auto windowsPreset = user.getChildFile ("AppData/Roaming").getChildFile (inAppData);
    ASSERT_TRUE (windowsPreset.getParentDirectory().createDirectory());
    ASSERT_TRUE (linuxPreset.copyFileTo (windowsPreset));
    auto windowsXml = *linuxXml;
    windowsXml.setAttribute (presetKey, "C:\\users\\" + user.getFileName() + "\\AppData\\Roaming\\"
                                                 + inAppData.replaceCharacter ('/', '\\'));
    juce::MemoryBlock windowsState;
    juce::AudioProcessor::copyXmlToBinary (windowsXml, windowsState);
    const auto stateFile = testFolder.getChildFile ("preset-name.state");
    const auto windowsHostState = hostStateOf (windowsState);
    ASSERT_TRUE (stateFile.replaceWithData (windowsHostState.getData(), windowsHostState.getSize()));

    const auto reference = linuxWindow ({}, hostStateOf (linuxState));
    ASSERT_TRUE (reference.isValid());
    EXPECT_GT (changedPixels (reference, linuxWindow(), presetDisplay), 100) << "the Linux window does not show the name";
    forgetTheWindowsScale();
    const auto shown = showWindowsWindow ({ "--state-in", stateFile.getFullPathName().toStdString() });
    windowsPreset.deleteFile();
    ASSERT_TRUE (shown.shot.isValid()) << "no window showed; the host said:\n" << shown.output;
    EXPECT_EQ (shown.exitCode, 0) << "the host said:\n" << shown.output;
    savePicture (shown.shot, "window-win-preset-name.png");

    ASSERT_EQ (shown.shot.getBounds(), reference.getBounds());
    expectSameText (shown.shot, reference, presetDisplay);
    // A letter drawn as nothing takes no room either: the name ends short.
    const auto onLinux = textColumns (reference, presetName), onWindows = textColumns (shown.shot, presetName);
    EXPECT_NEAR (onWindows.getStart(), onLinux.getStart(), 2);
    EXPECT_NEAR (onWindows.getEnd(), onLinux.getEnd(), 2);
}
}
