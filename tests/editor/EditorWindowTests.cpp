// The window as a real window on an X display with a window manager: its
// size per scale, the size choice and what it stores, closing it with a
// menu or a value editor open, and the built bundle's window opened through
// the project's VST3 host (with a screenshot of each of the seven sizes).
#include "EditorTestSupport.h"

#include "MarvestaEditor.h"
#include "UiScaleSettings.h"
#include "host/PluginHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace
{
// JUCE opens the X libraries itself and closes them at shutdown; what Xlib
// keeps for the process then looks leaked to LeakSanitizer. One more
// reference keeps Xlib loaded until the process ends.
[[maybe_unused]] void* const keepXlibLoaded = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// What the X server shows in a screen rectangle.
juce::Image grabScreen (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};
    juce::Image result;
    if (auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                 (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap))
    {
        result = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto p = XGetPixel (image, x, y);
                result.setPixelAt (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                       (juce::uint8) (p & 0xff)));
            }
        XDestroyImage (image);
    }
    XCloseDisplay (display);
    return result;
}

struct EditorWindow : public ::testing::Test
{
    edtest::TemporaryHome home;
    MarvestaProcessor processor;

    void SetUp() override { EDTEST_REQUIRE_DISPLAY(); }

    std::unique_ptr<MarvestaEditor> open()
    {
        auto editor = std::make_unique<MarvestaEditor> (processor);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (300);   // lets the window manager place and configure the new window
        return editor;
    }

    void store (const juce::String& text)
    {
        home.settingsFile().getParentDirectory().createDirectory();
        home.settingsFile().replaceWithText (text);
    }
};

TEST_F (EditorWindow, OpensAtTheScreenFitAndPickingSizesResizesAndStores)
{
    auto editor = open();
    ASSERT_NE (editor->getPeer(), nullptr);
    EXPECT_EQ (editor->getWidth(), 960);   // 1920 x 1080 screen: the fit is capped at 100 %
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_FALSE (home.settingsFile().exists());   // nothing written at opening

    auto& panel = editor->getPanel();
    struct Case { int item; int w, h; const char* stored; };
    const Case cases[] = { { 6, 1200, 750, "1.25" }, { 1, 576, 360, "0.60" }, { 7, 1440, 900, "1.50" },
                           { 5, 960, 600, "1.00" } };
    for (const auto& c : cases)
    {
        panel.uiSize.setSelectedId (c.item, juce::sendNotificationSync);
        pump (100);
        EXPECT_EQ (editor->getWidth(), c.w) << c.item;
        EXPECT_EQ (editor->getHeight(), c.h) << c.item;
        EXPECT_EQ (editor->getPeer()->getBounds().getWidth(), c.w) << c.item;
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 960, 600));
        EXPECT_EQ (home.settingsFile().loadFileAsString(), c.stored);
    }
}

TEST_F (EditorWindow, OpensAtTheStoredScaleAndWritesNothing)
{
    store ("1.25");
    const auto written = home.settingsFile().getLastModificationTime();
    pump (20);
    auto editor = open();
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 750);
    EXPECT_EQ (editor->getPanel().uiSize.getSelectedId(), 6);
    EXPECT_EQ (editor->getPanel().uiSize.getText(), "125 %");
    EXPECT_EQ (home.settingsFile().loadFileAsString(), "1.25");
    EXPECT_EQ (home.settingsFile().getLastModificationTime(), written);
}

TEST_F (EditorWindow, ClosingWithAMenuOrAValueEditorOpen)
{
    {
        auto editor = open();
        editor->getPanel().presetBar.showPresetMenu();
        pump (100);
        editor.reset();
        pump (100);
    }
    {
        auto editor = open();
        auto& knob = editor->getPanel().knobGain;
        knob.mouseDoubleClick (edtest::mouseEventAt (knob, { 85.0f, 85.0f }));
        pump (50);
        EXPECT_TRUE (knob.isValueEditorOpen());
        editor.reset();
        pump (100);
    }
    {
        auto editor = open();
        editor->getPanel().uiSize.showPopup();
        pump (100);
        editor.reset();
        pump (100);
    }
}

TEST_F (EditorWindow, TwoWindowsOfTwoInstancesAtOnceAndManyOpenings)
{
    MarvestaProcessor other;
    auto first = open();
    auto second = std::make_unique<MarvestaEditor> (other);
    second->addToDesktop (0);
    second->setVisible (true);
    pump (60);
    first.reset();
    pump (30);
    second->getPanel().refreshFromProcessor();
    second.reset();

    for (int i = 0; i < 20; ++i)
        open().reset();
}

//==============================================================================
struct HostedWindow : public ::testing::Test
{
    edtest::TemporaryHome home;
    std::unique_ptr<PluginHost> host;

    void SetUp() override
    {
        EDTEST_REQUIRE_DISPLAY();
        juce::String error;
        host = PluginHost::load (juce::File (MARVESTA_BUNDLE_PATH), error);
        ASSERT_NE (host, nullptr) << error;
    }

    void TearDown() override
    {
        host.reset();
        pump (50);
    }
};

TEST_F (HostedWindow, OpensEverySizeAndCannotBeResizedByTheHost)
{
    const float scales[] = { 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.25f, 1.5f };
    for (const auto scale : scales)
    {
        const auto text = juce::String (scale, 2);
        home.settingsFile().getParentDirectory().createDirectory();
        home.settingsFile().replaceWithText (text);

        std::unique_ptr<juce::AudioProcessorEditor> editor (host->getInstance().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), juce::roundToInt (960.0f * scale)) << text;
        EXPECT_EQ (editor->getHeight(), juce::roundToInt (600.0f * scale)) << text;
        EXPECT_FALSE (editor->isResizable()) << text;

        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (false);
        pump (700);

        const auto percent = juce::roundToInt (scale * 100.0f);
        const auto shot = grabScreen (editor->getScreenBounds());
        ASSERT_TRUE (shot.isValid());
        auto file = juce::File (MARVESTA_WINDOW_SHOTS).getChildFile ("window-" + juce::String (percent) + ".png");
        file.deleteFile();
        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
        }
        // The panel's background shows at the window's bottom-left corner.
        EXPECT_TRUE (edtest::colourNear (shot.getPixelAt (3, shot.getHeight() - 3), juce::Colour (0xff0d1218), 4))
            << text;
        EXPECT_EQ (home.settingsFile().loadFileAsString(), text);   // opening writes nothing

        editor.reset();
        pump (50);
    }
}
}
