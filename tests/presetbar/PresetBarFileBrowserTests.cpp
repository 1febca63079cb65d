// JUCE's own file browser, which the bar's export and import show where the
// system has no file dialog (no zenity or kdialog), on an X display with a
// window manager. It skips when DISPLAY is not set.
#include "tests/presetbar/MockPresetSource.h"

#include "tests/support/ChildFinder.h"
#include "tests/support/kit/KitTestSupport.h"
#include "tests/support/MissingGlyphs.h"
#include "tests/support/TemporaryHome.h"

#include "kit/presets/PresetBar.h"
#include "kit/theme/QuillsongTheme.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
using namespace kittest;
using quillsong::PresetBar;
using testsupport::findChildOrNull;
using testsupport::missingCharacters;
using ::testing::NiceMock;

// The browser the bar asked for, once it is up and lists its folder's files.
juce::FileBrowserComponent* openBrowser()
{
    for (int waited = 0; waited < 5000; waited += 20)
    {
        if (auto* dialog = juce::Component::getCurrentlyModalComponent())
            if (auto* browser = findChildOrNull<juce::FileBrowserComponent> (*dialog))
                if (auto* list = dynamic_cast<juce::ListBox*> (browser->getDisplayComponent());
                    list != nullptr && list->getModel()->getNumRows() > 0)
                    return browser;
        pumpMessages (20);
    }
    return nullptr;
}

// Every label and text field of the browser, with its text and its font.
std::vector<std::pair<juce::String, juce::Font>> textsOf (juce::Component& browser)
{
    std::vector<std::pair<juce::String, juce::Font>> texts;
    for (auto* c : browser.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (c))
            texts.emplace_back (label->getText(), label->getLookAndFeel().getLabelFont (*label));
        if (auto* field = dynamic_cast<juce::TextEditor*> (c))
            texts.emplace_back (field->getText(), field->getFont());
        for (auto& text : textsOf (*c))
            texts.push_back (std::move (text));
    }
    return texts;
}

// A Japanese desktop: its documents folder, where the bar's choosers start,
// is called ドキュメント, and a preset there has a Japanese name. The
// preset being exported has one too, and the browser offers it as the file
// name. The path, the file name and the listed file show in the theme's
// face, not in the machine's default sans (DejaVu here), which has no
// Japanese and would draw boxes. Once the bar is gone, JUCE's default face is
// its own again.
TEST (PresetBarDisplayFileBrowser, ShowsJapaneseNamesInTheThemeFace)
{
    MARVESTA_REQUIRE_DISPLAY();
    DebianFontsInSlots fonts;
    testsupport::TemporaryHome home;
    const auto documents = home.getFolder().getChildFile (juce::String::fromUTF8 (u8"ドキュメント"));
    ASSERT_TRUE (documents.createDirectory());
    const auto userDirs = home.getFolder().getChildFile (".config/user-dirs.dirs");
    ASSERT_TRUE (userDirs.getParentDirectory().createDirectory());
    ASSERT_TRUE (userDirs.replaceWithText (juce::String::fromUTF8 (u8"XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n")));
    const auto listedName = juce::String::fromUTF8 (u8"歌もの用 髙﨑 ①.mrvspreset");
    ASSERT_TRUE (documents.getChildFile (listedName).replaceWithText ("<preset/>"));

    NiceMock<MockPresetSource> source;
    const auto presetName = juce::String::fromUTF8 (u8"マスター（強め）");
    source.names.push_back (presetName);
    source.current = (int) source.names.size() - 1;

    std::unique_ptr<juce::FileChooser> chooser;
    {
        PresetBar bar (source);
        bar.setFileChooserLauncher ([&chooser] (juce::FileChooser&, const PresetBar::FileChooserRequest& request,
                                                std::function<void (const juce::File&)>)
        {
            // The bar's own request, always shown in JUCE's browser.
            chooser = std::make_unique<juce::FileChooser> (request.title, request.initialFileOrDirectory,
                                                           request.filePatterns, false);
            chooser->launchAsync (request.flags, [] (const juce::FileChooser&) {});
        });
        bar.exportPreset();

        auto* browser = openBrowser();
        ASSERT_NE (browser, nullptr) << "no browser listing " << documents.getFullPathName();
        EXPECT_EQ (browser->getRoot(), documents);

        const auto texts = textsOf (*browser);
        for (const auto& shown : { documents.getFullPathName(), presetName })
            EXPECT_TRUE (std::any_of (texts.begin(), texts.end(),
                                      [&] (const auto& text) { return text.first == shown; }))
                << shown << " is not shown";
        for (const auto& [text, font] : texts)
            EXPECT_EQ (missingCharacters (*font.getTypefacePtr(), text), "") << text;

        // The list's rows, drawn by the list's own look.
        auto& list = *dynamic_cast<juce::ListBox*> (browser->getDisplayComponent());
        const juce::Rectangle<int> row (list.getWidth(), list.getRowHeight());
        const auto drawRow = [&] (juce::Graphics& g, const juce::String& name)
        {
            list.getLookAndFeel().drawFileBrowserRow (g, row.getWidth(), row.getHeight(), documents.getChildFile (name),
                                                      name, nullptr, "1 KB", "today", false, false, 0,
                                                      *browser->getDisplayComponent());
        };
        EXPECT_EQ (testsupport::charactersDrawnAsBoxes (drawRow, row, listedName), "");

        chooser.reset();
        pumpMessages (100);
    }
    pumpMessages (100);
    EXPECT_NE (juce::Font (14.0f).getTypefacePtr(), QuillsongTheme::regularTypeface());
}
}
