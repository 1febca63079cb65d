// The preset bar on the real preset manager of a real processor: every step
// goes through the bar as a user would take it, and the files land in the
// user preset folder of a throw-away home folder. Tests named
// PresetBarEndToEndOnDisplay* show the bar and JUCE's own file browser on
// the X display and drive them with clicks and keys through the server.
#include "tests/support/x11/DisplayTestSupport.h"
#include "tests/presetbar/PresetBarTestSupport.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/support/RequireDisplay.h"
#include "tests/support/TemporaryHome.h"

#include "tests/support/kit/KitTestSupport.h"

#include "engine/MarvestaProcessor.h"
#include "engine/presets/FactoryPresets.h"
#include "engine/presets/MvPresetManager.h"
#include "kit/presets/PresetBar.h"

#include <X11/keysym.h>

#include <optional>

namespace
{
using namespace presetbartest;
using quillsong::PresetBar;

struct PresetBarEndToEnd : ::testing::Test
{
    testsupport::TemporaryHome home;   // first: the manager scans the user folder as it is built
    kittest::DebianFontsInSlots fonts;
    std::unique_ptr<MarvestaProcessor> processor;
    std::unique_ptr<PresetBar> bar;
    std::vector<ChooserLaunch> launches;

    void SetUp() override
    {
        processor = std::make_unique<MarvestaProcessor>();
        bar = std::make_unique<PresetBar> (manager());
        bar->setSize (490, 32);
        bar->setFileChooserLauncher (recordLaunches (launches));
    }

    void TearDown() override
    {
        bar.reset();
        processor.reset();
    }

    MvPresetManager& manager() { return processor->getPresetManager(); }

    float value (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); }

    void set (const char* id, float realValue)
    {
        auto* parameter = processor->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    static void click (juce::Button& button)
    {
        button.triggerClick();
        kittest::pumpMessages();
    }

    void saveAs (const juce::String& typed)
    {
        click (partsOf (*bar).saveButton);
        ASSERT_EQ (modeOf (*bar), namingRow);
        partsOf (*bar).nameEditor.setText (typed, false);
        partsOf (*bar).nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        kittest::pumpMessages();
    }

    // The ID of the menu item whose text starts so; 0 when there is none.
    int menuId (const juce::String& textStart)
    {
        const auto menu = bar->buildPresetMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text.startsWith (textStart))
                return it.getItem().itemID;
        return 0;
    }

    juce::String badge()
    {
        kittest::RecordingContext context;
        kittest::record (partsOf (*bar).lcd, context);
        const auto runs = context.textRuns();
        return runs.empty() ? juce::String() : runs.front().text;
    }

    // Whether the display draws the modified mark after the name.
    bool showsModifiedMark()
    {
        kittest::RecordingContext context;
        kittest::record (partsOf (*bar).lcd, context);
        for (const auto& run : context.textRuns())
            if (run.text == "*")
                return true;
        return false;
    }

    juce::File userFile (const juce::String& name) const
    {
        return home.presetFolder().getChildFile (name + ".mrvspreset");
    }
};

TEST_F (PresetBarEndToEnd, SaveStepLoadFromTheMenuAndDelete)
{
    set ("ceiling", -1.5f);
    saveAs ("  Night Drive  ");

    ASSERT_TRUE (userFile ("Night Drive").existsAsFile());
    EXPECT_EQ (manager().getCurrentPresetIndex(), 9);
    EXPECT_EQ (badge(), "U01");
    EXPECT_TRUE (partsOf (*bar).deleteButton.isEnabled());

    click (partsOf (*bar).prevButton);
    EXPECT_EQ (manager().getCurrentPresetIndex(), 8);
    EXPECT_EQ (badge(), "F09");
    EXPECT_FALSE (partsOf (*bar).deleteButton.isEnabled()) << "the source's callback refreshed the bar";
    EXPECT_FLOAT_EQ (value ("ceiling"), -1.0f);
    click (partsOf (*bar).nextButton);
    click (partsOf (*bar).nextButton);
    EXPECT_EQ (manager().getCurrentPresetIndex(), 9) << "the last preset stays";

    // Load from the menu, then see the modified mark come and go.
    bar->handleMenuResult (menuId ("F05"));
    EXPECT_EQ (manager().getCurrentPresetIndex(), 4);
    EXPECT_FLOAT_EQ (value ("ceiling"), -0.3f);
    bar->timerCallback();
    testsupport::RepaintRecorder repaints (partsOf (*bar).lcd);
    EXPECT_FALSE (showsModifiedMark());
    set ("ceiling", -2.0f);
    bar->timerCallback();
    EXPECT_EQ (repaints.count(), 1) << "the poll saw the preset change and repainted the display";
    EXPECT_TRUE (showsModifiedMark());

    const int userId = menuId ("U01  Night Drive");
    ASSERT_EQ (userId, 1001);
    bar->handleMenuResult (userId);
    EXPECT_EQ (manager().getCurrentPresetIndex(), 9);
    EXPECT_FLOAT_EQ (value ("ceiling"), -1.5f);
    bar->timerCallback();
    EXPECT_FALSE (showsModifiedMark());

    // Delete with YES.
    click (partsOf (*bar).deleteButton);
    ASSERT_EQ (modeOf (*bar), confirmingRow);
    EXPECT_EQ (partsOf (*bar).messageLabel.getText(), "DELETE  \"Night Drive\"  ?");
    click (partsOf (*bar).yesButton);

    EXPECT_EQ (modeOf (*bar), normalRow);
    EXPECT_FALSE (userFile ("Night Drive").exists());
    EXPECT_EQ (manager().getCurrentPresetIndex(), -1);
    EXPECT_EQ (badge(), "---");
    EXPECT_EQ (menuId ("U01"), 0) << "the user section is gone";
}

