/*
 * These tests cover the web address builders, the HeaderLink and drawHeaderBrand. For the
 * addresses they check the site root, the manual and site pages in each language, and the feedback
 * query with its five keys in order and escaped. For the HeaderLink they check which mouse
 * releases open it, its hover state and how it paints its label and underline. For drawHeaderBrand
 * they check where each piece lands, and that drawing clipped to small tiles matches the whole
 * drawing. The link fixture counts the calls to urlProvider and records the addresses handed to
 * the launcher instead of opening them.
 */
#include "tests/support/kit/KitTestSupport.h"

#include "kit/theme/InterfaceLanguage.h"
#include "kit/theme/QuillsongTheme.h"
#include "kit/theme/TextWidth.h"
#include "kit/widgets/HeaderBrand.h"
#include "kit/widgets/HeaderLink.h"
#include "kit/widgets/WebAddresses.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
using namespace kittest;
using namespace quillsong::hardware;

// Its three strings come out in the feedback query as p, v and ed.
const ProductInfo marvesta { "marvesta", "1.0.0", "free" };

TEST (WebAddresses, SiteRootIsASecureAddressEndingInASlash)
{
    const juce::String root (siteRoot);
    EXPECT_TRUE (root.startsWith ("https://"));
    EXPECT_TRUE (root.endsWith ("/"));
    EXPECT_GT (root.length(), 9);
}

TEST (WebAddresses, ManualAndSitePagesInBothLanguages)
{
    const juce::String root (siteRoot);
    // English pages add "en/" in front of the path. Manual pages go to go/ followed by the product
    // name and -manual.
    EXPECT_EQ (makeManualUrl (marvesta, true).toString (true), root + "en/go/marvesta-manual");
    EXPECT_EQ (makeManualUrl (marvesta, false).toString (true), root + "go/marvesta-manual");
    EXPECT_EQ (makeSiteUrl ("news", true).toString (true), root + "en/go/news");
    EXPECT_EQ (makeSiteUrl ("news", false).toString (true), root + "go/news");
}

TEST (WebAddresses, FeedbackQueryAlwaysCarriesFiveKeysInOrder)
{
    const juce::String root (siteRoot);
    struct Case { bool english; ProductInfo info; const char* os; const char* host; juce::String expected; };
    // The third case puts &, =, / and ? into the values. They come out as %26, %3D, %2F and %3F,
    // and spaces as %20, so no value can split the query.
    const Case cases[] = {
        { true, marvesta, "Linux", "Bitwig Studio", root + "en/feedback/?p=marvesta&v=1.0.0&ed=free&os=Linux&host=Bitwig%20Studio" },
        { false, marvesta, "Windows 11", "Unknown", root + "feedback/?p=marvesta&v=1.0.0&ed=free&os=Windows%2011&host=Unknown" },
        { true, { "a&b", "1.0 beta", "pro=1" }, "Mac OSX", "Q/A?", root + "en/feedback/?p=a%26b&v=1.0%20beta&ed=pro%3D1&os=Mac%20OSX&host=Q%2FA%3F" },
    };
    for (auto& c : cases)
        EXPECT_EQ (makeFeedbackUrl (c.info, c.english, c.os, c.host).toString (true), c.expected);

    // Empty values keep their key in its place (JUCE writes a bare key).
    const auto url = makeFeedbackUrl ({ "marvesta", "", "free" }, true, "", "Unknown");
    // The keys stay in order even when a value is empty, with the empty value kept in its place.
    EXPECT_EQ (url.getParameterNames(), juce::StringArray ({ "p", "v", "ed", "os", "host" }));
    EXPECT_EQ (url.getParameterValues(), juce::StringArray ({ "marvesta", "", "free", "", "Unknown" }));
}

