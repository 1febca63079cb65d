// The built bundle's window opened through the project's VST3 host on an X
// display: every size with a screenshot, the host unable to resize it, and
// clicks and keys inside the plug-in's embedded window (through the X server,
// as a user's would arrive) picking sizes, switching controls, driving LEARN
// and naming presets, with the parameter gestures watched from the host's
// side.
#include "tests/support/x11/DisplayTestSupport.h"
#include "tests/editor/EditorTestSupport.h"

#include "engine/presets/CurrentPresetStore.h"
#include "editor/UiScaleSettings.h"
#include "host/ParameterWatch.h"
#include "host/PluginHost.h"
#include "tests/support/SpawnArray.h"
#include "host/TestSignal.h"

#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

extern char** environ;

namespace
{
using xtest::pump;

struct HostedWindow : public ::testing::Test
{
    testsupport::TemporaryHome home;
    std::unique_ptr<PluginHost> host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    float scale = 1.0f;
    // Hosts differ in where their window keeps the keyboard focus: JUCE's
    // embedding hands it to the plug-in's window (XEmbed) when its own view
    // takes it; a host whose window takes it itself (as marvesta-host's
    // does) keeps the X focus on its own window, and the plug-in's window
    // takes it only on a click.
    bool hostKeepsFocus = false;

    void SetUp() override
    {
        MARVESTA_REQUIRE_DISPLAY();
        loadHost();
    }

    void loadHost()
    {
        host.reset();
        juce::String error;
        host = PluginHost::load (juce::File (MARVESTA_BUNDLE_PATH), error);
        ASSERT_NE (host, nullptr) << error;
    }

    // Every preset file in the test's home, wherever the plug-in keeps them.
    juce::Array<juce::File> userPresetFiles() const
    {
        return home.getFolder().findChildFiles (juce::File::findFiles, true, "*.mrvspreset");
    }

    // The path of the current user preset, as the plug-in's own state block
    // holds it: JUCE's VST3 host keeps that block, as the plug-in wrote it,
    // in the "IComponent" element of its own state.
    juce::String currentPresetFile()
    {
        const auto block = host->saveState();
        const auto outer = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        juce::MemoryBlock component;
        if (outer == nullptr || outer->getChildByName ("IComponent") == nullptr
            || ! component.fromBase64Encoding (outer->getChildByName ("IComponent")->getAllSubText()))
            return "(no state)";
        const auto* bytes = static_cast<const char*> (component.getData());
        const char magic[] = "VC2!";   // the start of a block that copyXmlToBinary wrote
        const auto* found = std::search (bytes, bytes + component.getSize(), magic, magic + 4);
        const auto state = juce::AudioProcessor::getXmlFromBinary (found, (int) (bytes + component.getSize() - found));
        return state != nullptr ? state->getStringAttribute (marvesta::CurrentPresetStore::presetFileKey()) : "(no state)";
    }

    void TearDown() override
    {
        editor.reset();
        host.reset();
        pump (50);
    }

    void storeScale (const juce::String& text)
    {
        home.settingsFile().getParentDirectory().createDirectory();
        home.settingsFile().replaceWithText (text);
        // Dated in the past, so that any later write, even of the same text,
        // shows in the file's time (which holds whole seconds only).
        home.settingsFile().setLastModificationTime (storedTime);
    }
    const juce::Time storedTime { 2020, 0, 1, 12, 0 };

