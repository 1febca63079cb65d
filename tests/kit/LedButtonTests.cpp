/*
 * Checks how QuillsongLedButton paints in its LED and flat styles by painting into a
 * RecordingContext and inspecting the recorded ops. It covers body gradient colours per state,
 * lamp circles, label runs with their fonts and positions, very small sizes, and finally real
 * pixels in an image. The fixture owns one 120×32 button labelled BYPASS, and paint clears the
 * recorder before each pass. The body and circles helpers pick the body gradient and the filled
 * lamps out of those ops.
 */
#include "tests/support/kit/KitTestSupport.h"

#include "kit/theme/QuillsongTheme.h"
#include "kit/theme/TextWidth.h"
#include "kit/widgets/QuillsongLedButton.h"

namespace
{
using namespace kittest;
using Kind = DrawOp::Kind;

// lime is what a lit lamp shows when no LED colour has been set; orange is the colour the tests
// pass to setLedColour.
const juce::Colour lime { 0xffc5f636 };
const juce::Colour orange { 0xffff7a45 };

struct LedButtonPaint : public ::testing::Test
{
    DebianFontsInSlots fonts;
    RecordingContext recorder;
    QuillsongLedButton button { "BYPASS", "BYPASS", "" };

    LedButtonPaint()   { button.setSize (120, 32); }

    void paint (bool highlighted = false, bool down = false)
    {
        recorder.ops.clear();
        juce::Graphics g (recorder);
        button.paintButton (g, highlighted, down);
    }

    const juce::ColourGradient& body() const
    {
        // Takes the first gradient fill as the body. If there is none, it records a failure and
        // returns a static empty gradient so the caller can still read from it.
        for (auto& op : recorder.ops)
            if (op.fill.isGradient())
                return *op.fill.gradient;
        ADD_FAILURE() << "no body gradient";
        static juce::ColourGradient none;
        return none;
    }

