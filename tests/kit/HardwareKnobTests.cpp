/*
 * Each test paints a QuillsongHardwareKnob into a RecordingContext, which keeps every draw
 * operation, and then looks up those operations by kind or colour to check their geometry and
 * colours. The checks cover the track, the value arc, the cap with its gradient, the outline, the
 * pointer and the value text, plus the size cut-off, the two disabled looks, the style bits, a
 * second value and rendered pixels at scale 1 and 2. The fixture's knob is 100 px square, ranges 0
 * to 100 and sits at 50. paint() clears earlier operations, so every assertion sees only the
 * latest paint.
 */
#include "tests/support/kit/KitTestSupport.h"

#include "kit/widgets/QuillsongHardwareKnob.h"

#include <cmath>

namespace
{
using namespace kittest;
using Kind = DrawOp::Kind;
using Style = QuillsongHardwareKnob::HardwareKnobStyle;

// The arc's sweep, 1.5 pi radians (270 degrees). setAngleFromStart uses it to turn angles into
// values, and the second-value test adds it to knobArcStart to find the arc's end.
constexpr float span = juce::MathConstants<float>::pi * 1.5f;

// Angles run clockwise from 12 o'clock and y grows downward, hence the minus cosine: angle 0 gives
// (c.x, c.y - r) and pi/2 gives (c.x + r, c.y).
juce::Point<float> onArc (juce::Point<float> c, float r, float angle)
{
    return { c.x + r * std::sin (angle), c.y - r * std::cos (angle) };
}

struct HardwareKnobPaint : public ::testing::Test
{
    DebianFontsInSlots fonts;
    RecordingContext recorder;
    // The third argument holds the style bits; the last test checks that 1 turns on segmentedArc
    // and 2 turns on capRing.
    QuillsongHardwareKnob knob { 0, 0, 0 };
    const juce::Colour lime { 0xffc5f536 };

    HardwareKnobPaint()
    {
        knob.setRange (0.0, 100.0, 0.0);
        knob.setValue (50.0, juce::dontSendNotification);
        knob.setSize (100, 100);
    }

    void paint()
    {
        // Without this clear, a second paint in the same test would add its operations to the
        // first one's and break every count.
        recorder.ops.clear();
        record (knob, recorder);
    }

    std::vector<const DrawOp*> paths() const   { return recorder.ofKind (Kind::path); }

    // Returns the earliest path in recorded order that has this colour, so a test that uses it
    // assumes the colour is unique or wants the first such path.
    const DrawOp* pathWithColour (juce::Colour c) const
    {
        for (auto* op : paths())
            if (op->isColour (c))
                return op;
        return nullptr;
    }