    // Opens the plug-in's window (the host's side of it) on the desktop.
    void openWindow (float storedScale)
    {
        scale = storedScale;
        storeScale (juce::String (storedScale, 2));
        editor.reset (host->getInstance().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (20, 20);
        editor->setWantsKeyboardFocus (hostKeepsFocus);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (false);
        pump (700);   // the window manager maps it and the plug-in paints

        // A first click on the empty background below the meters gives the
        // window the focus, as a user's first click would; a menu opened
        // before the plug-in knows it has the focus would close at once.
        ASSERT_TRUE (xtest::clickAt (onScreen ({ 100.0f, 594.0f })));
        pump (300);
    }

    // A new host on no user presets, its window open at 100 %, the keyboard
    // focus kept where such a host keeps it.
    void openFreshWindow (bool keepsFocus)
    {
        hostKeepsFocus = keepsFocus;
        for (const auto& file : userPresetFiles())
            file.deleteFile();
        loadHost();
        openWindow (1.0f);
    }

    // The screen position of a point of the panel (in its 960 x 600 design
    // coordinates) at the window's present scale.
    juce::Point<int> onScreen (juce::Point<float> panelPoint) const
    {
        return editor->getScreenPosition() + (panelPoint * scale).roundToInt();
    }

    void click (juce::Rectangle<int> panelArea)
    {
        ASSERT_TRUE (xtest::clickAt (onScreen (panelArea.toFloat().getCentre())));
    }

    // What the window shows in an area of the panel.
    juce::Image grab (juce::Rectangle<int> panelArea) const
    {
        const auto topLeft = onScreen (panelArea.getTopLeft().toFloat());
        const auto bottomRight = onScreen (panelArea.getBottomRight().toFloat());
        return xtest::grabScreen ({ topLeft, bottomRight });
    }

    // Keys go to the window with the X input focus: after a click that is
    // the plug-in's own window, the innermost one under the pointer (JUCE's
    // window takes the focus on a press, and the host hands it over too).
    ::testing::AssertionResult keysReachThePlugInAt (juce::Rectangle<int> panelArea) const
    {
        const auto pluginWindow = xtest::windowAt (onScreen (panelArea.toFloat().getCentre()));
        for (int waited = 0; waited < 3000 && xtest::inputFocusWindow() != pluginWindow; waited += 50)
            pump (50);
        if (pluginWindow != 0 && xtest::inputFocusWindow() == pluginWindow)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the X input focus is on window " << xtest::inputFocusWindow()
                                             << ", not on the plug-in's window " << pluginWindow;
    }

    // The menu window that a click opened, once it shows; empty when none
    // does.
    static juce::Rectangle<int> openedMenu()
    {
        auto menu = xtest::topmostMenuWindow();
        for (int waited = 0; menu.isEmpty() && waited < 3000; waited += 50)
        {
            pump (50);
            menu = xtest::topmostMenuWindow();
        }
        return menu;
    }

    // Opens the size menu with a click and clicks its item (1 = 60 % .. 7 = 150 %).
    void pickSize (int item)
    {
        click ({ 872, 8, 78, 28 });
        const auto menu = openedMenu();
        ASSERT_FALSE (menu.isEmpty()) << "the size menu did not open";
        ASSERT_GE (menu.getY(), editor->getScreenY() + juce::roundToInt (30 * scale));   // below the box
        const auto itemHeight = menu.getHeight() / 7.0f;
        ASSERT_TRUE (xtest::clickAt ({ menu.getCentreX(), menu.getY() + juce::roundToInt ((item - 0.5f) * itemHeight) }));
        pump (300);
        scale = UiScaleSettings::get().scales[(size_t) item - 1];
    }
};

TEST_F (HostedWindow, OpensEverySizeAndCannotBeResizedByTheHost)
{
    const float scales[] = { 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.25f, 1.5f };
    for (const auto s : scales)
    {
        const auto text = juce::String (s, 2);
        openWindow (s);
        EXPECT_EQ (editor->getWidth(), juce::roundToInt (960.0f * s)) << text;
        EXPECT_EQ (editor->getHeight(), juce::roundToInt (600.0f * s)) << text;
        EXPECT_FALSE (editor->isResizable()) << text;

        const auto shot = xtest::grabScreen (editor->getScreenBounds());
        ASSERT_TRUE (shot.isValid());
        const auto percent = juce::roundToInt (s * 100.0f);
        EXPECT_TRUE (xtest::savePng (shot, juce::File (MARVESTA_WINDOW_SHOTS).getChildFile ("window-" + juce::String (percent) + ".png")));
        // The panel's background shows at the window's bottom-left corner.
        EXPECT_TRUE (edtest::colourNear (shot.getPixelAt (3, shot.getHeight() - 3), juce::Colour (0xff0d1218), 4)) << text;
        EXPECT_EQ (home.settingsFile().loadFileAsString(), text);   // opening writes nothing
        EXPECT_EQ (home.settingsFile().getLastModificationTime(), storedTime) << text;

        editor.reset();
        pump (50);
    }
}

TEST_F (HostedWindow, PickingSizesInsideTheWindowResizesItAndStoresTheScale)
{
    openWindow (1.0f);
    ASSERT_EQ (editor->getWidth(), 960);

    pickSize (6);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 750);
    EXPECT_EQ (home.settingsFile().loadFileAsString(), "1.25");

