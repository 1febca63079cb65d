// The preset bar on the real preset manager of a real processor: every step
// goes through the bar as a user would take it, and the files land in the
// user preset folder of a throw-away home folder.
#include "PresetBarTestSupport.h"
#include "RepaintRecorder.h"
#include "TemporaryHome.h"

#include "KitTestSupport.h"

#include "MarvestaProcessor.h"
#include "presets/MvPresetManager.h"
#include "presets/PresetBar.h"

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
}
