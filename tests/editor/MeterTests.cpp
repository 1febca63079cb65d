// The bar meter: its drawing, the peak hold and when it repaints.
#include "tests/editor/EditorTestSupport.h"

#include "editor/Meter.h"

#include <functional>
#include <limits>
#include <vector>

namespace
{
using marvesta::ui::Meter;
using marvesta::ui::MeterKind;
using edtest::colourNear;
using edtest::pixel;
using edtest::inf;
using edtest::nan;

const juce::Colour meterBackground { 0xff0f151c };
const juce::Colour holdColour { 0xd9e8e8e8 };
const juce::Colour redMark { 0xffe84b3d };
const juce::Colour targetColour { 0xffc5f636 };

struct MeterFixture : public ::testing::Test
{
    edtest::FakeUiClock clock;
    Meter loudness { MeterKind::loudness };
    Meter reduction { MeterKind::gainReduction };

    void SetUp() override
    {
        for (auto* m : { &loudness, &reduction })
        {
            m->setBounds (0, 0, 80, 360);
            m->setVisible (true);
        }
    }

    // Paints onto black so that the meter's own colours can be read back.
    static juce::Image paintOf (Meter& m)
    {
        juce::Image image (juce::Image::ARGB, m.getWidth(), m.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        m.paint (g);
        return image;
    }

    // Whether the hold line covers row y (above the bar, on the background).
    static bool holdLineAt (const juce::Image& image, int y)
    {
        return colourNear (pixel (image, 40, y), meterBackground.overlaidWith (holdColour), 10);
    }
};

TEST_F (MeterFixture, NewMetersDrawBackgroundBorderAndOnlyTheReductionMarks)
{
    const auto l = paintOf (loudness);
    const auto r = paintOf (reduction);

    EXPECT_TRUE (colourNear (pixel (l, 40, 180), meterBackground));
    EXPECT_TRUE (colourNear (pixel (l, 40, 350), meterBackground));
    EXPECT_TRUE (colourNear (pixel (l, 0, 180), juce::Colour (0xff26303b), 12));   // border
    EXPECT_TRUE (colourNear (pixel (l, 3, 239), meterBackground));                // no marks on loudness

    // 12 dB of 18 lies at two thirds of the height: y 239 to 241.
    EXPECT_TRUE (colourNear (pixel (r, 3, 240), redMark));
    EXPECT_TRUE (colourNear (pixel (r, 76, 240), redMark));
    EXPECT_TRUE (colourNear (pixel (r, 40, 240), meterBackground));
    EXPECT_TRUE (colourNear (pixel (r, 3, 230), meterBackground));
    EXPECT_TRUE (colourNear (pixel (r, 40, 20), meterBackground));
}

TEST_F (MeterFixture, LevelToYClampsToTheComponent)
{
    EXPECT_FLOAT_EQ (loudness.levelToY (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (loudness.levelToY (-36.0f), 360.0f);
    EXPECT_FLOAT_EQ (loudness.levelToY (-18.0f), 180.0f);
    EXPECT_FLOAT_EQ (loudness.levelToY (3.0f), 0.0f);
    EXPECT_FLOAT_EQ (loudness.levelToY (-50.0f), 360.0f);
    EXPECT_FLOAT_EQ (reduction.levelToY (12.0f), 240.0f);
    EXPECT_FLOAT_EQ (reduction.levelToY (-1.0f), 0.0f);
    EXPECT_FLOAT_EQ (reduction.levelToY (30.0f), 360.0f);
}

TEST_F (MeterFixture, BarsGrowFromTheirStartAndStopAtTheRangeEnds)
{
    loudness.setLevel (-18.0f);   // top at y 180
    reduction.setLevel (6.0f);    // bottom at y 120
    const auto l = paintOf (loudness);
    const auto r = paintOf (reduction);

    EXPECT_FALSE (colourNear (pixel (l, 40, 300), meterBackground, 20));   // bar below the edge
    EXPECT_TRUE (colourNear (pixel (l, 40, 170), meterBackground));        // nothing above it
    EXPECT_FALSE (colourNear (pixel (r, 40, 60), meterBackground, 20));
    EXPECT_TRUE (colourNear (pixel (r, 40, 200), meterBackground));

    // The edge line, 25 % towards white from the far colour, sits on the 2 px next to the edge.
    const auto edge = loudness.farColour.interpolatedWith (juce::Colours::white, 0.25f);
    EXPECT_TRUE (colourNear (pixel (l, 40, 180), edge, 10));

    Meter exact { MeterKind::loudness };
    exact.setBounds (0, 0, 80, 360);
    exact.setLevel (-36.0f);
    Meter zero { MeterKind::gainReduction };
    zero.setBounds (0, 0, 80, 360);
    zero.setLevel (0.0f);
    EXPECT_TRUE (colourNear (pixel (paintOf (exact), 40, 355), meterBackground));
    EXPECT_TRUE (colourNear (pixel (paintOf (zero), 40, 3), meterBackground));

    // Beyond the range the bar reaches the top.
    Meter loud { MeterKind::loudness };
    loud.setBounds (0, 0, 80, 360);
    loud.setLevel (3.0f);
    EXPECT_FALSE (colourNear (pixel (paintOf (loud), 40, 4), meterBackground, 20));
}

TEST_F (MeterFixture, HoldStaysOneAndAHalfSecondsThenFallsTwelvePerSecond)
{
    loudness.setLevel (-10.0f);
    const auto t0 = (std::uint32_t) loudness.getHoldTimeMs();
    EXPECT_EQ (t0, (std::uint32_t) clock.now);

    EXPECT_FLOAT_EQ (loudness.getDecayedHold (t0), -10.0f);
    EXPECT_FLOAT_EQ (loudness.getDecayedHold (t0 + 1500), -10.0f);
    EXPECT_FLOAT_EQ (loudness.getDecayedHold (t0 + 2500), -22.0f);
    EXPECT_NEAR (loudness.getDecayedHold (t0 + 2000), -16.0f, 1e-4f);

    // A level below the falling hold leaves it; one above restarts it.
    clock.now += 2000.0;
    loudness.setLevel (-20.0f);
    EXPECT_FLOAT_EQ (loudness.getHoldLevel(), -10.0f);
    loudness.setLevel (-15.0f);
    EXPECT_FLOAT_EQ (loudness.getHoldLevel(), -15.0f);
    EXPECT_EQ ((std::uint32_t) loudness.getHoldTimeMs(), t0 + 2000);
}

// The hold falls towards the level, not through it: a level that stays where
// it is (a host that stopped processing, a parked transport) holds the hold
// up, and nothing falls any more, on either kind of meter.
TEST_F (MeterFixture, AHoldOnALevelThatStaysStillIsNotFalling)
{
    for (auto* m : { &loudness, &reduction })
    {
        SCOPED_TRACE (m == &loudness ? "loudness" : "gain reduction");
        const float peak = m == &loudness ? -6.0f : 9.0f;
        const float still = m == &loudness ? -20.0f : 3.0f;
        m->setLevel (peak);
        m->setLevel (still);
        EXPECT_TRUE (m->isHoldStillFalling()) << "held above the level";
        for (int i = 0; i < 200; ++i)   // 6.6 s of refreshes at the same level
        {
            clock.now += 33.0;
            m->setLevel (still);
        }
        EXPECT_FLOAT_EQ (m->getShownHold(), still);
        EXPECT_FALSE (m->isHoldStillFalling()) << "resting on a level that stays";
    }
}

TEST_F (MeterFixture, HoldSurvivesTheWrapOfTheMillisecondCount)
{
    clock.now = 4294967295.0 - 500.0;   // 0.5 s before 2^32 ms
    loudness.setLevel (-10.0f);
    const auto t0 = (std::uint32_t) loudness.getHoldTimeMs();
    EXPECT_FLOAT_EQ (loudness.getDecayedHold (t0 + 2500u), -22.0f);   // wraps past 0

    clock.now += 1000.0;   // now past the wrap, still holding
    loudness.setLevel (-30.0f);
    EXPECT_FLOAT_EQ (loudness.getHoldLevel(), -10.0f);
}

// Every pixel that a change alters lies in the rows that the meter repaints,
// one strip from where a part was to where it is: few rows when little
// moved, and nothing when a change alters nothing.
TEST_F (MeterFixture, RepaintsTheRowsThatChangeAndNothingElse)
{
    using Step = std::function<void (Meter&)>;
    auto level = [] (float v) { return [v] (Meter& m) { m.setLevel (v); }; };
    auto target = [] (float v) { return [v] (Meter& m) { m.setTarget (v); }; };
    auto later = [this] (double ms, float v) { return [this, ms, v] (Meter& m) { clock.now += ms; m.setLevel (v); }; };
    auto steps = [] (std::vector<Step> all) { return [all] (Meter& m) { for (const auto& s : all) s (m); }; };
    auto none = [] (Meter&) {};

    struct Case { const char* what; MeterKind kind; Step before, change; int maxRows; };
    const Case cases[] = {
        { "minus infinity again", MeterKind::loudness, level (-inf), level (-inf), 0 },
        { "NaN after minus infinity", MeterKind::loudness, level (-inf), level (nan), 0 },
        { "the same level while the hold holds", MeterKind::loudness, level (-20.0f), later (1000.0, -20.0f), 0 },
        { "a hold that has fallen off the scale", MeterKind::loudness, steps ({ level (-30.0f), later (3000.0, -inf) }),
          later (100.0, -inf), 0 },
        { "the same target", MeterKind::loudness, target (-14.0f), target (-14.0f), 0 },
        { "NaN target twice", MeterKind::loudness, target (nan), target (nan), 0 },
        { "the bar rises 1 LU", MeterKind::loudness, level (-20.0f), level (-19.0f), 40 },
        { "the bar falls 1 LU below its hold", MeterKind::loudness, level (-20.0f), later (100.0, -21.0f), 50 },
        { "the hold falls above a low bar", MeterKind::loudness, steps ({ level (-10.0f), level (-30.0f) }),
          later (2000.0, -30.0f), 70 },
        { "a bar comes", MeterKind::loudness, none, level (-20.0f), 200 },
        { "a bar goes", MeterKind::loudness, level (-20.0f), later (100.0, -inf), 200 },
        { "a reduction bar grows 1 dB", MeterKind::gainReduction, level (3.0f), level (4.0f), 45 },
        { "a reduction bar goes", MeterKind::gainReduction, level (3.0f), later (100.0, 0.0f), 80 },
        { "the target moves 2 LU", MeterKind::loudness, target (-14.0f), target (-12.0f), 30 },
        { "the target goes", MeterKind::gainReduction, target (6.0f), target (nan), 8 },
    };

    for (const auto& c : cases)
    {
        Meter m { c.kind };
        m.setBounds (0, 0, 80, 360);
        m.setVisible (true);
        c.before (m);
        const auto before = paintOf (m);
        testsupport::RepaintRecorder repaints (m);
        c.change (m);
        const auto after = paintOf (m);

        std::vector<bool> repainted ((size_t) m.getHeight(), false);
        int repaintedRows = 0;
        for (const auto& area : repaints.areas)
        {
            EXPECT_EQ (area.getWidth(), m.getWidth()) << c.what;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                if (! repainted[(size_t) y])
                    repainted[(size_t) y] = true, ++repaintedRows;
        }
        int changedRows = 0;
        for (int y = 0; y < m.getHeight(); ++y)
            for (int x = 0; x < m.getWidth(); ++x)
                if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                {
                    EXPECT_TRUE (repainted[(size_t) y]) << c.what << ": row " << y << " changed unrepainted";
                    ++changedRows;
                    break;
                }
        EXPECT_EQ (changedRows > 0, c.maxRows > 0) << c.what << ": what the meter shows";
        EXPECT_LE (repaintedRows, c.maxRows) << c.what;
        if (c.maxRows == 0)
        {
            EXPECT_TRUE (repaints.areas.empty()) << c.what;
        }
    }

    // NaN is stored, though it shows nothing and starts no hold.
    loudness.setLevel (nan);
    EXPECT_TRUE (std::isnan (loudness.getLevel()));
    EXPECT_FALSE (std::isfinite (loudness.getHoldLevel()));
}

TEST_F (MeterFixture, HoldLineHidesWithinThreePixelsOfTheLevel)
{
    // 1 LU is 10 px here; the hold line shows only when more than 3 px away.
    loudness.setLevel (-10.0f);               // hold -10 at y 100
    loudness.setLevel (-10.2f);               // level 2 px lower
    EXPECT_FALSE (holdLineAt (paintOf (loudness), 100));

    loudness.setLevel (-10.5f);               // 5 px lower: the line shows
    const auto shown = paintOf (loudness);
    EXPECT_TRUE (holdLineAt (shown, 99));
    EXPECT_TRUE (holdLineAt (shown, 100));

    // A hold at or below the start of the range draws nothing.
    Meter low { MeterKind::loudness };
    low.setBounds (0, 0, 80, 360);
    low.setLevel (-36.0f);
    low.setLevel (-inf);
    EXPECT_FALSE (holdLineAt (paintOf (low), 359));
}

TEST_F (MeterFixture, TargetLineAtItsValue)
{
    reduction.setTarget (3.0f);   // y 60
    loudness.setTarget (-14.0f);  // y 140
    EXPECT_TRUE (colourNear (pixel (paintOf (reduction), 40, 60), targetColour, 10));
    EXPECT_TRUE (colourNear (pixel (paintOf (loudness), 40, 140), targetColour, 10));
    EXPECT_TRUE (colourNear (pixel (paintOf (loudness), 40, 150), meterBackground));
}
}