TEST (WebAddresses, FeedbackForThisSystemUsesTheLanguageAndOperatingSystem)
{
    // Compared as text: JUCE's URL comparison trips the undefined-behaviour
    // sanitizer on empty post data.
    const auto url = makeFeedbackUrlForThisSystem (marvesta, "Reaper");
    // The expected address comes from the same builder, fed with the interface language and the
    // operating system name.
    EXPECT_EQ (url.toString (true), makeFeedbackUrl (marvesta, quillsong::useEnglishText(),
                                                     juce::SystemStats::getOperatingSystemName(), "Reaper").toString (true));
}

struct LinkFixture : public ::testing::Test
{
    DebianFontsInSlots fonts;
    int provided = 0;
    std::vector<juce::String> opened;
    // The provider bumps the count before building the address, so the n-th call yields page n.
    HeaderLink link { "manual", "Manual", [this] { ++provided; return juce::URL ("https://quillsong.example/page" + juce::String (provided)); } };

    LinkFixture()
    {
        link.setSize (54, 22);
        link.launcher = [this] (const juce::URL& url) { opened.push_back (url.toString (true)); };
    }

    // A dragged release passes (1, 1) as the second point, which differs from p, and sets the
    // dragged flag. A plain release passes p twice.
    void releaseAt (juce::Point<float> p, bool dragged = false)
    {
        link.mouseUp (mouseEvent (link, p, dragged ? juce::Point<float> (1, 1) : p, dragged));
    }
};

TEST_F (LinkFixture, ConstructionSetsNameCursorAndColours)
{
    EXPECT_EQ (link.getName(), "manual");
    EXPECT_EQ (link.label, "Manual");
    EXPECT_FALSE (link.hovered);
    EXPECT_EQ (link.linkColour.getARGB(), 0xff378addu);
    EXPECT_EQ (link.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (link.getComponentID().isEmpty());
    EXPECT_EQ (provided, 0) << "the address is not asked for before a click";

    HeaderLink plain ("feedback", "Feedback", {});
    // An empty launcher given at construction is replaced by a default one.
    EXPECT_TRUE ((bool) plain.launcher) << "a default launcher is installed";
}

TEST_F (LinkFixture, ClickRules)
{
    struct Case { const char* name; juce::Point<float> at; bool dragged; bool opens; };
    // The bounds are half-open: x from 0 up to 54 and y from 0 up to 22 open the link, while 54
    // and 22 do not. A drag stops any release from opening it.
    const Case cases[] = {
        { "top-left corner", { 0, 0 }, false, true },
        { "inside", { 53, 21 }, false, true },
        { "right edge", { 54, 10 }, false, false },
        { "bottom edge", { 10, 22 }, false, false },
        { "outside", { -1, 5 }, false, false },
        { "dragged", { 10, 10 }, true, false },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        opened.clear();
        releaseAt (c.at, c.dragged);
        EXPECT_EQ (opened.size(), c.opens ? 1u : 0u);
    }
}

TEST_F (LinkFixture, TheAddressIsAskedForAtEachClick)
{
    releaseAt ({ 5, 5 });
    releaseAt ({ 5, 5 });
    ASSERT_EQ (opened.size(), 2u);
    EXPECT_EQ (opened[0], "https://quillsong.example/page1");
    EXPECT_EQ (opened[1], "https://quillsong.example/page2");

    // A missing provider or a missing launcher each leave the click without effect, so the count
    // stays at 2.
    link.urlProvider = nullptr;
    releaseAt ({ 5, 5 });
    link.urlProvider = [] { return juce::URL ("https://quillsong.example/"); };
    link.launcher = nullptr;
    releaseAt ({ 5, 5 });
    EXPECT_EQ (opened.size(), 2u) << "an empty provider or launcher makes a click do nothing";
}

TEST_F (LinkFixture, LabelAndUnderlineInTheLinkColour)
{
    RecordingContext recorder;
    record (link, recorder);
    const auto font = QuillsongTheme::getRegularFont (12.0f);

    const auto runs = recorder.textRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].text, "Manual");
    EXPECT_EQ (runs[0].colour.getARGB(), 0xff378addu);
    EXPECT_EQ (runs[0].font.getTypefacePtr(), debianFonts().regular);
    // The label starts 4 px in. The underline sits at y 16, is 1 px high and is as wide as the
    // label in the regular 12 pt font.
    EXPECT_NEAR (runs[0].origin.x, 4.0f, 0.01f);
    const auto rects = recorder.ofKind (DrawOp::Kind::rect);
    ASSERT_EQ (rects.size(), 1u);
    EXPECT_TRUE (rects[0]->isColour (juce::Colour (0xff378add)));
    EXPECT_TRUE (boundsNear (rects[0]->bounds, { 4.0f, 16.0f, quillsong::textWidth (font, "Manual"), 1.0f }));

    link.mouseEnter (mouseEvent (link, { 5, 5 }, { 5, 5 }, false));
    EXPECT_TRUE (link.hovered);
    recorder.ops.clear();
    record (link, recorder);
    // On hover, both the text and the underline switch to the hover colour.
    EXPECT_EQ (recorder.textRuns().at (0).colour, headerLinkHoverColour);
    EXPECT_TRUE (recorder.ofKind (DrawOp::Kind::rect).at (0)->isColour (headerLinkHoverColour));
    link.mouseExit (mouseEvent (link, { 60, 5 }, { 60, 5 }, false));
    EXPECT_FALSE (link.hovered);
}

