/*
 * Gives the kit's GUI tests fonts, painting helpers and a real window to drive. Debian's font
 * files are read once per process into a static, put into the theme's four typeface slots by
 * DebianFontsInSlots, and released, slots first, by a global test environment before JUCE shuts
 * down. render and record paint a component on its own into an image or a RecordingContext, while
 * pixel, colourNear and boundsNear compare the results within tolerances. TestWindow shows a
 * window on the X display, waits until it is focused and its process is in front, then sends mouse
 * events through its peer with timestamps it advances itself.
 */
#include "tests/support/kit/KitTestSupport.h"

#include "kit/theme/QuillsongTheme.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace kittest
{
namespace
{
    juce::Typeface::Ptr loadFace (const char* path)
    {
        juce::MemoryBlock data;
        // A missing or empty file gives a null face rather than a failure.
        if (! juce::File (path).loadFileAsData (data) || data.getSize() == 0)
            return nullptr;
        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }
}

namespace
{
    std::optional<DebianFonts>& loadedFonts()
    {
        static std::optional<DebianFonts> fonts;
        return fonts;
    }

    // The faces go before JUCE shuts down, not at static destruction.
    struct ReleaseFontsAtEnd : public ::testing::Environment
    {
        void TearDown() override
        {
            // The slots are cleared first because they can hold references to the same faces.
            ThemeSlotsReset::clear();
            loadedFonts().reset();
        }
    };

    // Registered during static initialisation; Google Test owns the environment and calls TearDown
    // after the last test.
    [[maybe_unused]] auto* const releaseFontsAtEnd = ::testing::AddGlobalTestEnvironment (new ReleaseFontsAtEnd());
}

const DebianFonts& debianFonts()
{
    auto& fonts = loadedFonts();
    // Loaded on first use only; a face that failed to load stays null for the rest of the process,
    // because the optional is already set by then.
    if (! fonts.has_value())
        fonts = DebianFonts { loadFace (MARVESTA_TEST_FONT_REGULAR),
                              loadFace (MARVESTA_TEST_FONT_BOLD),
                              loadFace (MARVESTA_TEST_FONT_MONO),
                              loadFace (MARVESTA_TEST_FONT_MONO_BOLD) };
    return *fonts;
}

ThemeSlotsReset::ThemeSlotsReset()    { clear(); }
ThemeSlotsReset::~ThemeSlotsReset()   { clear(); }

void ThemeSlotsReset::clear()
{
    QuillsongTheme::regularTypeface() = nullptr;
    QuillsongTheme::boldTypeface() = nullptr;
    QuillsongTheme::monoTypeface() = nullptr;
    QuillsongTheme::ledTypeface() = nullptr;
}

// The base constructor has already emptied the slots, and its destructor empties them again when
// the test ends.
DebianFontsInSlots::DebianFontsInSlots()
{
    const auto& fonts = debianFonts();
    QuillsongTheme::detail::ensureReleaser();
    QuillsongTheme::regularTypeface() = fonts.regular;
    QuillsongTheme::boldTypeface() = fonts.bold;
    QuillsongTheme::monoTypeface() = fonts.mono;
    QuillsongTheme::ledTypeface() = fonts.led;
}

juce::Image render (juce::Component& c, float scale)
{
    // Each side is the scaled size rounded, and at least one pixel, so a zero-size component still
    // gets an image: 100 x 50 at scale 2 gives 200 x 100, and the transform makes paint draw at
    // that size.
    juce::Image image (juce::Image::ARGB,
                       juce::jmax (1, juce::roundToInt ((float) c.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt ((float) c.getHeight() * scale)),
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paint (g);
    return image;
}

void record (juce::Component& c, RecordingContext& context)
{
    juce::Graphics g (context);
    c.paint (g);
}

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto diff = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
    const int worst = juce::jmax (diff (actual.getAlpha(), expected.getAlpha()),
                                  diff (actual.getRed(), expected.getRed()),
                                  diff (actual.getGreen(), expected.getGreen()),
                                  diff (actual.getBlue(), expected.getBlue()));
    // The worst channel decides, alpha included: 200 against 205 in red is off by 5 and passes the
    // default tolerance of 6.
    if (worst <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true)
                                         << " is not near " << expected.toDisplayString (true)
                                         << " (off by " << worst << ")";
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position,
                             juce::Point<float> downPosition, bool dragged, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The target is both the event component and the originator, and the press time is now, so the
    // event shows no time held down.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                             &target, &target, now, downPosition, now, clicks, dragged);
}
}

namespace kittest
{
TestWindow::TestWindow (int width, int height)
{
    setBounds (40, 40, width, height);
    setOpaque (true);
    addToDesktop (0);
    setVisible (true);
    toFront (true);

    // A loaded machine (sanitizers, parallel tests) can take seconds to map
    // and focus a window.
    for (int i = 0; i < 300 && ! isReady(); ++i)
    {
        pumpMessages (30);
        auto* peer = getPeer();
        if (peer == nullptr)
            continue;
        if (! peer->isFocused())
        {
            peer->grabFocus();
        }
        else if (! juce::Process::isForegroundProcess() && i % 20 == 19)
        {
            // The server says this window has the focus, but JUCE's flag for
            // the process (shared by all its windows) missed the event that
            // sets it: move the focus to a window of our own and back.
            juce::Component away;
            // The extra window sits 10 pixels below this one, so it never covers it; this runs
            // only on rounds 19, 39, 59 and so on.
            away.setBounds (getScreenX(), getScreenBounds().getBottom() + 10, 40, 20);
            away.addToDesktop (0);
            away.setVisible (true);
            pumpMessages (100);
            if (auto* awayPeer = away.getPeer())
                awayPeer->grabFocus();
            pumpMessages (100);
            away.removeFromDesktop();
        }
    }

    // A window that never became ready is only reported; the test that made it goes on.
    if (! isReady())
        std::fprintf (stderr, "test window not ready: peer %d, showing %d, focused %d, active process %d\n",
                      getPeer() != nullptr, isShowing(), getPeer() != nullptr && getPeer()->isFocused(),
                      juce::Process::isForegroundProcess());

    // Events in the past of the display's own clock would be taken as stale.
    time = juce::Time::currentTimeMillis();
}

TestWindow::~TestWindow()
{
    removeFromDesktop();
}

void TestWindow::paint (juce::Graphics& g)
{
    // The window is opaque, so paint has to cover every pixel.
    g.fillAll (juce::Colours::black);
}

bool TestWindow::isReady() const
{
    // The server gives the window the focus before JUCE has handled the
    // focus event that makes the process the active application; a popup
    // menu opened in between closes itself at once, as after a switch to
    // another application.
    auto* peer = getPeer();
    return peer != nullptr && isShowing() && peer->isFocused() && juce::Process::isForegroundProcess();
}

juce::int64 TestWindow::nextTime()
{
    // Each event is 20 ms after the last, so events sent in a row keep strictly rising times.
    time += 20;
    return time;
}

void TestWindow::send (juce::Point<float> position, bool buttonDown)
{
    // Positions are in the peer's coordinates; with no peer the event is dropped.
    if (auto* peer = getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                           : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, nextTime());
}

void TestWindow::mouseMoveTo (juce::Point<float> position)   { send (position, false); }
void TestWindow::press (juce::Point<float> position)         { send (position, true); }
void TestWindow::release (juce::Point<float> position)       { send (position, false); }
void TestWindow::dragTo (juce::Point<float> position)        { send (position, true); }

void TestWindow::click (juce::Point<float> position)
{
    // Move, press and release go out at 20 ms steps, the press and the release 20 ms apart.
    mouseMoveTo (position);
    press (position);
    release (position);
    // Keeps the next click from counting as the second of a double-click.
    time += 1000;
}

void TestWindow::doubleClick (juce::Point<float> position)
{
    // Two press-release pairs at 20 ms steps; counting the move, the second release is 100 ms
    // after the time on entry.
    mouseMoveTo (position);
    press (position);
    release (position);
    press (position);
    release (position);
    time += 1000;
}
}

namespace kittest
{
::testing::AssertionResult boundsNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected, float tolerance)
{
    // x, y, width and height must each be within the tolerance on their own.
    const bool near = std::abs (actual.getX() - expected.getX()) <= tolerance
                   && std::abs (actual.getY() - expected.getY()) <= tolerance
                   && std::abs (actual.getWidth() - expected.getWidth()) <= tolerance
                   && std::abs (actual.getHeight() - expected.getHeight()) <= tolerance;
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "bounds (" << actual.toString() << ") are not near ("
                                         << expected.toString() << ")";
}

const DrawOp* onlyOpWithColour (const RecordingContext& context, juce::Colour colour)
{
    const auto ops = context.withColour (colour);
    // EXPECT_EQ records a failure but lets the test go on, so a caller can get nullptr and must
    // check for it.
    EXPECT_EQ (ops.size(), 1u) << "ops filled with " << colour.toDisplayString (true);
    return ops.size() == 1 ? ops.front() : nullptr;
}
}
