// The panel drawn by the software renderer: the fixed painting checked by
// pixels, and pictures of the whole window written for people to look at.
#include "tests/editor/EditorTestSupport.h"

#include "editor/MarvestaEditor.h"
#include "tests/support/ProcessorTestAccess.h"
#include "kit/theme/QuillsongTheme.h"
#include "kit/theme/TextWidth.h"

namespace
{
using edtest::colourNear;
using edtest::countPixelsNear;
using edtest::pixel;

const juce::Colour panelBackground { 0xff0d1218 };
const juce::Colour meterAreaColour { 0xff0a0f14 };

// The clock and the temporary home are declared before the processor and the panel, so they are
// built before both and destroyed after both.
struct PaintFixture : public ::testing::Test
{
    edtest::FakeUiClock clock;
    testsupport::TemporaryHome home;
    MarvestaProcessor processor;
    std::unique_ptr<MarvestaPanel> panel;

    void SetUp() override
    {
        panel = std::make_unique<MarvestaPanel> (processor);
        // The 960 by 600 bounds give the layout whose coordinates every pixel check below relies
        // on.
        panel->setBounds (0, 0, 960, 600);
    }

    // Only the panel's own paint is called, not its children's, onto a transparent image; knobs,
    // meters and labels are therefore absent, and what is read back is the panel's fixed drawing.
    juce::Image paintOnly()
    {
        juce::Image image (juce::Image::ARGB, 960, 600, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        panel->paint (g);
        return image;
    }
};

TEST_F (PaintFixture, BackgroundMeterAreaAndItsOutline)
{
    const auto image = paintOnly();
    EXPECT_TRUE (colourNear (pixel (image, 100, 590), panelBackground, 2));
    EXPECT_TRUE (colourNear (pixel (image, 5, 300), panelBackground, 2));
    EXPECT_TRUE (colourNear (pixel (image, 285, 300), meterAreaColour, 2));
    EXPECT_TRUE (colourNear (pixel (image, 680, 300), meterAreaColour, 2));
    // The outline sits at x 274 and 685 and on row 90, while x 687 is already background, so the
    // outline stays narrow on the right-hand side.
    EXPECT_TRUE (colourNear (pixel (image, 274, 300), juce::Colour (0xff2a3440), 6));   // outline
    EXPECT_TRUE (colourNear (pixel (image, 685, 300), juce::Colour (0xff2a3440), 6));
    EXPECT_TRUE (colourNear (pixel (image, 400, 90), juce::Colour (0xff2a3440), 6));
    EXPECT_TRUE (colourNear (pixel (image, 687, 300), panelBackground, 2));
    // The outline rounds every corner with its 10 px radius: at 45 degrees
    // it crosses (276, 94) and its mirror images.
    for (const auto& p : { juce::Point<int> (276, 94), juce::Point<int> (683, 94), juce::Point<int> (276, 581),
                           juce::Point<int> (683, 581) })
        EXPECT_TRUE (colourNear (pixel (image, p.x, p.y), juce::Colour (0xff2a3440), 10)) << p.toString();
}

TEST_F (PaintFixture, SectionTitlesWithTheirRules)
{
    const auto image = paintOnly();
    struct Case { int x, y, w; const char* text; juce::uint32 colour; };
    const Case cases[] = {
        { 18, 92, 240, "GAIN", 0xffc5f636 }, { 18, 322, 240, "LEARN", 0xffc5f636 },
        { 18, 472, 240, "MONITOR", 0xffb0b4bc }, { 702, 92, 242, "TARGET", 0xff36d6e7 },
        { 702, 336, 242, "LIMITER", 0xffa78bfa },
    };
    // The font must match the one the panel uses for titles, kerning included, or the measured
    // width, and with it ruleStart, would be wrong.
    const auto font = QuillsongTheme::getBoldFont (13.0f).withExtraKerningFactor (0.15f);
    for (const auto& c : cases)
    {
        const auto colour = juce::Colour (c.colour);
        // For example, a title 40.3 px wide at x 18 rounds up to 41, so its rule starts at 18 + 41
        // + 10 = 69.
        const auto ruleStart = c.x + (int) std::ceil (quillsong::textWidth (font, c.text)) + 10;
        // The rule is the title colour at alpha 0x59 (about 35 %) over the background; the 6-level
        // tolerance allows for blending.
        const auto rule = panelBackground.overlaidWith (colour.withAlpha ((juce::uint8) 0x59));
        // The 1 px rule at y + 9, from 10 px after the title to the area's right edge.
        EXPECT_TRUE (colourNear (pixel (image, ruleStart + 2, c.y + 9), rule, 6)) << c.text;
        EXPECT_TRUE (colourNear (pixel (image, c.x + c.w - 1, c.y + 9), rule, 6)) << c.text;
        // Around the rule: one pixel past the area's right edge, two rows above it, and 6 px
        // before its start must all be background, which limits its length, thickness and gap.
        EXPECT_TRUE (colourNear (pixel (image, c.x + c.w + 1, c.y + 9), panelBackground, 2)) << c.text;
        EXPECT_TRUE (colourNear (pixel (image, ruleStart + 2, c.y + 7), panelBackground, 2)) << c.text;
        EXPECT_TRUE (colourNear (pixel (image, ruleStart - 6, c.y + 9), panelBackground, 2)) << c.text;
        // The title itself in its colour.
        EXPECT_GT (countPixelsNear (image, { c.x, c.y, ruleStart - 10 - c.x, 20 }, colour, 30), 10) << c.text;
    }
}

TEST_F (PaintFixture, ScalesBesideTheMetersWithTheRedTwelve)
{
    const auto image = paintOnly();
    const juce::Colour caption { 0xff8f99a6 };
    const juce::Colour red { 0xffe84b3d };

    auto labelBox = [] (int x, int n, int range)
    {
        // c is the centre row of a label: 170 plus the fraction of the range times 356. The end
        // labels are pulled 8 px inward. So LUFS -18 of 36 centres at 348 (box 340 to 356), 0
        // centres at 178, and -36 at 518.
        auto c = 170.0f + ((float) std::abs (n) / (float) range) * 356.0f;
        c += n == 0 ? 8.0f : (std::abs (n) == range ? -8.0f : 0.0f);
        return juce::Rectangle<int> (x, (int) (c - 8.0f), 70, 16);
    };

    // LUFS labels every 6 down to -36 sit at x 376, just right of meterIn (296 + 80); GR labels
    // every 3 up to 18 sit at x 514, just right of meterGr (446 + 68).
    for (int n = 0; n >= -36; n -= 6)
        EXPECT_GT (countPixelsNear (image, labelBox (376, n, 36), caption, 30), 2) << "LUFS " << n;
    for (int n = 0; n <= 18; n += 3)
    {
        const auto box = labelBox (514, n, 18);
        if (n == 12)
        {
            // At 12 dB the label must be red, with no caption-grey pixels at all, so a grey 12
            // drawn under the red one also fails.
            EXPECT_GT (countPixelsNear (image, box, red, 30), 5);
            EXPECT_EQ (countPixelsNear (image, box, caption, 20), 0);
        }
        else
        {
            EXPECT_GT (countPixelsNear (image, box, caption, 30), 2) << "GR " << n;
            EXPECT_EQ (countPixelsNear (image, box, red, 30), 0) << "GR " << n;
        }
    }
}

TEST_F (PaintFixture, CaptionsAndReadoutsAtTheirRectangles)
{
    // Readouts such as -14.2 in, -9.1 out and 3.4 dB of reduction.
    edtest::playMusic (processor, 4.0, -6.0f);
    // A 12 dB gain on the second pass drives the limiter into reduction, so the GR readout shows a
    // nonzero number.
    setParameter (processor, "gain", 12.0f);
    edtest::playMusic (processor, 4.0, -6.0f);
    panel->refreshFromProcessor();
    // These ASSERTs stop the test while a readout still shows "--" or "0.0", so the pixel counts
    // below read real numbers.
    ASSERT_NE (panel->getReadoutText (MarvestaPanel::Readout::in), "--");
    ASSERT_NE (panel->getReadoutText (MarvestaPanel::Readout::out), "--");
    ASSERT_NE (panel->getReadoutText (MarvestaPanel::Readout::gainReduction), "0.0");
    const auto image = paintOnly();

    struct Case { juce::Rectangle<int> area; juce::uint32 colour; const char* what; };
    const Case cases[] = {
        { { 286, 118, 130, 26 }, 0xff378add, "IN readout" },
        { { 544, 118, 130, 26 }, 0xffa78bfa, "OUT readout" },
        { { 420, 118, 120, 26 }, 0xfff5a623, "GR readout" },
        { { 286, 100, 130, 18 }, 0xff8f99a6, "IN caption" },
        { { 544, 100, 130, 18 }, 0xff8f99a6, "OUT caption" },
        { { 420, 100, 120, 18 }, 0xff8f99a6, "GR caption" },
        { { 296, 532, 80, 22 }, 0xffd8dce2, "IN name" },
        { { 700, 450, 84, 18 }, 0xffd8dce2, "CEILING caption" },
        { { 58, 296, 160, 16 }, 0xff8f99a6, "GAIN range" },
        { { 286, 558, 190, 22 }, 0xff8f99a6, "integrated" },
        { { 484, 558, 190, 22 }, 0xff8f99a6, "true peak" },
    };
    for (const auto& c : cases)
        EXPECT_GT (countPixelsNear (image, c.area, juce::Colour (c.colour), 30), 10) << c.what;

    // centredLeft numbers start at the left of their box, centredRight end at the right.
    const juce::Colour blue { 0xff378add };
    // The IN box spans x 286 to 416: blue only in its left 40 px and none in its right 40 px. The
    // OUT box (544 to 674) is the mirror image.
    EXPECT_GT (countPixelsNear (image, { 286, 118, 40, 26 }, blue, 30), 5);
    EXPECT_EQ (countPixelsNear (image, { 376, 118, 40, 26 }, blue, 30), 0);
    const juce::Colour violet { 0xffa78bfa };
    EXPECT_GT (countPixelsNear (image, { 634, 118, 40, 26 }, violet, 30), 5);
    EXPECT_EQ (countPixelsNear (image, { 544, 118, 40, 26 }, violet, 30), 0);
}

TEST_F (PaintFixture, GainRangeEndsUnderTheGainKnob)
{
    const juce::Rectangle<int> area { 58, 296, 160, 16 };
    const auto painted = paintOnly();

    // The labels are drawn with the panel's font, colour and justification onto background alone,
    // so any other ink in the 160 by 16 box, or a different font or text, makes pixels differ.
    juce::Image expected (juce::Image::ARGB, 960, 600, true, juce::SoftwareImageType());
    {
        juce::Graphics g (expected);
        g.fillAll (panelBackground);
        g.setFont (QuillsongTheme::getMonoFont (12.0f));
        g.setColour (juce::Colour (0xff8f99a6));
        g.drawText ("-12", area, juce::Justification::centredLeft, false);
        g.drawText ("+24", area, juce::Justification::centredRight, false);
    }

    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += painted.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
    // An exact match is demanded: every pixel in the box, with no tolerance.
    EXPECT_EQ (differing, 0);
}

TEST_F (PaintFixture, FooterChangesOnceTheOutputHasValues)
{
    panel->refreshFromProcessor();
    // createCopy gives the crop pixels of its own instead of a view onto the full painted image;
    // the strip covers both footer readouts, x 286 to 674.
    const auto before = paintOnly().getClippedImage ({ 286, 558, 388, 22 }).createCopy();
    edtest::playMusic (processor, 4.0, -8.0f);
    panel->refreshFromProcessor();
    const auto after = paintOnly().getClippedImage ({ 286, 558, 388, 22 }).createCopy();

    int differing = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            differing += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    // More than 20 differing pixels means the footer text changed once the output had measured
    // values; the PNGs are written for people to look at.
    EXPECT_GT (differing, 20);
    edtest::savePng (before, "footer-before.png");
    edtest::savePng (after, "footer-after.png");
}

}