    // Sets the value whose angle lies the given number of radians past the arc start.
    void setAngleFromStart (float radians)
    {
        // Linear in the angle. With range 0 to 1 and 0.5 rad, the value is 0.5 / 4.712, about
        // 0.106.
        knob.setValue (knob.getMinimum() + (knob.getMaximum() - knob.getMinimum()) * radians / span,
                       juce::dontSendNotification);
    }
};

TEST_F (HardwareKnobPaint, HundredPixelKnobWithTheDefaultStyle)
{
    paint();
    const juce::Point<float> c (50, 50);

    // Track and value arc: 6 px wide around radius 42.
    const auto* track = pathWithColour (juce::Colour (0xff26303b));
    ASSERT_NE (track, nullptr);
    // At x 50 the band holds y 5.2 and 8 but not 4.8 or 11.2, so it runs 3 px either side of y 8,
    // which is 50 - 42.
    EXPECT_TRUE (track->path.contains (50.0f, 8.0f));
    EXPECT_TRUE (track->path.contains (50.0f, 5.2f));
    EXPECT_FALSE (track->path.contains (50.0f, 4.8f));
    EXPECT_FALSE (track->path.contains (50.0f, 11.2f));
    const auto* arc = pathWithColour (lime);
    ASSERT_NE (arc, nullptr);
    // At 50 of 100 the value is halfway along the 270 degree sweep, which is 12 o'clock, so the
    // arc covers 9 o'clock and leaves 3 o'clock bare.
    EXPECT_TRUE (arc->path.contains (8.0f, 50.0f));
    EXPECT_FALSE (arc->path.contains (92.0f, 50.0f));

    // Cap of radius 42 x 0.78 = 32.76 with its radial shading and outline.
    const auto gradients = std::count_if (recorder.ops.begin(), recorder.ops.end(), [] (auto& op) { return op.fill.isGradient(); });
    // The single gradient is the cap; the rim that would add a second one is off until capRing is
    // set.
    ASSERT_EQ (gradients, 1) << "no rim by default";
    const auto& cap = *std::find_if (recorder.ops.begin(), recorder.ops.end(), [] (auto& op) { return op.fill.isGradient(); });
    EXPECT_TRUE (boundsNear (cap.bounds, juce::Rectangle<float> (65.52f, 65.52f).withCentre (c), 0.05f));
    const auto& shade = *cap.fill.gradient;
    EXPECT_TRUE (shade.isRadial);
    EXPECT_EQ (shade.getColour (0).getARGB(), 0xff2a323cu);
    EXPECT_EQ (shade.getColour (1).getARGB(), 0xff141a21u);
    // The shading runs from 0.2 and 0.3 cap radii up and to the left of the centre to 0.8 radii
    // down and to the right.
    EXPECT_NEAR (shade.point1.x, 50.0f - 0.2f * 32.76f, 0.01f);
    EXPECT_NEAR (shade.point1.y, 50.0f - 0.3f * 32.76f, 0.01f);
    EXPECT_NEAR (shade.point2.x, 50.0f + 0.8f * 32.76f, 0.01f);
    EXPECT_NEAR (shade.point2.y, 50.0f + 0.8f * 32.76f, 0.01f);
    const auto* outline = pathWithColour (juce::Colour (0xff3a4450));
    ASSERT_NE (outline, nullptr);
    // The outline is one pixel wider than the cap's 65.52 diameter.
    EXPECT_TRUE (boundsNear (outline->bounds, juce::Rectangle<float> (66.52f, 66.52f).withCentre (c), 0.05f));

    // Pointer at 12 o'clock from 23.1 to 30.24 px off the centre, 2.4 thick.
    const auto* pointer = pathWithColour (juce::Colour (0xffe8e8e8));
    ASSERT_NE (pointer, nullptr);
    // x 48.8 is 50 - 2.4 / 2. The ends lie at 0.55 and 0.72 of the radius 42.
    EXPECT_TRUE (boundsNear (pointer->bounds, { 48.8f, 50.0f - 30.24f, 2.4f, 30.24f - 23.1f }, 0.02f));

    // Value text: mono at 17.64 in a 42.59 x 22.93 box on the centre.
    const auto runs = recorder.textRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].text, "50");
    EXPECT_EQ (runs[0].font.getTypefacePtr(), debianFonts().mono);
    EXPECT_NEAR (runs[0].font.getHeight(), 17.64f, 0.001f);
    EXPECT_EQ (runs[0].colour.getARGB(), 0xffe8e8e8u);
    EXPECT_NEAR ((runs[0].origin.x + runs[0].right) * 0.5f, 50.0f, 0.6f);
    EXPECT_GE (runs[0].origin.x, 50.0f - 42.59f * 0.5f);
}

TEST_F (HardwareKnobPaint, SmallKnobsDrawNothingAndSmallTextIsRaisedToTwelve)
{
    // 100 px gives R 42 and 30 px gives 7, which fits half the side less 8.
    knob.setSize (30, 30);   // R = 7 < 8
    paint();
    EXPECT_TRUE (recorder.ops.empty());

    knob.setSize (100, 100);
    knob.style.valueTextRatio = 0.22f;   // 9.24, raised to 12
    paint();
    ASSERT_EQ (recorder.textRuns().size(), 1u);
    EXPECT_FLOAT_EQ (recorder.textRuns()[0].font.getHeight(), 12.0f);
}

TEST_F (HardwareKnobPaint, KnobValueTextColourWinsAndATransparentStyleColourHidesTheText)
{
    knob.valueTextColour = juce::Colour (0xff102030);
    paint();
    ASSERT_EQ (recorder.textRuns().size(), 1u);
    EXPECT_EQ (recorder.textRuns()[0].colour.getARGB(), 0xff102030u);

    // The knob's own colour set above still stands, yet a transparent style colour leaves no
    // glyphs at all.
    knob.style.valueTextColour = juce::Colours::transparentBlack;
    paint();
    EXPECT_TRUE (recorder.ofKind (Kind::glyph).empty());
}

TEST_F (HardwareKnobPaint, SegmentCountsFollowTheArcLength)
{
    knob.style.segmentedArc = true;
    knob.setRange (0.0, 1.0, 0.0);

    // Paths: track, n segments, two end circles, cap, cap outline, pointer.
    const std::pair<float, size_t> cases[] = { { 0.5f, 9 }, { 0.05f, 2 }, { 1.0f, 17 } };
    for (auto [radians, segments] : cases)
    {
        SCOPED_TRACE (radians);
        setAngleFromStart (radians);
        paint();
        EXPECT_EQ (paths().size(), segments + 6);
    }

    setAngleFromStart (0.0f);
    paint();
    // What is left is the track, the cap, the cap outline and the pointer.
    EXPECT_EQ (paths().size(), 4u) << "a value at its origin draws no value arc and no end circles";
}