    pickSize (1);
    EXPECT_EQ (editor->getWidth(), 576);
    EXPECT_EQ (editor->getHeight(), 360);
    EXPECT_EQ (home.settingsFile().loadFileAsString(), "0.60");

    // The smaller window still shows the panel, drawn at the new scale.
    pump (300);
    const auto shot = xtest::grabScreen (editor->getScreenBounds());
    ASSERT_TRUE (shot.isValid());
    xtest::savePng (shot, juce::File (MARVESTA_WINDOW_SHOTS).getChildFile ("window-picked-60.png"));
    EXPECT_TRUE (edtest::colourNear (shot.getPixelAt (3, shot.getHeight() - 3), juce::Colour (0xff0d1218), 4));
}

// A host records automation from the gestures: every change a click makes
// must arrive between a begin and an end of the same parameter.
::testing::AssertionResult oneGestureAround (const juce::StringArray& events, const juce::String& value)
{
    int begins = 0, ends = 0;
    for (const auto& e : events)
    {
        begins += e == "begin" ? 1 : 0;
        ends += e == "end" ? 1 : 0;
    }
    if (begins == 1 && ends == 1 && events[0] == "begin" && events[events.size() - 1] == "end"
        && events.contains ("value " + value))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "events: " << events.joinIntoString (", ");
}

TEST_F (HostedWindow, ClicksReachTheHostInsideOneGestureEach)
{
    openWindow (1.0f);
    ParameterWatch watch (host->getInstance());

    struct Case { const char* what; juce::Rectangle<int> area; const char* id; const char* value; };
    const Case cases[] = {
        { "MIX", { 702, 122, 117, 32 }, "mode", "MIX" },
        { "MASTER", { 827, 122, 117, 32 }, "mode", "MASTER" },
        { "quick -11", { 784, 290, 78, 28 }, "targetLufs", "-11.0 LUFS" },
        { "quick -9", { 866, 290, 78, 28 }, "targetLufs", "-9.0 LUFS" },
        { "DELTA", { 18, 502, 76, 32 }, "delta", "On" },
        { "MATCH", { 100, 502, 76, 32 }, "matchLevel", "On" },
    };
    for (const auto& c : cases)
    {
        watch.clear();
        click (c.area);
        EXPECT_TRUE (oneGestureAround (watch.eventsOf (c.id), c.value)) << c.what;
        for (const auto& e : watch.getEvents())
            EXPECT_TRUE (e.endsWith (c.id) || e.startsWith ("value " + juce::String (c.id) + " ")) << c.what << ": " << e;
    }
    EXPECT_EQ (host->getParameterText ("mode"), "MASTER");
    EXPECT_EQ (host->getParameterText ("targetLufs").getFloatValue(), -9.0f);
    EXPECT_GT (host->getParameterNormalised ("delta"), 0.5f);
}

TEST_F (HostedWindow, LearnDrivenFromTheWindowWritesTheGainInOneGesture)
{
    host->prepare (48000.0, 512);
    openWindow (1.0f);
    ParameterWatch watch (host->getInstance());
    const juce::Rectangle<int> learn { 18, 352, 240, 44 };

    // Twice with no audio in between: nothing to learn, GAIN untouched.
    click (learn);
    click (learn);
    pump (500);
    EXPECT_TRUE (watch.eventsOf ("gain").isEmpty()) << watch.getEvents().joinIntoString (", ");
    EXPECT_EQ (host->getParameterText ("gain").getFloatValue(), 0.0f);

    // A capture of music, then the analysis on the plug-in's threads.
    click (learn);
    TestSignal::Settings music;
    music.seconds = 8.0;
    music.levelDb = -20.0f;
    auto audio = TestSignal::generate (music);
    host->process (audio, 512);
    click (learn);
    for (int i = 0; i < 200 && watch.eventsOf ("gain").isEmpty(); ++i)
        pump (50);
    pump (100);

    const auto events = watch.eventsOf ("gain");
    ASSERT_FALSE (events.isEmpty()) << "no learned GAIN arrived";
    EXPECT_EQ (events[0], "begin");
    EXPECT_EQ (events[events.size() - 1], "end");
    EXPECT_EQ (events.size(), 3) << events.joinIntoString (", ");
    EXPECT_GT (host->getParameterText ("gain").getFloatValue(), 1.0f);   // a quiet song gets louder
}

// Two pictures of one area alike but for the last bit of the edges' smoothing
// (which depends on what else was repainted with them).
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! edtest::colourNear (a.getPixelAt (x, y), b.getPixelAt (x, y), 6))
                return false;
    return true;
}

