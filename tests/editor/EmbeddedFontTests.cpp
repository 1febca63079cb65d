// The faces the window draws with come from the plug-in alone: the subsets
// draw every character of the window's texts and of names users type (all of
// Japanese as Unix and Windows encode it among them), and the pictures of the
// window and of the kit gallery stay the same, pixel for pixel, on a machine
// without the project's fonts.
#include "tests/editor/EditorTestSupport.h"

#include "editor/HoverHelp.h"
#include "tests/support/MissingGlyphs.h"
#include "kit/theme/QuillsongTheme.h"

#include <iconv.h>

#include <utility>
#include <vector>

namespace
{
using namespace marvesta::ui;
using testsupport::missingCharacters;

// Preset names as users type them: the display, the name editor, the delete
// question and the menu draw them.
const char* const typedNames[] = {
    u8"歌もの用", u8"マスター（強め）・ボーカル", u8"鰻 鬱 黴 蠅", u8"ｶﾗｵｹ ＡＢＣ１２３",
    u8"髙﨑 ①⑳ Ⅰ ⅹ ㈱ ㍉ ∮ ⊿ ≒ ∥", u8"Żółć", u8"Ștefan și Țară", u8"Tiếng Việt: ơ ư đ Ừ Ỹ",
    u8"Crème brûlée", u8"Ωμέγα", u8"Кириллица", u8"€ 5", u8"£ ¥ ¢ ₩", u8"→ Master ← ↑ ↓",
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
        for (const auto& text : faceTexts)
            EXPECT_EQ (missingCharacters (*face, text), "") << text;
    }
}

// The fonts of the preset bar's display and name editor, and of its menu,
// draw every typed name without a box.
TEST (EmbeddedFonts, TypedNamesDrawWithoutBoxesInThePresetBarsFonts)
{
    MarvestaProcessor processor;
    MarvestaPanel panel (processor);

    const std::pair<const char*, juce::Font> fonts[] = {
        { "display and name editor", QuillsongTheme::getBoldFont (12.5f) },
        { "menu", QuillsongTheme::getRegularFont (13.0f) },
    };
    for (const auto& [role, font] : fonts)
    {
        SCOPED_TRACE (role);
        const auto drawing = [&font = font] (juce::Graphics& g, const juce::String& text)
        {
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawSingleLineText (text, 4, 28);
        };
        for (const auto* name : typedNames)
            EXPECT_EQ (testsupport::charactersDrawnAsBoxes (drawing, { 700, 40 }, juce::String::fromUTF8 (name)), "")
                << name;
    }
}

// Every character that a valid two-byte code of the encoding stands for, as
// the C library's converter reads it.
juce::String decodedPairs (const char* encoding, const std::vector<std::pair<int, int>>& firstByteRanges,
                           const std::vector<std::pair<int, int>>& secondByteRanges)
{
    const auto converter = iconv_open ("UTF-8", encoding);
    if (converter == (iconv_t) -1)
    {
        ADD_FAILURE() << "no converter from " << encoding;
        return {};
    }
    juce::String characters;
    for (const auto& [firstLow, firstHigh] : firstByteRanges)
        for (int first = firstLow; first <= firstHigh; ++first)
            for (const auto& [secondLow, secondHigh] : secondByteRanges)
                for (int second = secondLow; second <= secondHigh; ++second)
                {
                    char code[2] = { (char) first, (char) second };
                    char decoded[8] = {};
                    char* in = code;
                    char* out = decoded;
                    size_t inLeft = sizeof (code), outLeft = sizeof (decoded);
                    const bool valid = iconv (converter, &in, &inLeft, &out, &outLeft) != (size_t) -1 && inLeft == 0;
                    iconv (converter, nullptr, nullptr, nullptr, nullptr);
                    if (valid)
                        characters << juce::String::fromUTF8 (decoded, (int) (sizeof (decoded) - outLeft));
                }
    iconv_close (converter);
    return characters;
}

// Both text faces draw every character of JIS X 0208 as Unix and macOS map
// it (EUC-JP) and as Windows maps it (code page 932), with Windows' own
// additions: NEC's row 13 (lead byte 0x87), the IBM extensions as NEC chose
// them (0xED, 0xEE) and as IBM placed them (0xFA to 0xFC). Windows' input
// methods offer these, and family names such as 髙橋 need them. The
// user-defined area (0xF0 to 0xF9) holds private characters and is left
// out. Names in Romanian and Vietnamese need the letters after them.
TEST (EmbeddedFonts, TextFacesDrawAllOfJapaneseAsBothSystemsMapItAndTheRomanianAndVietnameseLetters)
{
    MarvestaProcessor processor;
    MarvestaPanel panel (processor);

    const auto eucJp = decodedPairs ("EUC-JP", { { 0xa1, 0xf4 } }, { { 0xa1, 0xfe } });   // rows 1 to 84
    const auto cp932 = decodedPairs ("CP932", { { 0x81, 0x9f }, { 0xe0, 0xef }, { 0xfa, 0xfc } },
                                     { { 0x40, 0x7e }, { 0x80, 0xfc } });
    EXPECT_EQ (eucJp.length(), 6879) << "JIS X 0208 holds 6879 characters";
    for (const auto* c : { u8"∥", u8"～", u8"①", u8"Ⅹ", u8"ⅰ", u8"㈱", u8"㍉", u8"∮", u8"⊿", u8"髙", u8"﨑" })
        EXPECT_TRUE (cp932.contains (juce::String::fromUTF8 (c))) << c << " in code page 932";

    juce::String vietnamese = juce::String::fromUTF8 (u8"ÀÁÂÃÈÉÊÌÍÒÓÔÕÙÚÝàáâãèéêìíòóôõùúýĂăĐđĨĩŨũƠơƯư");
    for (juce::juce_wchar c = 0x1ea0; c <= 0x1ef9; ++c)
        vietnamese << juce::String::charToString (c);
    const auto romanian = juce::String::fromUTF8 (u8"ĂăÂâÎîȘșȚț");

    const std::pair<const char*, juce::String> sets[] = {
        { "EUC-JP", eucJp }, { "code page 932", cp932 }, { "Vietnamese", vietnamese }, { "Romanian", romanian },
    };
    for (auto* face : { QuillsongTheme::regularTypeface().get(), QuillsongTheme::boldTypeface().get() })
    {
        ASSERT_NE (face, nullptr);
        SCOPED_TRACE (face->getName() + " " + face->getStyle());
        for (const auto& [set, characters] : sets)
            EXPECT_EQ (missingCharacters (*face, characters), "") << set;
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
