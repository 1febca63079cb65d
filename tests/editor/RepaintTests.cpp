// What the window draws again between two refreshes: nothing while nothing
// moves, little while music plays, and always enough that drawing only those
// areas gives the same picture as drawing the whole window.
#include "tests/support/ChildFinder.h"
#include "tests/editor/EditorTestSupport.h"

#include "editor/MarvestaEditor.h"
#include "tests/editor/MusicPlayer.h"
#include "editor/PanelLayout.h"
#include "tests/support/ProcessorTestAccess.h"
#include "editor/UiScaleSettings.h"

#include <cstring>
#include <optional>

namespace
{
juce::Image fullPicture (juce::Component& window)
{
    juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    window.paintEntireComponent (g, true);
    return image;
}

// Where two pictures of one size first differ; nothing when they agree.
std::optional<juce::Point<int>> firstDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            for (int x = 0; x < a.getWidth(); ++x)
                if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                    return juce::Point<int> { x, y };
    return {};
}

juce::RectangleList<int> regionOf (const std::vector<juce::Rectangle<int>>& areas, juce::Rectangle<int> bounds)
{
    juce::RectangleList<int> region;
    for (const auto& area : areas)
        region.add (area.getIntersection (bounds));
    return region;
}

// Draws a frame the way JUCE's X11 peer does: the bounding box of the
// invalidated areas is rendered into an image of its own, clipped to the
// areas and with the origin moved to the box's corner, and the areas are
// copied from there into the window's picture.
void drawInvalidated (juce::Component& window, const std::vector<juce::Rectangle<int>>& areas, juce::Image& picture)
{
    const auto region = regionOf (areas, window.getLocalBounds());
    if (region.isEmpty())
        return;
    const auto box = region.getBounds();
    juce::Image frame (juce::Image::ARGB, box.getWidth(), box.getHeight(), true, juce::SoftwareImageType());
    {
        auto clip = region;
        clip.offsetAll (-box.getX(), -box.getY());
        juce::LowLevelGraphicsSoftwareRenderer context (frame, -box.getPosition(), clip);
        juce::Graphics g (context);
        window.paintEntireComponent (g, true);
    }
    for (const auto& r : region)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                picture.setPixelAt (x, y, frame.getPixelAt (x - box.getX(), y - box.getY()));
}

struct RepaintFixture : public ::testing::Test
{
    edtest::FakeUiClock clock;
    testsupport::TemporaryHome home;
    MarvestaProcessor processor;
    edtest::MusicPlayer player { processor, -9.0f };

    // The time between two refreshes passes, with music or silence playing,
    // and the panel's timer refreshes.
    void frame (MarvestaEditor& editor, bool music, double milliseconds = 33.0)
    {
        clock.now += milliseconds;
        if (music)
            player.play (milliseconds / 1000.0);
        else
            player.playSilence (milliseconds / 1000.0);
        editor.getPanel().timerCallback();
    }
};

TEST_F (RepaintFixture, DrawingWhatTheRefreshesInvalidateGivesTheFullPictureAtEveryScale)
{
    setParameter (processor, "gain", 12.0f);
    player.play (3.0);

    for (const auto scale : UiScaleSettings::get().scales)
    {
        MarvestaEditor editor (processor);
        editor.setScale (scale);
        editor.setVisible (true);   // an invisible component passes no repaints on
        editor.getPanel().refreshFromProcessor();
        auto picture = fullPicture (editor);
        testsupport::RepaintRecorder repaints (editor);

        // Bars, holds and readouts on the move; the target lines moving from
        // meter to meter and along the scale; then silence until the bars
        // and the holds have gone.
        struct Step { bool music; double ms; std::function<void()> before; };
        std::vector<Step> steps;
        for (int i = 0; i < 20; ++i)
            steps.push_back ({ true, 33.0, {} });
        steps.push_back ({ true, 33.0, [this] { setParameter (processor, "mode", 0.0f); } });
        steps.push_back ({ true, 33.0, [this] { setParameter (processor, "targetGr", 6.5f); } });
        steps.push_back ({ true, 33.0, [this] { setParameter (processor, "mode", 1.0f); } });
        steps.push_back ({ true, 33.0, [this] { setParameter (processor, "targetLufs", -11.3f); } });
        for (int i = 0; i < 45; ++i)
            steps.push_back ({ false, 100.0, {} });

        for (size_t i = 0; i < steps.size(); ++i)
        {
            if (steps[i].before)
                steps[i].before();
            frame (editor, steps[i].music, steps[i].ms);
            drawInvalidated (editor, repaints.areas, picture);
            repaints.areas.clear();

            const auto full = fullPicture (editor);
            if (const auto at = firstDifference (picture, full))
            {
                const auto name = "repaint-" + juce::String (juce::roundToInt (scale * 100.0f)) + "-step-" + juce::String ((int) i);
                edtest::savePng (picture, name + "-drawn.png");
                edtest::savePng (full, name + "-full.png");
                FAIL() << "at " << scale * 100.0f << " %, step " << i << ": the pixel at " << at->toString()
                       << " was not drawn again: " << picture.getPixelAt (at->x, at->y).toDisplayString (true)
                       << " instead of " << full.getPixelAt (at->x, at->y).toDisplayString (true);
            }
        }
    }
}