// The panel's parts that the keyboard tests click, in design coordinates.
const juce::Rectangle<int> background { 60, 580, 80, 16 };
const juce::Rectangle<int> saveStamp { 754, 6, 50, 32 };
const juce::Rectangle<int> deleteStamp { 810, 6, 50, 32 };   // NO takes its place in the question
const juce::Rectangle<int> presetDisplay { 559, 6, 161, 32 };
const juce::Rectangle<int> sizeBox { 872, 8, 78, 28 };

// Both ways in which hosts keep the keyboard focus.
const struct { const char* what; bool hostKeepsFocus; } hostFocusCases[] = {
    { "the host hands the focus to the plug-in's window", false },
    { "the host keeps the focus on its own window", true },
};

// Keys must never change a setting: the window has no keyboard control but
// its text editors. After a click on each kind of control, the keys that
// press, step and walk JUCE's controls reach the plug-in and do nothing.
TEST_F (HostedWindow, KeysChangeNothingAfterAClickOnAnyControl)
{
    // Each click, and the click that undoes what it opened once the keys
    // are done.
    struct Case { const char* what; juce::Rectangle<int> area; juce::Rectangle<int> closing; bool question, menu; };
    const Case cases[] = {
        { "a stamp (DEL: the question about the preset shows YES and NO)", deleteStamp, deleteStamp, true, false },
        { "the background", background, {}, false, false },
        { "a knob", { 702, 366, 80, 80 }, {}, false, false },
        { "an LED button (DELTA)", { 18, 502, 76, 32 }, {}, false, false },
        { "a chevron (<)", { 531, 6, 22, 32 }, {}, false, false },
        { "the size box (its menu shows)", sizeBox, background, false, true },
    };
    // Down first: in an open menu it moves off the current item, so that
    // Return would pick another one.
    const unsigned long keys[] = { XK_Down, XK_Return, XK_Up, XK_space, XK_Tab, XK_ISO_Left_Tab,
                                   XK_Left, XK_Right, XK_KP_Enter };

    for (const auto& arrangement : hostFocusCases)
    {
        SCOPED_TRACE (arrangement.what);
        openFreshWindow (arrangement.hostKeepsFocus);

        // A user preset is current, so that DEL asks about it and a YES
        // pressed by a key would delete it.
        click (saveStamp);
        ASSERT_TRUE (xtest::typeText ("Keep\n"));
        pump (400);
        ASSERT_EQ (userPresetFiles().size(), 1) << "naming by typing failed";
        ASSERT_EQ (currentPresetFile(), userPresetFiles()[0].getFullPathName());
        ParameterWatch watch (host->getInstance());
        const auto settings = home.settingsFile().loadFileAsString();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            click (c.area);
            pump (200);
            ASSERT_TRUE (keysReachThePlugInAt (c.area));
            ASSERT_EQ (xtest::topmostMenuWindow().isEmpty(), ! c.menu);
            // YES (its red stripe) stands where SAVE stood while the question shows.
            ASSERT_EQ (edtest::countPixelsNear (grab (saveStamp), { 2, 0, 46, 3 }, juce::Colour (0xffe04848), 50) > 60, c.question);
            watch.clear();
            const auto state = host->saveState();

            for (const auto key : keys)
                ASSERT_TRUE (xtest::pressKey (key));
            pump (400);

            EXPECT_TRUE (watch.getEvents().isEmpty()) << watch.getEvents().joinIntoString (", ");
            EXPECT_TRUE (host->saveState() == state) << "the plug-in's state changed";
            EXPECT_EQ (userPresetFiles().size(), 1) << "the user preset was deleted";
            EXPECT_EQ (editor->getWidth(), 960);
            EXPECT_EQ (home.settingsFile().loadFileAsString(), settings);

            if (! c.closing.isEmpty())
                click (c.closing);   // NO, or a click beside the menu
            EXPECT_TRUE (xtest::topmostMenuWindow().isEmpty());
        }
        editor.reset();
        pump (50);
    }
}

