// JUCE's windows at rest on an X display: a window that has nothing to paint
// and holds a text editor without the keyboard focus leaves the message
// thread asleep nearly all the time, and a repaint asked for then is still
// painted at once.
#include "tests/support/x11/DisplayTestSupport.h"
#include "tests/support/RequireDisplay.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace juce
{
    // One step of JUCE's own message loop: dispatches the next message,
    // first waiting for one unless told to return.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// How often this thread has gone to sleep of its own accord so far.
double wakeUpsOfThisThread()
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/task/" + juce::String ((int) syscall (SYS_gettid)) + "/status").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith ("voluntary_ctxt_switches:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
    return 0.0;
}

// Runs the message loop asleep between messages, as an application's loop
// does (xtest::pump polls every millisecond), for a while.
void sleepInMessageLoop (int milliseconds)
{
    struct Alarm : public juce::Timer
    {
        void timerCallback() override { stopTimer(); rang = true; }
        bool rang = false;
    } alarm;
    alarm.startTimer (milliseconds);
    while (! alarm.rang)
        juce::dispatchNextMessageOnSystemQueue (false);
}

struct CountingPaint : public juce::Component
{
    void paint (juce::Graphics& g) override { ++paints; g.fillAll (juce::Colours::darkgrey); }
    int paints = 0;
};

TEST (WindowAtRest, TheMessageThreadSleepsAndARepaintIsStillPaintedAtOnce)
{
    MARVESTA_REQUIRE_DISPLAY();
    CountingPaint window;
    juce::TextEditor name;
    name.setText ("a name", false);
    window.addAndMakeVisible (name);
    name.setBounds (10, 10, 200, 24);
    window.setBounds (40, 40, 320, 200);
    window.addToDesktop (0);
    window.setVisible (true);
    sleepInMessageLoop (1500);   // mapped, painted, and the caret placed
    ASSERT_GT (window.paints, 0);
    ASSERT_FALSE (name.hasKeyboardFocus (true));

    // A vertical-blank tick at the display's rate wakes the thread 100
    // times a second (60 on a 60 Hz display). What remains at rest is JUCE's
    // pointer poll (10 a second), the idle tick (1) and the caret's blinking
    // until its first tick without the focus.
    // The bound leaves room for a loaded machine and still fails a window
    // that ticks at the display's rate. A loaded machine may also still be
    // painting or placing the caret when a measurement starts, which a
    // ticking window is in every one: the thread must sleep through one of
    // three.
    std::vector<double> measured;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto before = wakeUpsOfThisThread();
        const auto t0 = std::chrono::steady_clock::now();
        sleepInMessageLoop (4000);
        measured.push_back ((wakeUpsOfThisThread() - before)
                            / std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());
        if (measured.back() < 60.0)
            break;
    }
    EXPECT_LT (measured.back(), 60.0) << "wake-ups a second of the message thread, in turn: "
                                      << ::testing::PrintToString (measured);

    const auto paintsBefore = window.paints;
    window.repaint();
    sleepInMessageLoop (150);
    EXPECT_GT (window.paints, paintsBefore) << "a repaint asked for at rest";
}
}
