#include "EditorTestSupport.h"

#include <cmath>
#include <cstdlib>

namespace edtest
{
FakeUiClock::FakeUiClock()
{
    auto& clock = marvesta::ui::getUiClock();
    previous = clock;
    clock = [this] { return now; };
}

FakeUiClock::~FakeUiClock()
{
    marvesta::ui::getUiClock() = previous;
}

void playMusic (MarvestaProcessor& p, double seconds, float levelDb)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);

    // A bass note, a chord and a noisy beat every half second: loud parts
    // and quiet parts, like a song.
    const auto peak = juce::Decibels::decibelsToGain (levelDb);
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const auto total = (juce::int64) (seconds * rate);
    for (juce::int64 start = 0; start < total; start += block)
    {
        const auto n = (int) std::min<juce::int64> (block, total - start);
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const auto t = (double) (start + i) / rate;
            const auto beat = std::fmod (t, 0.5);
            const auto hit = std::exp (-beat * 18.0) * (random.nextFloat() * 2.0f - 1.0f);
            const auto tone = 0.5 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t)
                            + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t)
                            + 0.15 * std::sin (juce::MathConstants<double>::twoPi * 554.4 * t);
            const auto v = (float) (peak * (0.6 * tone + 0.4 * hit));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v * 0.9f);
        }
        p.processBlock (buffer, midi);
    }
}

juce::Image render (juce::Component& c, float scale)
{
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
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourNear (image.getPixelAt (x, y), colour, tolerance))
                ++count;
    return count;
}

juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, position, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                             &target, &target, juce::Time::getCurrentTime(), position,
                             juce::Time::getCurrentTime(), 0, false);
}
}