// Escape closes an open menu, as everywhere, and picks nothing, not even the
// item under the pointer; every other key stays inert in a menu (see above).
TEST_F (HostedWindow, EscapeClosesAnOpenMenuAndPicksNothing)
{
    struct Case { const char* what; juce::Rectangle<int> opener; };
    const Case cases[] = {
        { "the preset menu", presetDisplay },
        { "the size menu", sizeBox },
    };

    for (const auto& arrangement : hostFocusCases)
    {
        SCOPED_TRACE (arrangement.what);
        openFreshWindow (arrangement.hostKeepsFocus);
        ParameterWatch watch (host->getInstance());
        const auto settings = home.settingsFile().loadFileAsString();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            click (c.opener);
            const auto menu = openedMenu();
            ASSERT_FALSE (menu.isEmpty()) << "the menu did not open";
            // Keys go to the window with the X focus: the plug-in's, or the
            // menu's own (the preset menu opens during the press and takes
            // the focus).
            const auto pluginWindow = xtest::windowAt (onScreen (c.opener.toFloat().getCentre()));
            const auto menuWindow = xtest::windowAt (menu.getCentre());
            auto focusIsOurs = [&] { const auto w = xtest::inputFocusWindow(); return w != 0 && (w == pluginWindow || w == menuWindow); };
            for (int waited = 0; waited < 3000 && ! focusIsOurs(); waited += 50)
                pump (50);
            ASSERT_TRUE (focusIsOurs()) << "the X input focus is on window " << xtest::inputFocusWindow();
            // The pointer lights the item in the middle of the menu.
            ASSERT_TRUE (xtest::moveTo (menu.getCentre()));
            pump (300);
            watch.clear();
            const auto state = host->saveState();

            ASSERT_TRUE (xtest::pressKey (XK_Escape));
            for (int waited = 0; waited < 3000 && ! xtest::topmostMenuWindow().isEmpty(); waited += 50)
                pump (50);
            pump (300);

            const bool closed = xtest::topmostMenuWindow().isEmpty();
            EXPECT_TRUE (closed) << "the menu is still open";
            EXPECT_TRUE (watch.getEvents().isEmpty()) << watch.getEvents().joinIntoString (", ");
            EXPECT_TRUE (host->saveState() == state) << "the plug-in's state changed";
            EXPECT_EQ (editor->getWidth(), 960);
            EXPECT_EQ (home.settingsFile().loadFileAsString(), settings);
            if (! closed)
                click (background);
        }
        editor.reset();
        pump (50);
    }
}