TEST_F (HardwareKnobPaint, SegmentedRampRunsFromDarkAtTheOriginToLightAtTheValue)
{
    knob.style.segmentedArc = true;
    // These are the ends of the colour ramp; the end circles are drawn in them, light at the value
    // and dark at the origin.
    const auto dark = lime.withMultipliedBrightness (0.45f);
    const auto light = lime.brighter (0.35f);
    const juce::Point<float> c (50, 50);

    struct Case { const char* name; double lo, hi, value; int origin; };
    const Case cases[] = {
        { "forward from the arc start", 0, 1, 0.5, 1 },
        { "below a zero origin", -1, 1, -0.5, 2 },
    };
    for (auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        knob.setRange (k.lo, k.hi, 0.0);
        knob.setValue (k.value, juce::dontSendNotification);
        knob.arcOrigin = k.origin;
        paint();

        const float valueAngle = knob.angleForValue (k.value);
        const float originAngle = knob.originAngle();
        const auto* atValue = pathWithColour (light);
        const auto* atOrigin = pathWithColour (dark);
        ASSERT_NE (atValue, nullptr);
        ASSERT_NE (atOrigin, nullptr);
        // The end circles are 6 px across, the arc's width, and centred on radius 42 at their
        // angles. This works in both directions, including when the value lies below the origin.
        EXPECT_TRUE (boundsNear (atValue->bounds, juce::Rectangle<float> (6, 6).withCentre (onArc (c, 42, valueAngle)), 0.05f));
        EXPECT_TRUE (boundsNear (atOrigin->bounds, juce::Rectangle<float> (6, 6).withCentre (onArc (c, 42, originAngle)), 0.05f));

        // The segment next to the value is the lightest of the ramp.
        const auto all = paths();
        const DrawOp* nearValue = nullptr;
        // Index 0 is the track and the last five paths are the end circles, cap, outline and
        // pointer, so only segments are searched. The probe lies 0.02 rad from the value back
        // toward the origin.
        for (size_t i = 1; i + 5 < all.size(); ++i)
            if (all[i]->path.contains (onArc (c, 42, valueAngle + (valueAngle > originAngle ? -0.02f : 0.02f))))
                nearValue = all[i];
        ASSERT_NE (nearValue, nullptr);
        // The segment must be at least as bright as the point 80 % of the way from dark to light,
        // less 0.01 of slack.
        EXPECT_GT (nearValue->colour().getBrightness(), dark.interpolatedWith (light, 0.8f).getBrightness() - 0.01f);
    }
}

TEST_F (HardwareKnobPaint, DisabledKnobIsTrackAndFlatCapOnly)
{
    knob.setEnabled (false);
    paint();
    // With the knob disabled there is no value arc, no gradient, no pointer and no text: only
    // three operations, in this order.
    ASSERT_EQ (recorder.ops.size(), 3u);
    EXPECT_TRUE (recorder.ops[0].isColour (juce::Colour (0xff1f262f)));
    EXPECT_TRUE (recorder.ops[1].isColour (juce::Colour (0xff12171d)));
    EXPECT_TRUE (boundsNear (recorder.ops[1].bounds, juce::Rectangle<float> (65.52f, 65.52f).withCentre ({ 50, 50 }), 0.05f));
    EXPECT_TRUE (recorder.ops[2].isColour (juce::Colour (0xff262e38)));
}

TEST_F (HardwareKnobPaint, DimmedDisabledKnobIsTheFullKnobFadedWithTextOnTop)
{
    knob.setEnabled (false);
    knob.style.dimWhenDisabled = true;
    paint();

    ASSERT_FALSE (recorder.ops.empty());
    // The whole enabled drawing sits inside one layer at half opacity.
    EXPECT_EQ (recorder.ops.front().kind, Kind::layerBegin);
    EXPECT_FLOAT_EQ (recorder.ops.front().layerOpacity, 0.5f);
    EXPECT_NE (pathWithColour (juce::Colour (0xff26303b)), nullptr) << "drawn as enabled";
    EXPECT_NE (pathWithColour (lime), nullptr);

    const auto runs = recorder.textRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].layerDepth, 0) << "text outside the faded layer";
    EXPECT_EQ (runs[0].colour.getARGB(), 0xff9aa3adu);
    // Every glyph, not just the one text run, lies outside the layer, so the text is not faded.
    for (auto& op : recorder.ops)
    {
        if (op.kind == Kind::glyph)
        {
            EXPECT_EQ (op.layerDepth, 0);
        }
    }
}

