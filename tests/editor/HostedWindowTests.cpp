// The built bundle's window opened through the project's VST3 host on an X
// display: every size with a screenshot, the host unable to resize it, and
// clicks inside the plug-in's embedded window (through the X server, as a
// user's would arrive) picking sizes, switching controls and driving LEARN,
// with the parameter gestures watched from the host's side.
#include "DisplayTestSupport.h"
#include "EditorTestSupport.h"

#include "UiScaleSettings.h"
#include "host/ParameterWatch.h"
#include "host/PluginHost.h"
#include "host/TestSignal.h"

namespace
{
using xtest::pump;

struct HostedWindow : public ::testing::Test
{
    edtest::TemporaryHome home;
    std::unique_ptr<PluginHost> host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    float scale = 1.0f;

    void SetUp() override
    {
        EDTEST_REQUIRE_DISPLAY();
        juce::String error;
        host = PluginHost::load (juce::File (MARVESTA_BUNDLE_PATH), error);
        ASSERT_NE (host, nullptr) << error;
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

    // Opens the size menu with a click and clicks its item (1 = 60 % .. 7 = 150 %).
    void pickSize (int item)
    {
        click ({ 872, 8, 78, 28 });
        auto menu = xtest::topmostMenuWindow();
        for (int waited = 0; menu.isEmpty() && waited < 3000; waited += 50)
        {
            pump (50);
            menu = xtest::topmostMenuWindow();
        }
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
}