// A preset is named by typing: SAVE, the name, Return makes the file of that
// name, current and shown; Escape leaves nothing behind. A click into the
// name field on the way (which takes the focus from the plug-in's window for
// a moment when the window manager focuses the host's window) keeps the
// naming going.
TEST_F (HostedWindow, TypingANameSavesThePresetUnderIt)
{
    // A desktop's UTF-8 locale, in which X hands out typed letters beyond
    // ASCII (JUCE reads them in the locale of the environment).
    struct Utf8Locale
    {
        Utf8Locale() { setenv ("LC_ALL", "C.UTF-8", 1); }
        ~Utf8Locale() { previous != nullptr ? (void) setenv ("LC_ALL", previous->toRawUTF8(), 1) : (void) unsetenv ("LC_ALL"); }
        std::unique_ptr<juce::String> previous { std::getenv ("LC_ALL") != nullptr ? new juce::String (std::getenv ("LC_ALL")) : nullptr };
    } locale;
    const auto typedName = juce::String::fromUTF8 ("Mix 2 \xc3\x9c");   // "Mix 2 U-umlaut"

    for (const auto& arrangement : hostFocusCases)
    {
        SCOPED_TRACE (arrangement.what);
        openFreshWindow (arrangement.hostKeepsFocus);
        ASSERT_TRUE (userPresetFiles().isEmpty());
        const auto before = grab (presetDisplay);

        click (saveStamp);
        ASSERT_TRUE (keysReachThePlugInAt (saveStamp));
        ASSERT_TRUE (xtest::typeText (typedName.substring (0, 5)));
        const juce::Rectangle<int> fieldEnd { presetDisplay.getRight() - 12, presetDisplay.getY() + 8, 8, 16 };
        click (fieldEnd);   // the window manager takes the focus with the press close behind
        ASSERT_TRUE (xtest::typeText (typedName.substring (5, 6)));
        // A slower window manager (or a loaded machine): the focus leaves the
        // plug-in's window a while before the press arrives.
        ASSERT_TRUE (xtest::moveTo (onScreen (fieldEnd.toFloat().getCentre())));
        ASSERT_TRUE (xtest::setInputFocus ((unsigned long) editor->getPeer()->getNativeHandle()));
        pump (300);
        click (fieldEnd);
        ASSERT_TRUE (xtest::typeText (typedName.substring (6)));
        ASSERT_TRUE (xtest::pressKey (XK_Return));
        pump (400);
        click (background);   // the pointer off the display, as before

        const auto files = userPresetFiles();
        ASSERT_EQ (files.size(), 1);
        EXPECT_EQ (files[0].getFileNameWithoutExtension(), typedName);
        EXPECT_EQ (currentPresetFile(), files[0].getFullPathName());
        const auto saved = grab (presetDisplay);
        EXPECT_FALSE (sameImage (saved, before)) << "the display still shows what it showed before";

        // Escape: no file, the display as it was.
        click (saveStamp);
        ASSERT_TRUE (xtest::typeText ("Not this"));
        ASSERT_TRUE (xtest::pressKey (XK_Escape));
        pump (400);
        click (background);
        EXPECT_EQ (userPresetFiles(), files);
        EXPECT_EQ (currentPresetFile(), files[0].getFullPathName());
        EXPECT_TRUE (sameImage (grab (presetDisplay), saved)) << "the display does not show the saved preset";
        editor.reset();
        pump (50);
    }
}

// Users confirm a typed name with the button they began with: a click on
// SAVE saves it as Return does. With nothing typed, it saves nothing and the
// display comes back, no empty editor.
TEST_F (HostedWindow, ClickingSaveAgainSavesTheTypedName)
{
    for (const auto& arrangement : hostFocusCases)
    {
        SCOPED_TRACE (arrangement.what);
        openFreshWindow (arrangement.hostKeepsFocus);
        const auto before = grab (presetDisplay);

        click (saveStamp);
        ASSERT_TRUE (keysReachThePlugInAt (saveStamp));
        ASSERT_TRUE (xtest::typeText ("Loud master"));
        click (saveStamp);
        pump (400);

        const auto files = userPresetFiles();
        ASSERT_EQ (files.size(), 1) << "nothing was saved";
        EXPECT_EQ (files[0].getFileNameWithoutExtension(), "Loud master");
        EXPECT_EQ (currentPresetFile(), files[0].getFullPathName());
        const auto saved = grab (presetDisplay);
        EXPECT_FALSE (sameImage (saved, before)) << "the display does not show the saved preset";

        click (saveStamp);
        click (saveStamp);
        pump (400);
        EXPECT_EQ (userPresetFiles(), files);
        EXPECT_TRUE (sameImage (grab (presetDisplay), saved)) << "the display does not show the saved preset again";
        editor.reset();
        pump (50);
    }
}