// What another window uncovered (a menu, a file chooser) is drawn as the
// window system asks, an area on its own, and the window then shows its full
// picture, at the next frame at the latest.
TEST_F (RepaintFixture, AnUncoveredAreaEndsAsTheFullPicture)
{
    setParameter (processor, "gain", 12.0f);
    player.play (3.0);

    for (const auto scale : { 1.0f, 1.5f })
    {
        MarvestaEditor editor (processor);
        editor.setScale (scale);
        editor.setVisible (true);
        editor.getPanel().refreshFromProcessor();
        const auto full = fullPicture (editor);

        // The places of the preset menu, the size menu and a file chooser
        // that closed, in the window's pixels at 100 %.
        for (const auto place : { juce::Rectangle<int> (559, 40, 161, 272), { 870, 36, 80, 200 }, { 619, 228, 341, 372 } })
        {
            const auto area = (place.toFloat() * scale).getSmallestIntegerContainer().getIntersection (editor.getLocalBounds());
            auto picture = full.createCopy();
            {
                juce::Graphics g (picture);
                g.setColour (juce::Colours::white);
                g.fillRect (area);
            }
            testsupport::RepaintRecorder repaints (editor);
            drawInvalidated (editor, { area }, picture);
            drawInvalidated (editor, repaints.areas, picture);

            if (const auto at = firstDifference (picture, full))
            {
                const auto name = "uncovered-" + juce::String (juce::roundToInt (scale * 100.0f)) + "-" + area.toString().replace (" ", "_");
                edtest::savePng (picture, name + "-drawn.png");
                FAIL() << "at " << scale * 100.0f << " %, uncovered " << area.toString() << ": the pixel at " << at->toString()
                       << " shows " << picture.getPixelAt (at->x, at->y).toDisplayString (true)
                       << " instead of " << full.getPixelAt (at->x, at->y).toDisplayString (true);
            }
        }
    }
}

TEST_F (RepaintFixture, NothingIsDrawnAgainWhileNothingMoves)
{
    MarvestaEditor editor (processor);
    editor.setScale (1.0f);
    editor.setVisible (true);
    testsupport::RepaintRecorder repaints (editor);

    for (int i = 0; i < 10; ++i)
        frame (editor, false);
    EXPECT_EQ (repaints.count(), 0) << "a window without signal";

    for (int i = 0; i < 30; ++i)
        frame (editor, true);
    EXPECT_GT (repaints.count(), 0) << "music moves the meters";

    // Long enough for the momentary readouts to fall away and the holds to
    // fall off the scale; the short-term and integrated texts stay.
    for (int i = 0; i < 60; ++i)
        frame (editor, false, 100.0);
    repaints.areas.clear();
    for (int i = 0; i < 10; ++i)
        frame (editor, false);
    EXPECT_EQ (repaints.count(), 0) << "a window after the music stopped";
}

