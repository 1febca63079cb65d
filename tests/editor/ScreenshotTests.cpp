// The whole window drawn by the software renderer with signal in the meters
// and LEARN in several states. The pictures land in the build folder for
// people to look at; marvesta-window.png is the one the README points to.
#include "tests/support/ChildFinder.h"
#include "tests/editor/EditorTestSupport.h"

#include "editor/HoverHelp.h"
#include "editor/MarvestaEditor.h"
#include "tests/support/ProcessorTestAccess.h"

namespace
{
using edtest::colourNear;
using edtest::pixel;

//==============================================================================
// Whole-window pictures: written into the test output folder (and the main
// picture into the build folder) so that the window can be looked at.
struct WindowPictures : public ::testing::Test
{
    edtest::FakeUiClock clock;
    testsupport::TemporaryHome home;
    MarvestaProcessor processor;

    // Shows a LEARN outcome as if an analysis had published it; the state
    // word takes the given state.
    void publish (LearnStatus status, LearnResult result)
    {
        result.status = status;
        processor.getLearner().publishResultForTests (result);
    }

    void playWithGainReduction()
    {
        edtest::playMusic (processor, 1.0, -9.0f);
        setParameter (processor, "gain", 15.0f);
        edtest::playMusic (processor, 6.0, -9.0f);
    }

    juce::Image renderEditor (float scale)
    {
        MarvestaEditor editor (processor);
        editor.setScale (scale);
        editor.getPanel().refreshFromProcessor();
        return edtest::render (editor);
    }
};

TEST_F (WindowPictures, AtTwoScalesWithSignalAndLearnStates)
{
    playWithGainReduction();

    LearnResult locked;
    locked.status = LearnStatus::learned;
    locked.integratedLufs = -14.04;
    locked.gainReductionDb = 2.6;
    locked.captureFull = false;
    locked.master = true;
    publish (LearnStatus::learned, locked);

    const auto at100 = renderEditor (1.0f);
    EXPECT_EQ (at100.getWidth(), 960);
    EXPECT_EQ (at100.getHeight(), 600);
    edtest::savePng (at100, "window-learned-100.png");
    {
        juce::File picture (MARVESTA_WINDOW_PICTURE);
        picture.deleteFile();
        juce::FileOutputStream out (picture);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (at100, out));
    }

    publish (LearnStatus::capturing, locked);
    const auto at60 = renderEditor (0.6f);
    EXPECT_EQ (at60.getWidth(), 576);
    EXPECT_EQ (at60.getHeight(), 360);
    edtest::savePng (at60, "window-capturing-60.png");

    LearnResult tooMuch = locked;
    tooMuch.gainReductionDb = 13.5;
    tooMuch.captureFull = true;
    publish (LearnStatus::tooMuchReduction, tooMuch);
    setParameter (processor, "mode", 0.0f);
    const auto at125 = renderEditor (1.25f);
    EXPECT_EQ (at125.getWidth(), 1200);
    EXPECT_EQ (at125.getHeight(), 750);
    edtest::savePng (at125, "window-mix-toomuch-125.png");

    publish (LearnStatus::analysing, locked);
    edtest::savePng (renderEditor (1.0f), "window-analysing-100.png");
    publish (LearnStatus::idle, locked);
}

TEST_F (WindowPictures, JapaneseHelpText)
{
    MarvestaEditor editor (processor);
    editor.setScale (1.0f);
    auto& infoBar = testsupport::childWithId<quillsong::InfoBar> (editor.getPanel(), "infoBar");
    infoBar.message = marvesta::ui::helpTextForKeyInLanguage ("learn", false);
    infoBar.refreshText();
    edtest::savePng (edtest::render (editor).getClippedImage ({ 0, 40, 960, 44 }), "help-japanese-learn.png");
    infoBar.message = marvesta::ui::helpTextForKeyInLanguage ("meterGr", false);
    infoBar.refreshText();
    edtest::savePng (edtest::render (editor).getClippedImage ({ 0, 40, 960, 44 }), "help-japanese-metergr.png");
}

TEST_F (WindowPictures, FreshWindowWithoutSignal)
{
    const auto image = renderEditor (1.0f);
    edtest::savePng (image, "window-fresh-100.png");
    // Nothing of the meters' bars yet: the IN meter's middle is its background.
    EXPECT_TRUE (colourNear (pixel (image, 336, 400), juce::Colour (0xff0f151c), 3));
}
}