TEST_F (LinkFixture, LongLabelIsCutWhileTheUnderlineKeepsItsFullWidth)
{
    link.label = "Feedback and bug reports";
    RecordingContext recorder;
    record (link, recorder);
    const auto full = quillsong::textWidth (QuillsongTheme::getRegularFont (12.0f), link.label);
    // The link is 54 px wide and the text starts 4 px in, so a label wider than 50 px must be cut.
    ASSERT_GT (full, 50.0f);

    const auto runs = recorder.textRuns();
    ASSERT_FALSE (runs.empty());
    EXPECT_TRUE (runs.back().text.endsWith (juce::String::charToString (0x2026)) || runs.back().text.endsWith ("..."));
    // The cut text ends with an ellipsis within the link. The underline below keeps the uncut
    // width.
    EXPECT_LE (runs.back().right, 54.5f);
    EXPECT_TRUE (boundsNear (recorder.ofKind (DrawOp::Kind::rect).at (0)->bounds, { 4.0f, 16.0f, full, 1.0f }));
}

TEST (HeaderBrand, PiecesInPlace)
{
    DebianFontsInSlots fonts;
    juce::DrawableRectangle logo;
    logo.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 100, 100)));
    logo.setFill (juce::Colours::red);

    for (bool showPro : { false, true })
    {
        SCOPED_TRACE (showPro);
        RecordingContext recorder;
        juce::Graphics g (recorder);
        // The logo goes into a 40 px square at (10, 2), and the text starts at 58, which is 10 +
        // 40 + 8. The rectangle and string at the end place the subtitle.
        drawHeaderBrand (g, &logo, 10, 2, "MARVESTA", showPro, { 172, 4, 48, 16 }, "v1.0.0");

        const auto* badge = onlyOpWithColour (recorder, juce::Colours::red);
        ASSERT_NE (badge, nullptr);
        EXPECT_TRUE (boundsNear (badge->bounds, { 10, 2, 40, 40 }, 0.05f));

        const auto runs = recorder.textRuns();
        // The brand line, the name, PRO when it is shown, and the subtitle.
        ASSERT_EQ (runs.size(), showPro ? 4u : 3u);
        EXPECT_EQ (runs[0].text, "QUILLSONG VARNO");
        EXPECT_EQ (runs[0].colour.getARGB(), 0xff378addu);
        EXPECT_EQ (runs[0].font.getTypefacePtr(), debianFonts().mono);
        EXPECT_NEAR (runs[0].origin.x, 58.0f, 0.01f);

        const auto nameFont = QuillsongTheme::getBoldFont (20.0f);
        EXPECT_EQ (runs[1].text, "MARVESTA");
        EXPECT_EQ (runs[1].colour.getARGB(), 0xffe8e8e8u);
        EXPECT_EQ (runs[1].font, nameFont);
        EXPECT_EQ (runs[1].origin, juce::Point<float> (58.0f, 38.0f));

        if (showPro)
        {
            // " PRO" starts at the rounded width of the name; its first glyph follows the space.
            const float start = 58.0f + (float) juce::roundToInt (quillsong::textWidth (nameFont, "MARVESTA"));
            EXPECT_EQ (runs[2].text, "PRO");
            EXPECT_EQ (runs[2].colour.getARGB(), 0xffc5f636u);
            EXPECT_NEAR (runs[2].origin.x, start + nameFont.getStringWidthFloat (" "), 0.01f);
            EXPECT_FLOAT_EQ (runs[2].origin.y, 38.0f);
        }

        const auto& subtitle = runs.back();
        EXPECT_EQ (subtitle.text, "v1.0.0");
        EXPECT_EQ (subtitle.colour.getARGB(), 0xff9d9ba3u);
        EXPECT_NEAR (subtitle.origin.x, 172.0f, 0.01f);
    }

    RecordingContext withoutLogo;
    juce::Graphics g (withoutLogo);
    // With no logo, nothing red is drawn but the three text runs stay.
    drawHeaderBrand (g, nullptr, 10, 2, "MARVESTA", false, { 172, 4, 48, 16 }, "v1.0.0");
    EXPECT_TRUE (withoutLogo.withColour (juce::Colours::red).empty());
    EXPECT_EQ (withoutLogo.textRuns().size(), 3u);
}
// Drawn clipped to any small tile, the brand puts into the tile what the whole
// drawing has there: no part is left out for lying beyond what the brand
// takes as its extent (at 150 %, where JUCE's own clip test is coarse).
TEST (HeaderBrand, EveryTileOfTheClipGetsItsPart)
{
    DebianFontsInSlots fonts;
    juce::DrawableRectangle logo;
    logo.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 100, 100)));
    logo.setFill (juce::Colours::red);
    constexpr float scale = 1.5f;

    for (bool showPro : { false, true })
    {
        // The clip is set before the scale, so tiles are in image pixels. A 390 x 75 image covers
        // 260 x 50 units at 1.5.
        auto draw = [&] (juce::Image& image, juce::Rectangle<int> clip)
        {
            juce::Graphics g (image);
            g.reduceClipRegion (clip);
            g.addTransform (juce::AffineTransform::scale (scale));
            drawHeaderBrand (g, &logo, 10, 2, "MARVESTA", showPro, { 172, 4, 48, 16 }, "v1.0.0");
        };
        juce::Image whole (juce::Image::ARGB, 390, 75, true, juce::SoftwareImageType());
        draw (whole, whole.getBounds());

        constexpr int tile = 6;
        for (int ty = 0; ty < whole.getHeight(); ty += tile)
            for (int tx = 0; tx < whole.getWidth(); tx += tile)
            {
                const juce::Rectangle<int> area (tx, ty, tile, tile);
                // Each tile gets a fresh transparent image, so only what that clipped draw put
                // inside the tile is compared with the whole.
                juce::Image part (juce::Image::ARGB, whole.getWidth(), whole.getHeight(), true, juce::SoftwareImageType());
                draw (part, area);
                for (int y = area.getY(); y < std::min (area.getBottom(), whole.getHeight()); ++y)
                    for (int x = area.getX(); x < std::min (area.getRight(), whole.getWidth()); ++x)
                        // A tile's edge may cut a shape 1/256 px differently.
                        ASSERT_TRUE (colourNear (part.getPixelAt (x, y), whole.getPixelAt (x, y), 8))
                            << "PRO " << showPro << ", pixel " << x << ", " << y;
            }
    }
}
}