    // The filled circles, in drawing order, as (diameter, colour).
    std::vector<std::pair<float, juce::Colour>> circles() const
    {
        std::vector<std::pair<float, juce::Colour>> result;
        // A lamp is a solid-coloured path narrower than 20 px, square to within 0.01, whose path
        // contains its own centre. Filled discs pass; the 120-px outline and hollow rings do not.
        for (auto* op : recorder.ofKind (Kind::path))
            if (op->fill.isColour() && op->bounds.getWidth() < 20.0f
                && std::abs (op->bounds.getWidth() - op->bounds.getHeight()) < 0.01f
                && op->path.contains (op->bounds.getCentre()))
                result.emplace_back (op->bounds.getWidth(), op->colour());
        return result;
    }
};

struct BodyCase
{
    const char* name;
    QuillsongLedButton::Style style;
    bool enabled, on, highlighted, down, customLed;
    juce::uint32 top, bottom;
    float adjust;   // > 0 brighter, < 0 darker
};

TEST_F (LedButtonPaint, BodyColoursByStyleAndState)
{
    // Hover brightens by 0.08 and press darkens by 0.15, and press wins when both apply. Disabled
    // buttons get neither. A lit flat button with its own LED keeps the off colours, unlike a lit
    // LED-style button.
    const BodyCase cases[] = {
        { "led off", QuillsongLedButton::ledStyle, true, false, false, false, false, 0xff2a313a, 0xff181d23, 0 },
        { "led lit, kit LED", QuillsongLedButton::ledStyle, true, true, false, false, false, 0xff34402a, 0xff1e2618, 0 },
        { "led hovered", QuillsongLedButton::ledStyle, true, false, true, false, false, 0xff2a313a, 0xff181d23, 0.08f },
        { "led pressed and hovered", QuillsongLedButton::ledStyle, true, false, true, true, false, 0xff2a313a, 0xff181d23, -0.15f },
        { "led disabled and on", QuillsongLedButton::ledStyle, false, true, true, true, false, 0xff2a313a, 0xff181d23, 0 },
        { "flat lit", QuillsongLedButton::flatStyle, true, true, false, false, true, 0xff262e38, 0xff1a2028, 0 },
        { "flat off pressed", QuillsongLedButton::flatStyle, true, false, true, true, false, 0xff262e38, 0xff1a2028, -0.15f },
        { "flat disabled hovered", QuillsongLedButton::flatStyle, false, false, true, false, false, 0xff262e38, 0xff1a2028, 0 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        QuillsongLedButton b ("B", "B", "");
        b.setSize (120, 32);
        b.setStyle (c.style);
        b.setEnabled (c.enabled);
        b.setToggleState (c.on, juce::dontSendNotification);
        if (c.customLed)
            b.setLedColour (orange);
        recorder.ops.clear();
        juce::Graphics g (recorder);
        b.paintButton (g, c.highlighted, c.down);

        const auto adjust = [&] (juce::Colour col)
        {
            // Applies brighter or darker by the magnitude of the signed adjust, and leaves the
            // colour unchanged at zero.
            return c.adjust > 0 ? col.brighter (c.adjust) : c.adjust < 0 ? col.darker (-c.adjust) : col;
        };
        const auto& gradient = body();
        EXPECT_EQ (gradient.getColour (0), adjust (juce::Colour (c.top)));
        EXPECT_EQ (gradient.getColour (1), adjust (juce::Colour (c.bottom)));
        EXPECT_FALSE (gradient.isRadial);
        // The vertical gradient runs from y 0.5 to 31.5, half a pixel inside the 32-px height.
        EXPECT_FLOAT_EQ (gradient.point1.y, 0.5f);
        EXPECT_FLOAT_EQ (gradient.point2.y, 31.5f);
    }
}

TEST_F (LedButtonPaint, LedStyleLampAndLabel)
{
    paint();
    // The outline colour appears in exactly one op, and that op spans the whole button.
    const auto* outline = onlyOpWithColour (recorder, juce::Colour (0xff05070a));
    ASSERT_NE (outline, nullptr);
    EXPECT_TRUE (boundsNear (outline->bounds, { 0, 0, 120, 32 }));
    ASSERT_EQ (circles().size(), 1u);
    // Unlit, the LED style draws a single 10-px lamp.
    EXPECT_EQ (circles()[0], std::make_pair (10.0f, juce::Colour (0xff1b2026)));

    auto runs = recorder.textRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].text, "BYPASS");
    EXPECT_EQ (runs[0].colour.getARGB(), 0xffacb4bfu);
    EXPECT_EQ (runs[0].font.getTypefacePtr(), debianFonts().led) << "the LED font: the LED slot's bold mono face";
    EXPECT_FLOAT_EQ (runs[0].font.getHeight(), 12.0f);
    EXPECT_NEAR (runs[0].origin.x, 24.5f, 0.01f);

    button.setToggleState (true, juce::dontSendNotification);
    paint();
    const auto lit = circles();
    ASSERT_EQ (lit.size(), 2u);
    // Lit adds an 18-px halo at quarter alpha, drawn before the 10-px lamp, so the order returned
    // by circles matters.
    EXPECT_EQ (lit[0], std::make_pair (18.0f, lime.withAlpha (0.25f)));
    EXPECT_EQ (lit[1], std::make_pair (10.0f, lime));
    EXPECT_EQ (recorder.textRuns().at (0).colour.getARGB(), 0xfff0f0f0u);

    button.setLedColour (orange);
    paint();
    EXPECT_EQ (circles().at (1), std::make_pair (10.0f, orange));
    // A custom LED colour also tints the body, 22% of the way toward it at the top and 14% at the
    // bottom.
    EXPECT_EQ (body().getColour (0), juce::Colour (0xff2a313a).interpolatedWith (orange, 0.22f));
    EXPECT_EQ (body().getColour (1), juce::Colour (0xff181d23).interpolatedWith (orange, 0.14f));
}

