/*
 * Tests the four QuillsongTheme typeface slots (regular, bold, mono, LED) and the font getters
 * that read them. The fixture's ThemeSlotsReset is built anew for each test, and the tests that
 * expect empty slots rely on it. Each test fills some slots with faces from debianFonts(), then
 * checks which face, name, boldness and height each getter returns. The last test covers the
 * releaser object, whose deletion empties every slot and which ensureReleaser creates again
 * afterwards.
 */
#include "tests/support/kit/KitTestSupport.h"

#include "kit/theme/QuillsongTheme.h"

#include <gmock/gmock.h>

namespace
{
using namespace kittest;

struct ThemeFonts : public ::testing::Test
{
    // One per test: TEST_F makes a new fixture each time, so no slot set by one test reaches the
    // next.
    ThemeSlotsReset reset;
};

// Whether text in the font draws with the face's glyph outlines: they come
// from the typeface the font resolves to when it is drawn, which JUCE may
// look up among the machine's fonts whatever the font's name and style say.
::testing::AssertionResult drawsWith (const juce::Font& font, const juce::Typeface::Ptr& face)
{
    // The face the font actually resolves to when drawn, which can differ from its name and style.
    const auto drawing = font.getTypefacePtr();
    // Glyph outlines are compared, not names, because a machine font can share the name yet draw
    // differently. The characters cover a capital, a descender, a digit and a symbol.
    for (const auto c : { 'A', 'g', '0', '%' })
    {
        juce::Path drawn, own;
        drawing->getOutlineForGlyph (c, drawn);
        face->getOutlineForGlyph (c, own);
        // The first glyph that differs ends the check, naming both the font's name and style and
        // the two faces.
        if (drawn != own)
            return ::testing::AssertionFailure() << font.getTypefaceName() << " " << font.getTypefaceStyle()
                                                 << " draws with " << drawing->getName() << " "
                                                 << drawing->getStyle() << ", not with " << face->getName() << " "
                                                 << face->getStyle();
    }
    return ::testing::AssertionSuccess();
}

TEST_F (ThemeFonts, DebianFacesLoadFromTheirFiles)
{
    const auto& fonts = debianFonts();
    // ASSERT stops the test here, so nothing below dereferences a null face.
    ASSERT_NE (fonts.regular, nullptr);
    ASSERT_NE (fonts.bold, nullptr);
    ASSERT_NE (fonts.mono, nullptr);

    // Face 0 of each collection is the Japanese cut, with its kana.
    EXPECT_EQ (fonts.regular->getName(), "Noto Sans CJK JP");
    EXPECT_EQ (fonts.bold->getName(), "Noto Sans CJK JP");
    EXPECT_EQ (fonts.bold->getStyle(), "Bold");
    EXPECT_EQ (fonts.mono->getName(), "JetBrains Mono");
    EXPECT_EQ (fonts.led->getName(), "JetBrains Mono");
    EXPECT_EQ (fonts.led->getStyle(), "Bold");

    juce::Path kana;
    // Only a CJK face has this glyph, so a non-empty outline shows the loaded face really carries
    // kana.
    fonts.regular->getOutlineForGlyph (0x3042, kana);   // HIRAGANA LETTER A
    EXPECT_FALSE (kana.isEmpty());
}

TEST_F (ThemeFonts, EmptySlotsFallBackToDefaultAndNamedFaces)
{
    struct Case { const char* role; juce::Font font; juce::String name; bool bold; };
    // JUCE's default sans-serif name is the fallback for empty regular and bold slots. Mono and
    // LED fall back to "JetBrains Mono" instead.
    const auto sans = juce::Font::getDefaultSansSerifFontName();
    const Case cases[] = {
        { "regular", QuillsongTheme::getRegularFont (12.0f), sans, false },
        { "bold", QuillsongTheme::getBoldFont (12.0f), sans, true },
        { "mono", QuillsongTheme::getMonoFont (12.0f), "JetBrains Mono", false },
        { "led", QuillsongTheme::getLedFont (12.0f), "JetBrains Mono", true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.role);
        EXPECT_EQ (c.font.getTypefaceName(), c.name);
        EXPECT_EQ (c.font.isBold(), c.bold);
        EXPECT_FALSE (c.font.isItalic());
        EXPECT_FLOAT_EQ (c.font.getHeight(), 12.0f);
    }
}

TEST_F (ThemeFonts, HeightsBelowTenAreRaisedAndOthersKept)
{
    QuillsongTheme::regularTypeface() = debianFonts().regular;

    // Asked height, then expected height. Anything below 10 becomes 10, including 0 and negative
    // values, so 8 gives 10. Heights of 10 and above are kept as asked, so 13.5 stays 13.5.
    const std::pair<float, float> heights[] = { { 8.0f, 10.0f }, { 10.0f, 10.0f }, { 13.5f, 13.5f },
                                                { 0.0f, 10.0f }, { -4.0f, 10.0f }, { 200.0f, 200.0f } };
    for (auto [asked, expected] : heights)
    {
        SCOPED_TRACE (asked);
        const auto font = QuillsongTheme::getRegularFont (asked);
        EXPECT_FLOAT_EQ (font.getHeight(), expected);
        // A filled regular slot is used at every height, including the raised ones.
        EXPECT_EQ (font.getTypefacePtr(), debianFonts().regular);
        // The mono, bold and LED slots are empty here, and the same height rule applies to their
        // fallbacks.
        EXPECT_FLOAT_EQ (QuillsongTheme::getMonoFont (asked).getHeight(), expected);
        EXPECT_FLOAT_EQ (QuillsongTheme::getBoldFont (asked).getHeight(), expected);
        EXPECT_FLOAT_EQ (QuillsongTheme::getLedFont (asked).getHeight(), expected);
    }
}

TEST_F (ThemeFonts, FilledSlotsGiveTheirOwnFaces)
{
    const auto& fonts = debianFonts();
    QuillsongTheme::regularTypeface() = fonts.regular;
    QuillsongTheme::boldTypeface() = fonts.bold;
    QuillsongTheme::monoTypeface() = fonts.mono;
    QuillsongTheme::ledTypeface() = fonts.led;

    EXPECT_EQ (QuillsongTheme::getRegularFont (12.0f).getTypefacePtr(), fonts.regular);
    EXPECT_EQ (QuillsongTheme::getBoldFont (12.0f).getTypefacePtr(), fonts.bold);
    EXPECT_EQ (QuillsongTheme::getMonoFont (12.0f).getTypefacePtr(), fonts.mono);
    EXPECT_EQ (QuillsongTheme::getLedFont (12.0f).getTypefacePtr(), fonts.led);
    // The LED font is bold even when its slot holds its own face.
    EXPECT_TRUE (QuillsongTheme::getLedFont (12.0f).isBold());
}

TEST_F (ThemeFonts, BoldWithOnlyTheRegularSlotUsesTheRegularFaceMadeBold)
{
    QuillsongTheme::regularTypeface() = debianFonts().regular;

    // The bold slot is empty, so the getter has to derive bold from the regular face.
    const auto bold = QuillsongTheme::getBoldFont (14.0f);
    EXPECT_EQ (bold.getTypefaceName(), "Noto Sans CJK JP");
    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (bold.isItalic());
    EXPECT_FLOAT_EQ (bold.getHeight(), 14.0f);
    // The regular face's own outlines, also after the changes the widgets
    // make (an exact height below 10, extra letter spacing).
    EXPECT_TRUE (drawsWith (bold, debianFonts().regular));
    EXPECT_TRUE (drawsWith (bold.withHeight (8.0f), debianFonts().regular));
    EXPECT_TRUE (drawsWith (bold.withExtraKerningFactor (0.15f), debianFonts().regular));
}

TEST_F (ThemeFonts, LedWithEmptyLedSlotIsTheMonoFaceMadeBold)
{
    QuillsongTheme::monoTypeface() = debianFonts().mono;

    const auto led = QuillsongTheme::getLedFont (9.0f);
    EXPECT_EQ (led.getTypefaceName(), "JetBrains Mono");
    EXPECT_TRUE (led.isBold());
    // The asked height of 9 is raised to 10 by the getter.
    EXPECT_FLOAT_EQ (led.getHeight(), 10.0f);
    EXPECT_TRUE (drawsWith (led, debianFonts().mono));

    // A face in the LED slot wins.
    QuillsongTheme::ledTypeface() = debianFonts().regular;
    EXPECT_EQ (QuillsongTheme::getLedFont (9.0f).getTypefacePtr(), debianFonts().regular);
}

TEST_F (ThemeFonts, ReleaserEmptiesAllSlotsAndANewOneFollowsTheNextStore)
{
    using namespace QuillsongTheme::detail;
    const auto& fonts = debianFonts();

    // A second call must return the same releaser, so two stores never release the slots twice.
    ensureReleaser();
    auto* first = currentReleaser();
    ASSERT_NE (first, nullptr);
    ensureReleaser();
    EXPECT_EQ (currentReleaser(), first) << "a second store must not make a second releaser";

    QuillsongTheme::regularTypeface() = fonts.regular;
    QuillsongTheme::boldTypeface() = fonts.bold;
    QuillsongTheme::monoTypeface() = fonts.mono;
    QuillsongTheme::ledTypeface() = fonts.mono;
    // The mono face sits in two slots (mono and LED), so releasing drops its count by exactly 2.
    const auto monoRefs = fonts.mono->getReferenceCount();

    delete first;   // what JUCE's shutdown does

    // Deleting the releaser clears the pointer to it as well as every slot.
    EXPECT_EQ (currentReleaser(), nullptr);
    EXPECT_EQ (QuillsongTheme::regularTypeface(), nullptr);
    EXPECT_EQ (QuillsongTheme::boldTypeface(), nullptr);
    EXPECT_EQ (QuillsongTheme::monoTypeface(), nullptr);
    EXPECT_EQ (QuillsongTheme::ledTypeface(), nullptr);
    EXPECT_EQ (fonts.mono->getReferenceCount(), monoRefs - 2) << "each slot drops its reference";
    // After release the getters fall back exactly as they do with empty slots.
    EXPECT_EQ (QuillsongTheme::getRegularFont (12.0f).getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_EQ (QuillsongTheme::getMonoFont (12.0f).getTypefaceName(), "JetBrains Mono");

    // After the old releaser is gone, the next store creates a new one, so later slots are
    // released too.
    ensureReleaser();
    EXPECT_NE (currentReleaser(), nullptr);
}
}
