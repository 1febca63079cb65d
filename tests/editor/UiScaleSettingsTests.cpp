// The window-size preference: nearest scale, the settings file and the
// screen fit.
#include "tests/editor/EditorTestSupport.h"

#include "editor/UiScaleSettings.h"

namespace
{
const auto& settings = UiScaleSettings::get();

TEST (UiScaleSettings, NearestScaleAndItemIds)
{
    struct Case { float x; float scale; int item; };
    const Case cases[] = {
        { 0.6f, 0.6f, 1 }, { 0.7f, 0.7f, 2 }, { 0.8f, 0.8f, 3 }, { 0.9f, 0.9f, 4 }, { 1.0f, 1.0f, 5 },
        { 1.25f, 1.25f, 6 }, { 1.5f, 1.5f, 7 },
        { 1.125f, 1.0f, 5 },   // a tie goes to the smaller scale ...
        { 1.375f, 1.5f, 7 },   // ... except a tie with the largest
        { 1.1f, 1.0f, 5 }, { 3.0f, 1.5f, 7 }, { 0.0f, 0.6f, 1 }, { -1.0f, 0.6f, 1 }, { 0.64f, 0.6f, 1 },
        { 0.66f, 0.7f, 2 },
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (settings.nearestScale (c.x), c.scale) << c.x;
        EXPECT_EQ (settings.itemIdForScale (c.x), c.item) << c.x;
    }
}

TEST (UiScaleSettings, ScreenFitNeverAboveOne)
{
    struct Case { int w, h; float scale; };
    const Case cases[] = {
        { 1920, 1040, 1.0f },   // 1.5 fits, capped
        { 1024, 600, 0.9f },    // 1.0 needs 660; 0.9 fits exactly
        { 640, 400, 0.6f },     // nothing fits: the smallest
        { 2560, 1400, 1.0f },
        { 900, 2000, 0.9f },    // the width decides
        { 864, 540, 0.8f },     // 0.8 needs exactly 540 of height
        { 864, 539, 0.7f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (settings.screenFitScale (juce::Rectangle<int> (0, 0, c.w, c.h)), c.scale) << c.w << " x " << c.h;
    EXPECT_FLOAT_EQ (settings.screenFitScale (std::nullopt), 1.0f);
}

struct SettingsFile : public ::testing::Test
{
    testsupport::TemporaryHome home;

    void write (const juce::String& text)
    {
        auto file = home.settingsFile();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }

    float screenFit() const
    {
        std::optional<juce::Rectangle<int>> area;
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            area = display->userArea;
        return settings.screenFitScale (area);
    }
};

TEST_F (SettingsFile, LivesInTheApplicationDataFolder)
{
    EXPECT_EQ (settings.getSettingsFile(), home.settingsFile());
}

TEST_F (SettingsFile, StoredValuesAreSnappedAndNotCapped)
{
    struct Case { const char* text; float scale; };
    const Case cases[] = {
        { "1.25", 1.25f }, { "  1.25\n", 1.25f }, { "\t1.25\r\n", 1.25f }, { "1.50", 1.5f },
        { "3", 1.5f }, { "1.1", 1.0f }, { "0.60", 0.6f }, { "0.01", 0.6f },
    };
    for (const auto& c : cases)
    {
        write (c.text);
        EXPECT_FLOAT_EQ (settings.loadInitialScale(), c.scale) << "file holding \"" << c.text << "\"";
    }
}

TEST_F (SettingsFile, UnusableValuesFallBackToTheScreenFitAndStayUntouched)
{
    for (const char* text : { "abc", "0", "-1", "", "   " })
    {
        write (text);
        EXPECT_FLOAT_EQ (settings.loadInitialScale(), screenFit()) << "file holding \"" << text << "\"";
        EXPECT_EQ (home.settingsFile().loadFileAsString(), text);
    }

    home.settingsFile().deleteFile();
    EXPECT_FLOAT_EQ (settings.loadInitialScale(), screenFit());
    EXPECT_FALSE (home.settingsFile().exists());

    ASSERT_TRUE (home.settingsFile().createDirectory());   // a folder in the file's place
    EXPECT_FLOAT_EQ (settings.loadInitialScale(), screenFit());
    EXPECT_LE (screenFit(), 1.0f);
}

TEST_F (SettingsFile, SavingWritesTheNearestScaleWithTwoDecimals)
{
    struct Case { float x; const char* text; };
    const Case cases[] = { { 1.25f, "1.25" }, { 0.6f, "0.60" }, { 1.0f, "1.00" }, { 1.5f, "1.50" }, { 1.1f, "1.00" } };
    for (const auto& c : cases)
    {
        settings.saveScale (c.x);   // creates the folder the first time
        EXPECT_EQ (home.settingsFile().loadFileAsString(), c.text) << c.x;
        EXPECT_FLOAT_EQ (settings.loadInitialScale(), settings.nearestScale (c.x));
    }
}

TEST (UiScaleSettings, NoApplicationDataFolderGivesNoFile)
{
    // Without the folder the store must not build a relative path, which
    // would land in whatever folder the host runs in; the empty file makes
    // the window open at the screen fit and write nothing.
    EXPECT_EQ (settings.settingsFileUnder (""), juce::File());
    EXPECT_EQ (settings.settingsFileUnder ("relative/folder"), juce::File());
    EXPECT_EQ (settings.settingsFileUnder ("/base").getFullPathName(), "/base/Marvesta/ui.settings");
}
}