// The refresh's pace: at the full rate while anything it shows can change,
// and much slower once nothing has for a while, silence flowing included;
// back at the full rate with the audio, a parameter or LEARN.
TEST_F (RepaintFixture, TheRefreshRestsWhileNothingCanChangeAndComesBackWithTheAudio)
{
    MarvestaEditor editor (processor);
    editor.setScale (1.0f);
    editor.setVisible (true);
    auto& panel = editor.getPanel();
    const auto& meterOut = testsupport::childWithId<marvesta::ui::Meter> (panel, "meterOut");
    const auto atFullRate = [&panel] { return panel.getTimerInterval() <= 40; };
    const auto atRest = [&panel] { return panel.getTimerInterval() >= 200; };
    // Refreshes at the timer's own pace until it comes to rest (true) or
    // the time is up.
    const auto restsWithin = [&] (bool music, double seconds)
    {
        for (double t = 0.0; t < seconds; t += panel.getTimerInterval() / 1000.0)
        {
            frame (editor, music, panel.getTimerInterval());
            if (atRest())
                return true;
        }
        return false;
    };

    ASSERT_TRUE (atFullRate()) << "a new window refreshes at the full rate";
    EXPECT_TRUE (restsWithin (false, 2.0)) << "silence flowing into a new window";

    // Audio that starts shows at the next refresh, and the refresh keeps the
    // full rate while it plays.
    frame (editor, true, panel.getTimerInterval());
    EXPECT_TRUE (std::isfinite (meterOut.getLevel()));
    EXPECT_TRUE (atFullRate());
    EXPECT_FALSE (restsWithin (true, 3.0)) << "music playing";

    // The music stops: the bars stand still at once, but the holds fall for
    // a few seconds more, each step at the full rate; then the refresh rests.
    int fallingRefreshes = 0;
    for (int i = 0; i < 200 && ! atRest(); ++i)
    {
        const bool falling = meterOut.isHoldStillFalling();
        frame (editor, false, panel.getTimerInterval());
        if (falling)
        {
            ++fallingRefreshes;
            ASSERT_TRUE (atFullRate()) << "a hold still falling, refresh " << i;
        }
    }
    EXPECT_GT (fallingRefreshes, 30);
    EXPECT_TRUE (atRest()) << "after the holds have fallen";

    // A parameter set on the message thread (by the host or a control)
    // brings the full rate back at once, before the next refresh.
    setParameter (processor, "targetLufs", -11.0f);
    EXPECT_TRUE (atFullRate()) << "a parameter moved";
    EXPECT_TRUE (restsWithin (false, 2.0));

    // LEARN capturing keeps the elapsed time moving, even in silence.
    panel.onLearnClicked();
    ASSERT_EQ (processor.getLearner().getState(), LearnStatus::capturing);
    EXPECT_TRUE (atFullRate()) << "LEARN pressed";
    EXPECT_FALSE (restsWithin (false, 3.0)) << "LEARN capturing";
}

// In silence, a faint click (-34 dBFS) gives the output a true peak and
// nothing else that the window shows (it stays below every meter and gate):
// the refresh repaints that readout alone.
TEST_F (RepaintFixture, AChangedReadoutRepaintsOnlyItsOwnPlace)
{
    player.playSilence (1.0);
    MarvestaEditor editor (processor);
    editor.setScale (1.0f);
    editor.setVisible (true);
    auto& panel = editor.getPanel();
    panel.refreshFromProcessor();
    const auto truePeakBefore = panel.getReadoutText (MarvestaPanel::Readout::truePeak);
    const auto others = [&panel]
    {
        juce::StringArray texts;
        using R = MarvestaPanel::Readout;
        for (const auto readout : { R::in, R::out, R::gainReduction, R::integrated })
            texts.add (panel.getReadoutText (readout));
        return texts;
    };
    const auto othersBefore = others();

    juce::AudioBuffer<float> click (2, 512);
    click.clear();
    click.setSample (0, 100, 0.02f);
    click.setSample (1, 100, 0.02f);
    juce::MidiBuffer midi;
    processor.processBlock (click, midi);

    testsupport::RepaintRecorder repaints (panel);   // the panel's own areas, without the corner
    panel.timerCallback();

    ASSERT_NE (panel.getReadoutText (MarvestaPanel::Readout::truePeak), truePeakBefore);
    ASSERT_EQ (others().joinIntoString (" / "), othersBefore.joinIntoString (" / "));
    const juce::Rectangle<int> truePeakPlace (484, 558, 190, 22);
    ASSERT_FALSE (repaints.areas.empty());
    for (const auto& area : repaints.areas)
        EXPECT_TRUE (truePeakPlace.expanded (4).contains (area)) << area.toString();
}

TEST_F (RepaintFixture, MovingMetersRedrawAFractionOfTheMeterArea)
{
    setParameter (processor, "gain", 12.0f);
    player.play (3.0);
    MarvestaEditor editor (processor);
    editor.setScale (1.0f);
    editor.setVisible (true);
    editor.getPanel().refreshFromProcessor();
    testsupport::RepaintRecorder repaints (editor);

    juce::int64 drawn = 0;
    constexpr int frames = 60;
    for (int i = 0; i < frames; ++i)
    {
        frame (editor, true);
        for (const auto& r : regionOf (repaints.areas, editor.getLocalBounds()))
            drawn += (juce::int64) r.getWidth() * r.getHeight();
        repaints.areas.clear();
    }
    const auto& box = marvesta::ui::panelLayout::meterArea;
    const auto meterArea = (juce::int64) box.width * box.height;
    EXPECT_LT (drawn / frames, meterArea / 10) << "pixels drawn per refresh";
}
}