// Typed into the bar key by key, a long name is taken as far as a file name
// can hold it and then saved whole; a device name is saved and shown as
// typed.
TEST_F (PresetBarEndToEnd, EveryNameTheEditorTakesIsSavedAndShownAsTyped)
{
    const auto a = juce::String::fromUTF8 ("\xe3\x81\x82");
    auto& editor = partsOf (*bar).nameEditor;
    click (partsOf (*bar).saveButton);
    for (int i = 0; i < 100; ++i)
        editor.insertTextAtCaret (a);
    const auto typed = editor.getText();
    EXPECT_EQ (typed, juce::String::repeatedString (a, 81)) << "81 x 3 bytes and \".mrvspreset\" fill 255";
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    kittest::pumpMessages();
    EXPECT_TRUE (userFile (typed).existsAsFile());
    EXPECT_EQ (manager().getCurrentPresetName(), typed);

    click (partsOf (*bar).saveButton);
    editor.insertTextAtCaret ("Aux");
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    kittest::pumpMessages();
    EXPECT_TRUE (userFile ("Aux_").existsAsFile());
    kittest::RecordingContext context;
    kittest::record (partsOf (*bar).lcd, context);
    const auto runs = context.textRuns();
    ASSERT_EQ (runs.size(), 2u);
    EXPECT_EQ (runs[0].text, "U01");
    EXPECT_EQ (runs[1].text, "Aux");
}

