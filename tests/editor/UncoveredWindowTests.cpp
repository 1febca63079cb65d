// What a menu or JUCE's own file chooser covered in the built bundle's window
// is painted again as soon as it closes, with nothing playing and the pointer
// away from the window, so that no event of the window's own comes to wake
// it: in the project's host tool (its own process, driven through the X
// server) and in a host that embeds the plug-in's view in a window of its
// own, as a DAW does (JUCE's VST3 hosting, in this process). The machine has
// no external file dialog, so the chooser is JUCE's, a window of the
// plug-in's process; the window manager (openbox) does no compositing.
#include "tests/support/x11/DisplayTestSupport.h"
#include "tests/editor/EditorTestSupport.h"

#include "host/PluginHost.h"

#include <X11/keysym.h>

namespace
{
using xtest::pump;

// A corner of the screen that no window covers, for the pointer to wait at.
const juce::Point<int> away { 1900, 1060 };

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return -1;
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

// The picture without the info bar, which keeps the help of the last part
// that the pointer was over: a click that opens a menu leaves it there.
juce::Image withoutInfoBar (const juce::Image& picture)
{
    if (! picture.isValid())
        return {};
    auto copy = picture.createCopy();
    copy.clear ({ 0, 44, copy.getWidth(), 36 });
    return copy;
}

// The window's picture once two grabs in a row agree.
juce::Image settledPicture (juce::Rectangle<int> window)
{
    auto last = xtest::grabScreen (window);
    for (int i = 0; i < 30; ++i)
    {
        pump (150);
        auto now = xtest::grabScreen (window);
        if (differingPixels (now, last) == 0)
            return now;
        last = now;
    }
    return last;
}

// How many pixels of the window still differ from its picture from before,
// a moment after something over it closed; 0 as soon as it shows that
// picture again.
int differingAfterClose (juce::Rectangle<int> window, const juce::Image& before)
{
    int differing = -1;
    juce::Image after;
    for (int waited = 0; waited < 1500 && differing != 0; waited += 100)
    {
        pump (100);
        after = xtest::grabScreen (window);
        differing = differingPixels (withoutInfoBar (after), withoutInfoBar (before));
    }
    if (differing != 0)
    {
        static int failures = 0;
        const auto name = "uncovered-" + juce::String (++failures);
        xtest::savePng (before, juce::File::getCurrentWorkingDirectory().getChildFile (name + "-before.png"));
        xtest::savePng (after, juce::File::getCurrentWorkingDirectory().getChildFile (name + "-after.png"));
    }
    return differing;
}

juce::Rectangle<int> waitForMenu (bool open)
{
    auto menu = xtest::topmostMenuWindow();
    for (int waited = 0; menu.isEmpty() == open && waited < 3000; waited += 50)
    {
        pump (50);
        menu = xtest::topmostMenuWindow();
    }
    return menu;
}

juce::Rectangle<int> waitForWindow (const juce::String& title, bool shown)
{
    auto bounds = xtest::windowNamed (title);
    for (int waited = 0; bounds.isEmpty() == shown && waited < 10000; waited += 50)
    {
        pump (50);
        bounds = xtest::windowNamed (title);
    }
    return bounds;
}

// The window's picture with the pointer away, after it passed over a part
// (which leaves that part's help in the info bar).
juce::Image pictureAfterHovering (juce::Rectangle<int> window, juce::Point<int> part)
{
    if (! xtest::moveTo (window.getPosition() + part))
        return {};
    pump (300);
    if (! xtest::moveTo (away))
        return {};
    return settledPicture (window);
}

// The plug-in's window at 100 % at that place of the screen: the preset menu
// closed by a click elsewhere on the screen, the size menu closed with
// Escape, and JUCE's file chooser of the preset export closed by its Save
// button (outside the plug-in's window), three times; after each the window
// must show its picture from before.
void expectEverythingUncoveredRepainted (juce::Rectangle<int> window, const juce::File& exports)
{
    const juce::Point<int> presetDisplay { 640, 22 }, sizeBox { 911, 22 };
    auto before = pictureAfterHovering (window, presetDisplay);
    ASSERT_TRUE (before.isValid());

    ASSERT_TRUE (xtest::clickAt (window.getPosition() + presetDisplay));
    ASSERT_FALSE (waitForMenu (true).isEmpty()) << "the preset menu did not open";
    ASSERT_TRUE (xtest::clickAt (away));
    ASSERT_TRUE (waitForMenu (false).isEmpty()) << "the preset menu did not close";
    EXPECT_EQ (differingAfterClose (window, before), 0) << "after the preset menu closed";

    before = pictureAfterHovering (window, sizeBox);
    ASSERT_TRUE (xtest::clickAt (window.getPosition() + sizeBox));
    ASSERT_FALSE (waitForMenu (true).isEmpty()) << "the size menu did not open";
    ASSERT_TRUE (xtest::moveTo (away));
    pump (200);
    ASSERT_TRUE (xtest::pressKey (XK_Escape));
    ASSERT_TRUE (waitForMenu (false).isEmpty()) << "the size menu did not close";
    EXPECT_EQ (differingAfterClose (window, before), 0) << "after the size menu closed";

    before = pictureAfterHovering (window, presetDisplay);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE ("export " + juce::String (i + 1));
        ASSERT_TRUE (xtest::clickAt (window.getPosition() + presetDisplay));
        const auto menu = waitForMenu (true);
        ASSERT_FALSE (menu.isEmpty()) << "the preset menu did not open";
        const juce::Point<int> exportItem { menu.getCentreX(), menu.getBottom() - 34 };   // "Export current..."
        ASSERT_TRUE (xtest::moveTo (exportItem));
        pump (300);
        ASSERT_TRUE (xtest::clickAt (exportItem));
        const auto dialog = waitForWindow ("Export preset", true);
        ASSERT_FALSE (dialog.isEmpty()) << "the file chooser did not open";
        const juce::Point<int> save { dialog.getRight() - 52, dialog.getBottom() - 24 };
        ASSERT_FALSE (window.contains (save));
        pump (500);
        ASSERT_TRUE (xtest::clickAt (save));
        ASSERT_TRUE (waitForWindow ("Export preset", false).isEmpty()) << "the file chooser did not close";
        EXPECT_EQ (differingAfterClose (window, before), 0) << "after the file chooser closed";

        const auto written = exports.findChildFiles (juce::File::findFiles, false, "*.mrvspreset");
        EXPECT_EQ (written.size(), 1) << "the export wrote no preset";
        for (const auto& file : written)
            file.deleteFile();   // so that the next export asks nothing
    }
}

