// Tests that need an X display with a window manager: real mouse events
// through a window's peer, keyboard focus and the desktop's global mouse
// listeners. They skip when DISPLAY is not set; CTest runs them one at a
// time, since windows on one display take the focus from each other.
#include "tests/support/kit/KitTestSupport.h"

#include "kit/theme/QuillsongLookAndFeel.h"
#include "kit/widgets/HeaderLink.h"
#include "kit/widgets/QuillsongKnob.h"

#include <dlfcn.h>

namespace
{
using namespace kittest;
using quillsong::hardware::HeaderLink;

// JUCE opens the X libraries itself and closes them at shutdown; what Xlib
// keeps for the process then looks leaked to LeakSanitizer. One more
// reference keeps Xlib loaded until the process ends.
[[maybe_unused]] void* const keepXlibLoaded = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);

// With a display: real mouse events, keyboard focus and the desktop's
// global mouse listener.
struct KnobEditorDisplay : public ::testing::Test
{
    DebianFontsInSlots fonts;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<QuillsongKnob> knob;
    juce::Component other;

    void SetUp() override
    {
        MARVESTA_REQUIRE_DISPLAY();
        window = std::make_unique<TestWindow> (300, 200);
        ASSERT_TRUE (window->isReady());
        knob = std::make_unique<QuillsongKnob> (0, 0);
        knob->setRange (0.0, 100.0, 0.0);
        knob->setValue (50.0, juce::dontSendNotification);
        knob->setBounds (100, 50, 60, 60);
        window->addAndMakeVisible (*knob);
        other.setBounds (200, 150, 50, 30);
        other.setWantsKeyboardFocus (true);
        window->addAndMakeVisible (other);
    }

    void TearDown() override
    {
        knob.reset();
        pumpMessages();
        window.reset();
    }

    void openWithMouse()
    {
        window->doubleClick ({ 130, 80 });
        pumpMessages();
    }
};

TEST_F (KnobEditorDisplay, ARealDoubleClickOpensTheEditorWithTheFocus)
{
    openWithMouse();
    ASSERT_TRUE (knob->isValueEditorOpen());
    EXPECT_TRUE (knob->getValueEditor()->hasKeyboardFocus (true));
    EXPECT_DOUBLE_EQ (knob->getValue(), 50.0) << "the clicks did not turn the knob";
}

TEST_F (KnobEditorDisplay, PressingOnTheEditorOrItsChildrenKeepsItOpen)
{
    openWithMouse();
    ASSERT_TRUE (knob->isValueEditorOpen());
    auto* editor = knob->getValueEditor();
    window->click (editor->getBounds().getCentre().toFloat());
    pumpMessages();
    EXPECT_TRUE (knob->isValueEditorOpen());

    // A child that takes clicks itself (the editor's own children let them through).
    juce::Component child;
    child.setBounds (0, 0, 8, 8);
    editor->addAndMakeVisible (child);
    window->click (editor->getPosition().toFloat() + juce::Point<float> (4, 4));
    pumpMessages();
    EXPECT_TRUE (knob->isValueEditorOpen());
    if (knob->isValueEditorOpen())
        editor->removeChildComponent (&child);
}

TEST_F (KnobEditorDisplay, PressingElsewhereCommits)
{
    for (auto where : { juce::Point<float> (20, 20), juce::Point<float> (225, 165), juce::Point<float> (110, 100) })
    {
        SCOPED_TRACE (where.toString());
        knob->setValue (50.0, juce::dontSendNotification);
        openWithMouse();
        ASSERT_TRUE (knob->isValueEditorOpen());
        knob->getValueEditor()->setText ("64", false);
        window->press (where);
        window->release (where);
        pumpMessages();
        EXPECT_FALSE (knob->isValueEditorOpen());
        EXPECT_DOUBLE_EQ (knob->getValue(), 64.0);
    }
}

TEST_F (KnobEditorDisplay, LosingTheFocusCommits)
{
    openWithMouse();
    ASSERT_TRUE (knob->isValueEditorOpen());
    knob->getValueEditor()->setText ("12", false);
    other.grabKeyboardFocus();
    pumpMessages();
    EXPECT_FALSE (knob->isValueEditorOpen());
    EXPECT_DOUBLE_EQ (knob->getValue(), 12.0);
}

// The focused look needs real keyboard focus.
TEST (ComboBoxDisplay, FocusedClosedComboBoxUsesTheFocusColours)
{
    MARVESTA_REQUIRE_DISPLAY();
    DebianFontsInSlots fonts;
    QuillsongLookAndFeel lf;
    RecordingContext recorder;
    juce::Graphics g (recorder);
    const juce::Colour accent (0xff378add);
    TestWindow window (200, 60);
    ASSERT_TRUE (window.isReady());

    juce::ComboBox box;
    box.setLookAndFeel (&lf);
    box.setBounds (10, 10, 100, 24);
    box.setWantsKeyboardFocus (true);
    window.addAndMakeVisible (box);
    box.grabKeyboardFocus();
    ASSERT_TRUE (box.hasKeyboardFocus (true));

    lf.drawComboBox (g, 100, 24, false, 0, 0, 0, 0, box);
    const auto* outline = onlyOpWithColour (recorder, accent.withAlpha ((juce::uint8) 0x8c));
    ASSERT_NE (outline, nullptr);
    EXPECT_TRUE (boundsNear (outline->bounds, { 0, 0, 100, 24 }));
    const auto* chevron = onlyOpWithColour (recorder, accent);
    ASSERT_NE (chevron, nullptr);
    EXPECT_TRUE (chevron->path.contains (86.5f, 14.34f)) << "still pointing down";

    window.removeChildComponent (&box);
    box.setLookAndFeel (nullptr);
}

// With a display: the mouse events as JUCE delivers them.
TEST (HeaderLinkDisplay, OnlyAClickOnTheLinkOpensIt)
{
    MARVESTA_REQUIRE_DISPLAY();
    TestWindow window (200, 80);
    ASSERT_TRUE (window.isReady());

    int opened = 0;
    HeaderLink link ("manual", "Manual", [] { return juce::URL ("https://quillsong.example/"); });
    link.launcher = [&] (const juce::URL&) { ++opened; };
    link.setBounds (20, 20, 54, 22);
    window.addAndMakeVisible (link);

    window.click ({ 30, 30 });
    EXPECT_EQ (opened, 1);
    EXPECT_TRUE (link.hovered);

    window.press ({ 30, 30 });
    window.dragTo ({ 60, 32 });
    window.release ({ 60, 32 });
    EXPECT_EQ (opened, 1) << "dragged";

    window.mouseMoveTo ({ 150, 60 });
    EXPECT_FALSE (link.hovered);
    window.press ({ 150, 60 });
    window.dragTo ({ 30, 30 });
    window.release ({ 30, 30 });
    EXPECT_EQ (opened, 1) << "pressed outside";

    window.removeChildComponent (&link);
}
}