// A knob's value is typed into the editor that a double-click opens: Return,
// a press anywhere but in the editor (the knob's own included), or the focus
// going elsewhere (the user turning to the host's window) sets the typed
// value inside one gesture; Escape sets nothing. A click into the editor on
// the way (to place the caret) keeps it open, though the window manager takes
// the X focus from the plug-in's window for it: at once, with the press close
// behind, or (a slower window manager, a loaded machine) a while before the
// press arrives.
TEST_F (HostedWindow, TypingAKnobsValueSetsItInOneGesture)
{
    const juce::Rectangle<int> gainKnob { 53, 124, 170, 170 }, ceilingKnob { 702, 366, 80, 80 };
    enum Caret { allSelected, clickIntoEditor, focusAwayThenClickIntoEditor };
    enum Finish { returnKey, escapeKey, clickElsewhere, clickOnTheKnob, focusElsewhere };
    struct Case { const char* what; juce::Rectangle<int> knob; const char* id; Caret caret; const char* typed; Finish finish; const char* value; };
    const Case cases[] = {
        { "GAIN, Return", gainKnob, "gain", allSelected, "5.5", returnKey, "5.5 dB" },
        { "CEILING, a click into the editor, Return", ceilingKnob, "ceiling", clickIntoEditor, "-2.5", returnKey, "-2.5 dBTP" },
        { "GAIN, a click into the editor, a click elsewhere", gainKnob, "gain", clickIntoEditor, "-3", clickElsewhere, "-3.0 dB" },
        { "CEILING, the focus away before a click into the editor, Return", ceilingKnob, "ceiling", focusAwayThenClickIntoEditor, "-1.5", returnKey, "-1.5 dBTP" },
        { "CEILING, a click elsewhere", ceilingKnob, "ceiling", allSelected, "-0.5", clickElsewhere, "-0.5 dBTP" },
        { "GAIN, a click on the knob beside the editor", gainKnob, "gain", allSelected, "7", clickOnTheKnob, "7.0 dB" },
        { "GAIN, the focus to the host's window", gainKnob, "gain", allSelected, "12", focusElsewhere, "12.0 dB" },
        { "CEILING, a click into the editor, Escape", ceilingKnob, "ceiling", clickIntoEditor, "-2", escapeKey, nullptr },
    };

    for (const auto& arrangement : hostFocusCases)
    {
        SCOPED_TRACE (arrangement.what);
        openFreshWindow (arrangement.hostKeepsFocus);
        ParameterWatch watch (host->getInstance());

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const auto before = host->getParameterText (c.id);
            const auto centre = c.knob.toFloat().getCentre();
            ASSERT_TRUE (xtest::doubleClickAt (onScreen (centre)));
            pump (200);
            ASSERT_TRUE (keysReachThePlugInAt (c.knob));
            watch.clear();   // the two presses on the knob each make an empty gesture

            if (c.caret != allSelected)
            {
                // The right end of the editor, which lies across the knob's centre.
                const auto caret = onScreen ({ (float) c.knob.getRight() - 6.0f, centre.y });
                if (c.caret == focusAwayThenClickIntoEditor)
                {
                    ASSERT_TRUE (xtest::moveTo (caret));
                    ASSERT_TRUE (xtest::setInputFocus ((unsigned long) editor->getPeer()->getNativeHandle()));
                    pump (300);
                }
                ASSERT_TRUE (xtest::clickAt (caret));
                pump (200);
                for (int i = 0; i < 6; ++i)
                    ASSERT_TRUE (xtest::pressKey (XK_BackSpace));
            }
            ASSERT_TRUE (xtest::typeText (c.typed));

            if (c.finish == clickElsewhere)
                click (background);
            else if (c.finish == clickOnTheKnob)
                ASSERT_TRUE (xtest::clickAt (onScreen ({ centre.x, (float) c.knob.getY() + 20.0f })));
            else if (c.finish == focusElsewhere)
            {
                ASSERT_TRUE (xtest::moveTo (editor->getScreenBounds().getBottomRight() + juce::Point<int> (40, 40)));
                ASSERT_TRUE (xtest::setInputFocus ((unsigned long) editor->getPeer()->getNativeHandle()));
            }
            else
                ASSERT_TRUE (xtest::pressKey (c.finish == returnKey ? XK_Return : XK_Escape));
            pump (400);

            if (c.value != nullptr)
            {
                EXPECT_TRUE (oneGestureAround (watch.eventsOf (c.id), c.value));
                EXPECT_EQ (watch.getEvents().size(), 3) << watch.getEvents().joinIntoString (", ");
            }
            else
            {
                EXPECT_TRUE (watch.getEvents().isEmpty()) << watch.getEvents().joinIntoString (", ");
                EXPECT_EQ (host->getParameterText (c.id), before);
            }
        }
        editor.reset();
        pump (50);
    }
}

// The voluntary sleeps of all the threads of a process so far: each one is a
// wake-up to come.
double wakeUpsOf (pid_t pid)
{
    double total = 0.0;
    const auto tasks = juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false);
    for (const auto& task : tasks)
    {
        juce::StringArray lines;
        lines.addLines (task.getChildFile ("status").loadFileAsString());
        for (const auto& line : lines)
            if (line.startsWith ("voluntary_ctxt_switches:"))
                total += line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
    }
    return total;
}

