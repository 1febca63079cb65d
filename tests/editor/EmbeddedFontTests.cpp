// The faces the window draws with: the subsets draw every character of the
// window's texts and of names users type.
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
}
