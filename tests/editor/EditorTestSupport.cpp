/*
 * Helpers for the editor tests. FakeUiClock replaces the shared UI clock for its own lifetime.
 * Other helpers play music into a MarvestaProcessor, render components into images, write PNGs to
 * the build's output folder, compare colours within a tolerance, count matching pixels and build
 * synthetic mouse events.
 */
#include "tests/editor/EditorTestSupport.h"

#include "tests/editor/MusicPlayer.h"

#include <cmath>
#include <cstdlib>

namespace edtest
{
FakeUiClock::FakeUiClock()
{
    auto& clock = marvesta::ui::getUiClock();
    previous = clock;
    // The replacement reads the member now at each call, so a test moves time forward by setting
    // it. The object must stay alive while the clock is in use, and nested fakes restore correctly
    // only when destroyed in reverse order.
    clock = [this] { return now; };
}

FakeUiClock::~FakeUiClock()
{
    marvesta::ui::getUiClock() = previous;
}

void playMusic (MarvestaProcessor& p, double seconds, float levelDb)
{
    MusicPlayer (p, levelDb).play (seconds);
}

juce::Image render (juce::Component& c, float scale)
{
    // The snapshot is the component's bounds times scale; for example, 200×100 at scale 2 gives a
    // 400×200 image.
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}

juce::File outputFolder()
{
    auto folder = juce::File (MARVESTA_EDITOR_TEST_OUTPUT);
    folder.createDirectory();
    return folder;
}

juce::File savePng (const juce::Image& image, const juce::String& name)
{
    auto file = outputFolder().getChildFile (name);
    // juce::FileOutputStream appends to an existing file, so deleting it first keeps an older
    // image from staying in front of the new bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // Each of the four channels, alpha included, may differ by up to tolerance, inclusive: with a
    // tolerance of 2, 100 against 102 passes and 103 fails.
    auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true)
                                         << " is not near " << expected.toDisplayString (true);
}

int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    // Right and bottom edges are exclusive, so the loop visits exactly area.getWidth() ×
    // area.getHeight() pixels.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourNear (image.getPixelAt (x, y), colour, tolerance))
                ++count;
    return count;
}

juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The event uses no modifiers, a click count of 0 and no drag. It puts both position and the
    // mouse-down position at the same point in target's coordinates, with target as both event and
    // origin component.
    return juce::MouseEvent (source, position, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                             &target, &target, juce::Time::getCurrentTime(), position,
                             juce::Time::getCurrentTime(), 0, false);
}
}