TEST_F (PresetBarEndToEnd, ABlankNameSavesNothing)
{
    saveAs ("    ");
    EXPECT_EQ (modeOf (*bar), normalRow);
    EXPECT_EQ (manager().getNumPresets(), 9);
    EXPECT_EQ (home.presetFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (PresetBarEndToEnd, ExportThenImportTheSettings)
{
    bar->handleMenuResult (menuId ("F03"));
    ASSERT_EQ (manager().getCurrentPresetIndex(), 2);
    set ("ceiling", -2.5f);

    bar->handleMenuResult (PresetBar::exportItemId);
    ASSERT_EQ (launches.size(), 1u);
    EXPECT_EQ (launches[0].request.initialFileOrDirectory,
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Master Thick -11"));
    EXPECT_EQ (launches[0].request.filePatterns, "*.mrvspreset");
    const auto exported = home.getFolder().getChildFile ("Thick but lower.mrvspreset");
    launches[0].onChosen (exported);

    ASSERT_TRUE (exported.existsAsFile());
    EXPECT_EQ (manager().getCurrentPresetIndex(), 2) << "an export changes no current preset";
    EXPECT_EQ (manager().getNumPresets(), 9) << "nor the user list";

    // A file that is no preset imports nothing.
    const auto notAPreset = home.getFolder().getChildFile ("notes.mrvspreset");
    ASSERT_TRUE (notAPreset.replaceWithText ("just words"));
    set ("ceiling", -0.5f);
    bar->handleMenuResult (PresetBar::importItemId);
    ASSERT_EQ (launches.size(), 2u);
    launches[1].onChosen (notAPreset);
    EXPECT_FLOAT_EQ (value ("ceiling"), -0.5f);
    EXPECT_EQ (manager().getCurrentPresetIndex(), 2);
    EXPECT_FALSE (partsOf (*bar).deleteButton.isEnabled());

    bar->handleMenuResult (PresetBar::importItemId);
    ASSERT_EQ (launches.size(), 3u);
    launches[2].onChosen (exported);
    EXPECT_FLOAT_EQ (value ("ceiling"), -2.5f);
    EXPECT_EQ (manager().getCurrentPresetIndex(), -1) << "imported settings belong to no preset";
    EXPECT_EQ (badge(), "---");
    EXPECT_TRUE (partsOf (*bar).deleteButton.isEnabled()) << "refreshed";
}

//==============================================================================
// The bar in a window with JUCE's own file browser for its dialogs, which is
// what users get wherever the desktop has no dialog program: it puts no
// extension on a typed name.
struct PresetBarEndToEndOnDisplay : PresetBarEndToEnd
{
    std::unique_ptr<kittest::TestWindow> window;
    std::unique_ptr<juce::FileChooser> browser;

    void SetUp() override
    {
        MARVESTA_REQUIRE_DISPLAY();
        PresetBarEndToEnd::SetUp();
        ASSERT_TRUE (documents().createDirectory().wasOk());
        window = std::make_unique<kittest::TestWindow> (600, 120);
        ASSERT_TRUE (window->isReady());
        bar->setTopLeftPosition (50, 40);
        window->addAndMakeVisible (*bar);

        // The chooser that the bar asks for, as JUCE's browser.
        bar->setFileChooserLauncher ([this] (juce::FileChooser&, const PresetBar::FileChooserRequest& request,
                                             std::function<void (const juce::File&)> onChosen)
        {
            browser = std::make_unique<juce::FileChooser> (request.title, request.initialFileOrDirectory, request.filePatterns,
                                                           false, request.treatFilePackagesAsDirectories, nullptr);
            browser->launchAsync (request.flags, [onChosen] (const juce::FileChooser& chooser) { onChosen (chooser.getResult()); });
        });
        xtest::pump (100);
    }

    void TearDown() override
    {
        browser.reset();
        PresetBarEndToEnd::TearDown();
        window.reset();
    }

    static juce::File documents() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }

    // The values that presets carry, as the parameters hold them.
    std::vector<float> presetValues()
    {
        std::vector<float> values;
        for (const auto& id : marvesta::getPresetParameterIds())
            values.push_back (processor->parameters.getRawParameterValue (id)->load());
        return values;
    }

    void setPresetValues (float normalised)
    {
        for (const auto& id : marvesta::getPresetParameterIds())
            processor->parameters.getParameter (id)->setValueNotifyingHost (normalised);
    }

    // The file dialog of that title that shows now; null when none does.
    static juce::FileChooserDialogBox* openDialog (const juce::String& title)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i));
                box != nullptr && box->isShowing() && box->getName() == title)
                return box;
        return nullptr;
    }

    // The file dialog of that title, once it shows; null when none does.
    static juce::FileChooserDialogBox* dialogNamed (const juce::String& title)
    {
        juce::FileChooserDialogBox* box = nullptr;
        xtest::pumpUntil ([&] { return (box = openDialog (title)) != nullptr; });
        return box;
    }

    // A click on the component (at a point of its own, else its centre)
    // once a click there reaches it: a dialog that JUCE shows can still wait
    // for the window manager to map it, and a click before that lands on
    // whatever is below. Its effect is for the caller to wait for.
    static void clickOn (const juce::Component& c, std::optional<juce::Point<int>> local = {})
    {
        juce::Point<int> at;
        const bool reaches = xtest::pumpUntil ([&]
        {
            at = c.localPointToGlobal (local.value_or (c.getLocalBounds().getCentre()));
            return xtest::clickReaches (c, at);
        });
        ASSERT_TRUE (reaches) << "no click at " << at.toString() << " reaches the component";
        ASSERT_TRUE (xtest::clickAt (at));
    }

    static juce::TextButton& buttonOf (juce::Component& box, const juce::String& text)
    {
        return testsupport::findChild<juce::TextButton> (box, [text] (const juce::TextButton& b) { return b.getButtonText() == text; });
    }

    // A click on the dialog's button, which closes it.
    static void clickAndWaitForTheEnd (juce::Component& box, const juce::String& title, const juce::String& buttonText)
    {
        ASSERT_NO_FATAL_FAILURE (clickOn (buttonOf (box, buttonText)));
        ASSERT_TRUE (xtest::pumpUntil ([&] { return openDialog (title) == nullptr; })) << "the dialog is still open";
    }

    // A click on one of the bar's buttons, which answers its question.
    void answer (juce::Button& button)
    {
        ASSERT_NO_FATAL_FAILURE (clickOn (button));
        xtest::pumpUntil ([this] { return modeOf (*bar) != confirmingRow; });
    }

    // "Export current..." from the menu, then Save in the dialog, after the
    // typed name in place of the offered one when one is given.
    void exportThroughTheDialog (const juce::String& typed = {})
    {
        bar->handleMenuResult (PresetBar::exportItemId);
        auto* box = dialogNamed ("Export preset");
        ASSERT_NE (box, nullptr) << "the export dialog did not open";
        if (typed.isNotEmpty())
        {
            auto& name = testsupport::findChild<juce::TextEditor> (*box);
            ASSERT_NO_FATAL_FAILURE (clickOn (name));
            ASSERT_TRUE (xtest::pumpUntil ([&] { return xtest::keysReach (name); })) << "the name field has no keyboard focus";
            ASSERT_TRUE (xtest::pressKey (XK_End));
            for (int i = name.getTotalNumChars(); i > 0; --i)
                ASSERT_TRUE (xtest::pressKey (XK_BackSpace));
            ASSERT_TRUE (xtest::typeText (typed));
            xtest::pumpUntil ([&] { return name.getText() == typed; });
            ASSERT_EQ (name.getText(), typed);
        }
        clickAndWaitForTheEnd (*box, "Export preset", "Save");
    }

    // "Import..." from the menu, a click on the dialog's one listed file,
    // which must be the named one, then Open.
    void importTheListedFile (const juce::String& fileName)
    {
        bar->handleMenuResult (PresetBar::importItemId);
        auto* box = dialogNamed ("Import preset");
        ASSERT_NE (box, nullptr) << "the import dialog did not open";
        juce::ListBox& list = testsupport::findChild<juce::FileListComponent> (*box);
        xtest::pumpUntil ([&] { return list.getModel()->getNumRows() > 0; });
        ASSERT_EQ (list.getModel()->getNumRows(), 1) << "the dialog does not list the file";
        ASSERT_NO_FATAL_FAILURE (clickOn (list, list.getRowPosition (0, false).getCentre()));
        auto& name = testsupport::findChild<juce::TextEditor> (*box);
        xtest::pumpUntil ([&] { return name.getText().isNotEmpty(); });
        ASSERT_EQ (name.getText(), fileName);
        clickAndWaitForTheEnd (*box, "Import preset", "Open");
    }
};