TEST_F (HardwareKnobPaint, StyleFlagsGiveSegmentsAndRim)
{
    const std::tuple<unsigned, bool, bool> flags[] = { { 0, false, false }, { 1, true, false }, { 2, false, true },
                                                       { 3, true, true }, { 4, false, false } };
    for (auto [bits, segmented, ring] : flags)
    {
        // Only the low two bits count: 3 sets both flags and 4 sets neither.
        QuillsongHardwareKnob k (0, 0, bits);
        EXPECT_EQ (k.style.segmentedArc, segmented) << bits;
        EXPECT_EQ (k.style.capRing, ring) << bits;
    }

    knob.style.capRing = true;
    paint();
    std::vector<const DrawOp*> gradients;
    for (auto& op : recorder.ops)
        if (op.fill.isGradient())
            gradients.push_back (&op);
    ASSERT_EQ (gradients.size(), 2u);
    // The rim is drawn before the cap, so it is the first gradient: linear and vertical, with
    // three stops and the middle one at 0.5.
    const auto& rim = *gradients[0];
    EXPECT_FALSE (rim.fill.gradient->isRadial);
    EXPECT_EQ (rim.fill.gradient->getNumColours(), 3);
    EXPECT_EQ (rim.fill.gradient->getColour (1).getARGB(), 0xff4a535du);
    EXPECT_DOUBLE_EQ (rim.fill.gradient->getColourPosition (1), 0.5);
    // Cap radius 32.76 plus 2.5 gives 35.26. The bounds add 3 to the diameter, which comes to
    // 73.52.
    const float q = 32.76f + 2.5f;
    EXPECT_NEAR (rim.fill.gradient->point1.y, 50.0f - q, 0.01f);
    EXPECT_NEAR (rim.fill.gradient->point2.y, 50.0f + q, 0.01f);
    EXPECT_TRUE (boundsNear (rim.bounds, juce::Rectangle<float> (2 * q + 3, 2 * q + 3).withCentre ({ 50, 50 }), 0.05f));
}

TEST_F (HardwareKnobPaint, SecondValueIsADotWithADarkHalo)
{
    // The dot's colour is transparent, yet the dot is drawn in the accent colour, so it appears in
    // the accent search as the second operation after the value arc.
    knob.secondValue = { true, 100.0, juce::Colour (0x00000000) };
    paint();
    const auto end = onArc ({ 50, 50 }, 42, knobArcStart + span);
    const auto* halo = pathWithColour (juce::Colour (0xff0d1218));
    ASSERT_NE (halo, nullptr);
    EXPECT_TRUE (boundsNear (halo->bounds, juce::Rectangle<float> (12, 12).withCentre (end), 0.05f));
    const auto accentOps = recorder.withColour (lime);
    ASSERT_EQ (accentOps.size(), 2u);
    EXPECT_TRUE (boundsNear (accentOps[1]->bounds, juce::Rectangle<float> (9, 9).withCentre (end), 0.05f));
}

TEST_F (HardwareKnobPaint, PixelsOfTheHundredPixelKnob)
{
    const auto image = render (knob);
    // Pixel (7, 49) lies in the band from 5 to 11 px at 9 o'clock, and (92, 49) mirrors it at 3
    // o'clock. Row 22 falls within the pointer's span from 19.76 to 26.9. Row 97 falls in the 90
    // degree gap at the bottom.
    EXPECT_TRUE (colourNear (pixel (image, 7, 49), lime, 4)) << "value arc at 9 o'clock";
    EXPECT_TRUE (colourNear (pixel (image, 92, 49), juce::Colour (0xff26303b), 4)) << "track at 3 o'clock";
    EXPECT_TRUE (colourNear (pixel (image, 49, 22), juce::Colour (0xffe8e8e8), 30)) << "pointer";
    EXPECT_EQ (pixel (image, 49, 97).getAlpha(), 0) << "the arc leaves the bottom open";

    // At scale 2 the same places double.
    const auto big = render (knob, 2.0f);
    // At scale 2 these are about twice (7.5, 49.5) and (92, 49.5).
    EXPECT_TRUE (colourNear (pixel (big, 15, 99), lime, 4));
    EXPECT_TRUE (colourNear (pixel (big, 184, 99), juce::Colour (0xff26303b), 4));
}
}
