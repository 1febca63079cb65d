// The faces the window draws with come from the plug-in alone: the subsets
// draw every character of the window's texts and of names users type, and
// the pictures of the window and of the kit gallery stay the same, pixel for
// pixel, on a machine without the project's fonts.
#include "EditorTestSupport.h"

#include "HoverHelp.h"
#include "theme/QuillsongTheme.h"

namespace
{
using namespace marvesta::ui;

// A face maps a character it lacks to its missing-glyph box, and JUCE reports
// that box under the character's own glyph number, so only the outline tells
// a drawn character from a missing one.
juce::Path outlineOf (juce::Typeface& face, juce::juce_wchar c)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
    juce::Path outline;
    if (glyphs.size() == 1)
        face.getOutlineForGlyph (glyphs[0], outline);
    return outline;
}

juce::String missingCharacters (juce::Typeface& face, const juce::String& text)
{
    const auto box = outlineOf (face, 0xffff);   // a noncharacter: no face has it
    juce::String missing;
    for (auto* p = text.toUTF32().getAddress(); *p != 0; ++p)
        if (outlineOf (face, *p) == box && ! missing.containsChar (*p))
            missing << juce::String::charToString (*p) << " U+" << juce::String::toHexString ((int) *p) << "  ";
    return missing;
}

// Preset names as users type them: the display, the name editor, the delete
// question and the menu draw them.
const char* const typedNames[] = {
    u8"歌もの用", u8"マスター（強め）・ボーカル", u8"鰻 鬱 黴 蠅", u8"ｶﾗｵｹ ＡＢＣ１２３",
    u8"Żółć", u8"Crème brûlée", u8"Ωμέγα", u8"Кириллица", u8"€ 5", u8"£ ¥ ¢ ₩", u8"→ Master ← ↑ ↓",
    u8"„Test“ – ‘quoted’ … • ‰", u8"№ ™ ℃", u8"Mix 2 Ü",
};

TEST (EmbeddedFonts, BothTextFacesDrawTheHelpTextsAndTypedNames)
{
    MarvestaProcessor processor;
    MarvestaPanel panel (processor);   // loads the embedded faces into the theme

    juce::StringArray texts;
    for (const auto& key : allHelpKeys())
    {
        texts.add (helpTextForKeyInLanguage (key, true));
        texts.add (helpTextForKeyInLanguage (key, false));
    }
    texts.add (defaultHelpTextInLanguage (true));
    texts.add (defaultHelpTextInLanguage (false));
    texts.add ("PLAY, THEN LEARN LEARNING CALCULATING LOCKED NO SIGNAL OUT OF RANGE TOO MUCH GAIN unchanged (10 min)");
    for (const auto* name : typedNames)
        texts.add (juce::String::fromUTF8 (name));

    juce::String ascii;
    for (juce::juce_wchar c = 0x20; c < 0x7f; ++c)
        ascii << juce::String::charToString (c);

    const std::pair<juce::Typeface*, juce::StringArray> faces[] = {
        { QuillsongTheme::regularTypeface().get(), texts },
        { QuillsongTheme::boldTypeface().get(), texts },
        { QuillsongTheme::monoTypeface().get(), { ascii } },
        { QuillsongTheme::ledTypeface().get(), { ascii } },
    };
    for (const auto& [face, faceTexts] : faces)
    {
        ASSERT_NE (face, nullptr);
        SCOPED_TRACE (face->getName() + " " + face->getStyle());
        ASSERT_FALSE (outlineOf (*face, 0xffff).isEmpty()) << "the missing-glyph box has no outline";
        for (const auto& text : faceTexts)
            EXPECT_EQ (missingCharacters (*face, text), "") << text;
    }
}

//==============================================================================
// Runs a picture program in a process of its own (JUCE reads the machine's
// fonts once per process) with a fresh HOME and, when a folder is given,
// JUCE's font search pointed at it; returns the picture it wrote.
juce::Image drawInProcess (const juce::String& program, const juce::File& fontFolder, const juce::File& scratch)
{
    static int runs = 0;
    const auto run = scratch.getChildFile ("run" + juce::String (++runs));
    const auto home = run.getChildFile ("home");
    home.getChildFile (".config").createDirectory();
    const auto picture = run.getChildFile ("picture.png");

    juce::StringArray command { "/usr/bin/env", "-u", "JUCE_FONT_PATH", "HOME=" + home.getFullPathName(),
                                "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName() };
    if (fontFolder != juce::File())
        command.add ("JUCE_FONT_PATH=" + fontFolder.getFullPathName());
    command.add (program);
    command.add (picture.getFullPathName());

    juce::ChildProcess child;
    if (! child.start (command))
    {
        ADD_FAILURE() << "cannot start " << program;
        return {};
    }
    const auto output = child.readAllProcessOutput();
    EXPECT_EQ (child.getExitCode(), 0u) << program << ": " << output;
    return juce::ImageFileFormat::loadFrom (picture);
}

::testing::AssertionResult samePixels (const juce::Image& expected, const juce::Image& actual)
{
    if (! expected.isValid() || ! actual.isValid())
        return ::testing::AssertionFailure() << "a picture is missing";
    if (expected.getBounds() != actual.getBounds())
        return ::testing::AssertionFailure() << "the sizes differ";

    int differing = 0;
    juce::Rectangle<int> where;
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            if (expected.getPixelAt (x, y) != actual.getPixelAt (x, y))
            {
                where = differing++ == 0 ? juce::Rectangle<int> (x, y, 1, 1)
                                         : where.getUnion ({ x, y, 1, 1 });
            }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, within " << where.toString();
}

TEST (EmbeddedFonts, PicturesAreTheSameWithoutTheProjectsFontsInstalled)
{
    const auto scratch = juce::File::createTempFile ("bare-fonts");
    ASSERT_TRUE (scratch.createDirectory());

    // A bare desktop has DejaVu and nothing of this project's font packages.
    const auto dejaVuOnly = scratch.getChildFile ("dejavu");
    dejaVuOnly.createDirectory();
    const auto dejaVu = juce::File ("/usr/share/fonts/truetype/dejavu")
                            .findChildFiles (juce::File::findFiles, false, "*.ttf");
    ASSERT_FALSE (dejaVu.isEmpty()) << "fonts-dejavu-core is not installed (tools/setup.sh)";
    for (const auto& font : dejaVu)
        ASSERT_TRUE (font.createSymbolicLink (dejaVuOnly.getChildFile (font.getFileName()), true));
    // With no fonts at all, any text left to the machine's default face
    // would go missing.
    const auto noFonts = scratch.getChildFile ("empty");
    noFonts.createDirectory();

    juce::StringArray programs { MARVESTA_WINDOW_PROBE };
#ifdef MARVESTA_KIT_GALLERY
    programs.add (MARVESTA_KIT_GALLERY);
#endif
    for (const auto& program : programs)
    {
        SCOPED_TRACE (program);
        const auto installed = drawInProcess (program, {}, scratch);
        for (const auto& folder : { dejaVuOnly, noFonts })
            EXPECT_TRUE (samePixels (installed, drawInProcess (program, folder, scratch)))
                << "fonts from " << folder.getFileName() << " only";
    }
    scratch.deleteRecursively();
}
}