struct UncoveredWindow : public ::testing::Test
{
    testsupport::TemporaryHome home;

    void SetUp() override
    {
        MARVESTA_REQUIRE_DISPLAY();
        home.getFolder().getChildFile ("Documents").createDirectory();
    }
    juce::File exports() const { return home.getFolder().getChildFile ("Documents"); }
};

// A child process that does not outlive the test.
struct OwnedProcess : public juce::ChildProcess
{
    ~OwnedProcess()
    {
        if (isRunning())
            kill();
    }
};

TEST_F (UncoveredWindow, IsRepaintedInTheHostTool)
{
    OwnedProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { MARVESTA_HOST_CLI, "window", MARVESTA_BUNDLE_PATH, "--seconds", "120" }, 0));
    const auto title = juce::String ("MARVESTA (marvesta-host)");
    auto window = waitForWindow (title, true);
    ASSERT_FALSE (window.isEmpty()) << "the host tool's window did not show";
    ASSERT_EQ (window.getWidth(), 960);
    pump (1000);   // the plug-in paints
    window = xtest::windowNamed (title);

    expectEverythingUncoveredRepainted (window, exports());

    EXPECT_TRUE (tool.isRunning());
    EXPECT_TRUE (xtest::askToClose (title));
    EXPECT_TRUE (tool.waitForProcessToFinish (10000));
}

TEST_F (UncoveredWindow, IsRepaintedInAHostThatEmbedsTheView)
{
    juce::String error;
    auto host = PluginHost::load (juce::File (MARVESTA_BUNDLE_PATH), error);
    ASSERT_NE (host, nullptr) << error;
    std::unique_ptr<juce::AudioProcessorEditor> editor (host->getInstance().createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (20, 20);
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->toFront (false);
    pump (1000);   // the window manager maps it and the plug-in paints
    ASSERT_EQ (editor->getWidth(), 960);

    expectEverythingUncoveredRepainted (editor->getScreenBounds(), exports());

    editor.reset();
    host.reset();
    pump (50);
}
}