TEST_F (LedButtonPaint, DisabledButtonThatIsOnIsDrawnUnlit)
{
    for (auto style : { QuillsongLedButton::ledStyle, QuillsongLedButton::flatStyle })
    {
        SCOPED_TRACE (style);
        button.setStyle (style);
        button.setToggleState (true, juce::dontSendNotification);
        button.setEnabled (false);
        paint (true, true);
        const auto lamps = circles();
        ASSERT_EQ (lamps.size(), 1u);
        // However it is toggled, a disabled button draws one lamp in its style's unlit colour and
        // dims the label.
        EXPECT_EQ (lamps[0].second.getARGB(), style == QuillsongLedButton::ledStyle ? 0xff1b2026u : 0xff3a4450u);
        EXPECT_EQ (recorder.textRuns().at (0).colour.getARGB(), 0xff5d6570u);
    }
}

TEST_F (LedButtonPaint, SecondaryLabelFollowsTheMainLabelAndASpace)
{
    const auto led = QuillsongTheme::getLedFont (12.0f);
    const struct { const char* label; const char* secondary; } cases[] = { { "IN", "gain" }, { "", "gain" } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        QuillsongLedButton b ("x", c.label, c.secondary);
        b.setSize (160, 32);
        recorder.ops.clear();
        juce::Graphics g (recorder);
        b.paintButton (g, false, false);

        const auto runs = recorder.textRuns();
        ASSERT_FALSE (runs.empty());
        const auto& second = runs.back();
        EXPECT_EQ (second.text, "gain");
        EXPECT_EQ (second.font.getTypefacePtr(), debianFonts().regular);
        // The secondary run starts after the main label plus one space, measured in the LED font.
        // With an empty label only the space remains, and the check that lw exceeds 2 shows the
        // space is still counted.
        const float lw = quillsong::textWidth (led, juce::String (c.label) + " ");
        EXPECT_NEAR (second.origin.x, 24.5f + lw, 0.01f);
        EXPECT_GT (lw, 2.0f);
    }
}

TEST_F (LedButtonPaint, FlatStyleLampTextAndLayout)
{
    button.setStyle (QuillsongLedButton::flatStyle);
    paint();
    const auto sharing = recorder.withColour (juce::Colour (0xff3a4450));   // outline, then the unlit lamp
    ASSERT_EQ (sharing.size(), 2u);
    EXPECT_TRUE (boundsNear (sharing[0]->bounds, { 0, 0, 120, 32 }));
    ASSERT_EQ (circles().size(), 1u);
    // The flat lamp is 8 px, smaller than the LED style's 10.
    EXPECT_EQ (circles()[0], std::make_pair (8.0f, juce::Colour (0xff3a4450)));

    auto runs = recorder.textRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].colour.getARGB(), 0xffc9d1d9u);
    EXPECT_EQ (runs[0].font.getTypefacePtr(), debianFonts().bold);
    EXPECT_NEAR (runs[0].origin.x, 26.5f, 0.01f) << "left-aligned after the lamp";

    button.setLedColour (orange);
    button.setToggleState (true, juce::dontSendNotification);
    // Sets a font height of 13; with the second argument true, the label switches from
    // left-aligned to centred.
    button.setLabelLayout (13.0f, true);
    paint();
    const auto lit = circles();
    ASSERT_EQ (lit.size(), 2u);
    EXPECT_EQ (lit[0], std::make_pair (14.0f, orange.withAlpha (0.3f)));
    EXPECT_EQ (lit[1], std::make_pair (8.0f, orange));
    // The lit 8-px lamp is centred at (14.5, 16), the vertical middle of the 32-px button.
    EXPECT_TRUE (boundsNear (recorder.withColour (orange).front()->bounds, juce::Rectangle<float> (8, 8).withCentre ({ 14.5f, 16.0f })));
    runs = recorder.textRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].colour.getARGB(), 0xffe8e8e8u);
    EXPECT_FLOAT_EQ (runs[0].font.getHeight(), 13.0f);
    // For centred text the midpoint is 12.5 + 107 / 2 = 66, the middle of the span from 12.5 to
    // 119.5, checked within 0.6.
    EXPECT_NEAR ((runs[0].origin.x + runs[0].right) * 0.5f, 12.5f + 107.0f * 0.5f, 0.6f) << "centred right of the lamp";
}