// Two looks at the window that differ somewhere.
bool picturesDiffer (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;
    return false;
}

// The host tool's window with nothing playing: the whole host process sleeps
// nearly all the time, since the window wakes nothing at the display's rate
// and the refresh slows down while nothing can change. The host runs in a
// process of its own, so that only its wake-ups count (this test's message
// loop polls); most of those that remain are the host's own (JUCE's VST3
// hosting flushes parameters 60 times a second).
TEST (HostedWindowAtRest, TheHostWithTheWindowOpenWakesRarely)
{
    MARVESTA_REQUIRE_DISPLAY();
    testsupport::TemporaryHome home;

    const std::vector<std::string> arguments { MARVESTA_HOST_CLI, "window", MARVESTA_BUNDLE_PATH, "--seconds", "60" };
    const auto log = home.getFolder().getChildFile ("host.log");
    const auto logPath = log.getFullPathName().toStdString();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init (&files);
    posix_spawn_file_actions_addopen (&files, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&files, 1, 2);
    pid_t pid = 0;
    auto argv = spawnArray (arguments);
    ASSERT_EQ (posix_spawn (&pid, argv[0], &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy (&files);
    struct Ender
    {
        pid_t pid;
        ~Ender() { kill (pid, SIGTERM); int status = 0; waitpid (pid, &status, 0); }
    } ender { pid };

    juce::Rectangle<int> window;
    for (int waited = 0; window.isEmpty() && waited < 30000; waited += 100)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        window = xtest::windowNamed ("MARVESTA (marvesta-host)");
    }
    ASSERT_FALSE (window.isEmpty()) << "the host's window did not show; it said:\n" << log.loadFileAsString();

    // Two seconds to paint and come to rest, then three seconds measured.
    std::this_thread::sleep_for (std::chrono::seconds (2));
    const auto wakeUps0 = wakeUpsOf (pid);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (std::chrono::seconds (3));
    const auto perSecond = (wakeUpsOf (pid) - wakeUps0) / std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
    // With a vblank tick for each window and the refresh at its full rate,
    // the host and its plug-in woke some 1,300 times a second; now some 450,
    // most of them the host's own.
    EXPECT_LT (perSecond, 800.0) << "wake-ups a second of the host with the window at rest";
}

// The window come to rest, then music through the plug-in from a thread of
// its own, as a DAW's audio thread plays it: the meters move within a
// fraction of a second, and keep moving at the refresh's full rate.
TEST_F (HostedWindow, MetersMoveAgainWhenMusicStartsAfterRest)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    host->prepare (rate, block);
    openWindow (1.0f);
    pump (2500);   // nothing moves: the refresh comes to rest

    const juce::Rectangle<int> meters { 274, 90, 412, 496 };
    const auto rest = grab (meters);
    ASSERT_TRUE (rest.isValid());

    TestSignal::Settings settings;
    settings.seconds = 10.0;
    auto music = TestSignal::generate (settings);
    std::atomic<bool> playing { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, block);
        auto next = std::chrono::steady_clock::now();
        for (int position = 0; playing.load(); position = (position + block) % (music.getNumSamples() - block))
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, music, c, position, block);
            host->process (buffer, block);
            next += std::chrono::microseconds ((long long) (block * 1e6 / rate));
            std::this_thread::sleep_until (next);
        }
    });
    struct Stopper
    {
        std::atomic<bool>& playing;
        std::thread& audio;
        ~Stopper() { playing.store (false); audio.join(); }
    } stopper { playing, audio };

    auto shot = rest;
    int waited = 0;
    for (; waited < 5000 && ! picturesDiffer (shot, rest); waited += 50)
    {
        pump (50);
        shot = grab (meters);
    }
    ASSERT_TRUE (picturesDiffer (shot, rest)) << "the meters did not move when the music started";

    // At the full rate nearly every look finds something new; at the rest
    // rate, one in four or five.
    int changes = 0;
    for (int i = 0; i < 20; ++i)
    {
        pump (60);
        auto next = grab (meters);
        changes += picturesDiffer (next, shot) ? 1 : 0;
        shot = next;
    }
    EXPECT_GE (changes, 10) << "of 20 looks at the meters 60 ms apart while the music plays";
}
}
