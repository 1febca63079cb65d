// The window as a real window on an X display with a window manager: its
// size per scale, the size choice and what it stores, closing it with a
// menu or a value editor open, many windows opened one after another, and
// the preset row under real clicks.
#include "tests/support/x11/DisplayTestSupport.h"
#include "tests/support/ChildFinder.h"
#include "tests/editor/EditorTestSupport.h"

#include "editor/MarvestaEditor.h"
#include "editor/UiScaleSettings.h"
#include "kit/presets/PresetBar.h"

namespace
{
using xtest::pump;

quillsong::PresetBar& presetBarOf (MarvestaEditor& editor)
{
    return testsupport::childWithId<quillsong::PresetBar> (editor.getPanel(), "presetBar");
}

struct EditorWindow : public ::testing::Test
{
    testsupport::TemporaryHome home;
    MarvestaProcessor processor;

    void SetUp() override { MARVESTA_REQUIRE_DISPLAY(); }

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
        testsupport::childWithId<juce::ComboBox> (panel, "uiSize").setSelectedId (c.item, juce::sendNotificationSync);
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
    // Dated in the past: a write at opening, even of the same text, moves the
    // file's time, which holds whole seconds only.
    const juce::Time written (2020, 0, 1, 12, 0);
    ASSERT_TRUE (home.settingsFile().setLastModificationTime (written));
    auto editor = open();
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 750);
    const auto& uiSize = testsupport::childWithId<juce::ComboBox> (editor->getPanel(), "uiSize");
    EXPECT_EQ (uiSize.getSelectedId(), 6);
    EXPECT_EQ (uiSize.getText(), "125 %");
    EXPECT_EQ (home.settingsFile().loadFileAsString(), "1.25");
    EXPECT_EQ (home.settingsFile().getLastModificationTime(), written);
}

TEST_F (EditorWindow, ClosingWithAMenuAValueEditorOrAFileChooserOpen)
{
    {
        auto editor = open();
        presetBarOf (*editor).showPresetMenu();
        pump (100);
        editor.reset();
        pump (100);
    }
    {
        auto editor = open();
        auto& knob = testsupport::childWithId<QuillsongHardwareKnob> (editor->getPanel(), "knobGain");
        knob.mouseDoubleClick (edtest::mouseEventAt (knob, { 85.0f, 85.0f }));
        pump (50);
        EXPECT_TRUE (knob.isValueEditorOpen());
        editor.reset();
        pump (100);
    }
    {
        auto editor = open();
        testsupport::childWithId<juce::ComboBox> (editor->getPanel(), "uiSize").showPopup();
        pump (100);
        editor.reset();
        pump (100);
    }
    {
        auto editor = open();
        const int windowsBefore = juce::TopLevelWindow::getNumTopLevelWindows();
        presetBarOf (*editor).importPreset();   // the real file chooser
        pump (300);
        ASSERT_GT (juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore) << "the chooser's dialog is open";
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

    // Each opening loads the typefaces afresh and each closing lets them go;
    // JUCE's leak detector and LeakSanitizer see what stays behind.
    for (int i = 0; i < 100; ++i)
    {
        auto editor = std::make_unique<MarvestaEditor> (processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (5);
        editor.reset();
    }
}

// DEL clicked quickly while a name is being typed (the press and the release
// arrive together, before anything the press set off): the row shows the
// question, YES and NO, and nothing of the naming or the display.
TEST_F (EditorWindow, DeleteClickedWhileNamingShowsOnlyTheQuestion)
{
    ASSERT_TRUE (processor.getPresetManager().saveUserPreset ("Old"));   // DEL asks about it
    auto editor = open();
    auto& bar = presetBarOf (*editor);
    const auto centreOf = [] (juce::Component& c) { return c.getScreenBounds().getCentre(); };
    auto& lcd = testsupport::findChild<quillsong::PresetDisplay> (bar);
    auto& nameEditor = testsupport::findChild<juce::TextEditor> (bar);
    auto& messageLabel = testsupport::findChild<juce::Label> (bar);
    auto chevron = [&bar] (const char* text) -> juce::Component&
    { return testsupport::findChild<quillsong::ChevronButton> (bar, [text] (const quillsong::ChevronButton& b) { return b.text == text; }); };
    auto stamp = [&bar] (quillsong::StampKind kind) -> juce::Component&
    { return testsupport::findChild<quillsong::StampButton> (bar, [kind] (const quillsong::StampButton& b) { return b.kind == kind; }); };

    ASSERT_TRUE (xtest::clickAt (editor->getScreenPosition() + juce::Point<int> (100, 590)));   // the focus
    ASSERT_TRUE (xtest::clickAt (centreOf (stamp (quillsong::StampKind::save))));
    pump (200);
    ASSERT_TRUE (nameEditor.isVisible());
    ASSERT_TRUE (nameEditor.hasKeyboardFocus (true));

    ASSERT_TRUE (xtest::quickClickAt (centreOf (stamp (quillsong::StampKind::del))));
    pump (400);

    juce::StringArray visible;
    const std::pair<juce::Component*, const char*> parts[] = {
        { &chevron ("<"), "prev" }, { &lcd, "display" }, { &nameEditor, "name editor" },
        { &chevron (">"), "next" }, { &stamp (quillsong::StampKind::save), "SAVE" }, { &stamp (quillsong::StampKind::del), "DEL" },
        { &messageLabel, "question" }, { &stamp (quillsong::StampKind::yes), "YES" }, { &stamp (quillsong::StampKind::no), "NO" },
    };
    for (const auto& [part, name] : parts)
        if (part->isVisible())
            visible.add (name);
    EXPECT_EQ (visible.joinIntoString (", "), juce::String ("question, YES, NO"));
    EXPECT_EQ (messageLabel.getText(), "DELETE  \"Old\"  ?");

    // On screen: no trace of the display's accent border under the question.
    const auto shot = xtest::grabScreen (lcd.getScreenBounds());
    EXPECT_EQ (edtest::countPixelsNear (shot, shot.getBounds(), juce::Colour (40, 96, 152), 24), 0);
}
}