TEST_F (PresetBarEndToEndOnDisplay, ANameTypedWithoutTheExtensionExportsAFileThatImportListsAndReads)
{
    setPresetValues (0.3f);
    const auto exported = presetValues();
    exportThroughTheDialog ("exp1");
    EXPECT_TRUE (documents().getChildFile ("exp1.mrvspreset").existsAsFile());
    EXPECT_FALSE (documents().getChildFile ("exp1").exists());

    setPresetValues (0.8f);
    ASSERT_NE (presetValues(), exported);
    importTheListedFile ("exp1.mrvspreset");
    EXPECT_EQ (presetValues(), exported);
}

// The offered name exported a second time: the dialog finds no file of that
// name, so the bar asks before the file with the extension is replaced.
TEST_F (PresetBarEndToEndOnDisplay, TheOfferedNameExportedAgainAsksBeforeReplacingTheFile)
{
    const auto file = documents().getChildFile ("preset.mrvspreset");
    setPresetValues (0.3f);
    const auto first = presetValues();
    exportThroughTheDialog();
    ASSERT_TRUE (file.existsAsFile());

    setPresetValues (0.8f);
    const auto second = presetValues();
    for (const bool yes : { false, true })
    {
        SCOPED_TRACE (yes ? "YES" : "NO");
        exportThroughTheDialog();
        ASSERT_EQ (modeOf (*bar), confirmingRow);
        EXPECT_EQ (partsOf (*bar).messageLabel.getText(), "REPLACE  \"preset.mrvspreset\"  ?");
        answer (yes ? partsOf (*bar).yesButton : partsOf (*bar).noButton);
        EXPECT_EQ (modeOf (*bar), normalRow);

        ASSERT_TRUE (manager().importPresetFromFile (file));
        EXPECT_EQ (presetValues(), yes ? second : first);
        setPresetValues (0.8f);
    }
    EXPECT_EQ (documents().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
}
}