TEST_F (LedButtonPaint, FlatStyleTextSourceAndSmallSizes)
{
    QuillsongLedButton named ("LEARN", "other", "");
    QuillsongLedButton unnamed ("", "label", "");
    for (auto* b : { &named, &unnamed })
    {
        b->setSize (120, 32);
        b->setStyle (QuillsongLedButton::flatStyle);
        // Sets height 8 with centring off, and the check below shows this height is used exactly
        // as given.
        b->setLabelLayout (8.0f, false);
    }

    // One Graphics on the recorder serves both buttons, with the ops cleared in between.
    juce::Graphics g (recorder);
    named.paintButton (g, false, false);
    ASSERT_EQ (recorder.textRuns().size(), 1u);
    EXPECT_EQ (recorder.textRuns()[0].text, "LEARN") << "the button's own text first";
    EXPECT_FLOAT_EQ (recorder.textRuns()[0].font.getHeight(), 8.0f) << "below the theme's minimum";

    recorder.ops.clear();
    unnamed.paintButton (g, false, false);
    ASSERT_EQ (recorder.textRuns().size(), 1u);
    EXPECT_EQ (recorder.textRuns()[0].text, "label");
}

TEST_F (LedButtonPaint, TinyButtonsDrawWithoutFailing)
{
    // Each style is painted lit and highlighted at 1×1, 1×30, 30×1 and 0×0 into a real 40×40
    // image. The test passes if every paint call returns.
    for (auto style : { QuillsongLedButton::ledStyle, QuillsongLedButton::flatStyle })
        for (auto size : { juce::Point<int> (1, 1), juce::Point<int> (1, 30), juce::Point<int> (30, 1), juce::Point<int> (0, 0) })
        {
            QuillsongLedButton b ("A", "A", "B");
            b.setStyle (style);
            b.setToggleState (true, juce::dontSendNotification);
            b.setSize (size.x, size.y);
            auto image = juce::Image (juce::Image::ARGB, 40, 40, true);
            juce::Graphics g (image);
            b.paintButton (g, true, false);
        }
    SUCCEED();
}

TEST_F (LedButtonPaint, PixelsOfALitFlatButton)
{
    button.setStyle (QuillsongLedButton::flatStyle);
    button.setLedColour (orange);
    button.setToggleState (true, juce::dontSendNotification);
    button.setSize (76, 32);
    auto image = juce::Image (juce::Image::ARGB, 76, 32, true);
    {
        // The enclosing braces end the Graphics before any pixel is read.
        juce::Graphics g (image);
        button.paintButton (g, false, false);
    }
    EXPECT_TRUE (colourNear (pixel (image, 14, 15), orange, 8)) << "lamp centre";
    // Pixel row 4 has its centre at y 4.5. That is 4 of the 31 px along the gradient from 0.5 to
    // 31.5, hence the blend at 4 / 31.
    EXPECT_TRUE (colourNear (pixel (image, 70, 4), juce::Colour (0xff262e38).interpolatedWith (juce::Colour (0xff1a2028), 4.0f / 31.0f), 3))
        << "body near the top";
    // The top-row outline pixel is antialiased against the body, so its tolerance is much wider.
    EXPECT_TRUE (colourNear (pixel (image, 40, 0), juce::Colour (0xff3a4450), 60)) << "outline";
}
}
