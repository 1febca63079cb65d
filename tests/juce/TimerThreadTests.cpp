// JUCE's timer thread wakes for the timers that are due and not in between:
// a slow timer, as the processor's parameter state keeps (twice a second
// once nothing moves), costs a few wake-ups for each of its ticks and none
// between them. Wake-ups are the thread's voluntary context switches, counted
// by the kernel, so a loaded machine does not change them much.
#include "tests/support/ThreadCost.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
long long ownVoluntarySwitches()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

long long timerThreadWakeUps()
{
    for (const auto& thread : ThreadCost::snapshot())
        if (thread.name == "JUCE Timer")
            return thread.wakeUps;
    return -1;
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

struct CountingTimer : public juce::Timer
{
    std::atomic<int> ticks { 0 };
    void timerCallback() override { ++ticks; }
};
}

TEST (WaitableEvent, ZeroTimeOutLooksWithoutSleeping)
{
    juce::WaitableEvent event;
    const auto before = ownVoluntarySwitches();
    for (int i = 0; i < 200; ++i)
        ASSERT_FALSE (event.wait (0));
    // A sleep each would be 200.
    EXPECT_LT (ownVoluntarySwitches() - before, 20);

    event.signal();
    EXPECT_TRUE (event.wait (0));
    EXPECT_FALSE (event.wait (0)) << "the event resets itself when taken";
}

TEST (TimerThread, SleepsUntilTheFirstTimerIsDueAndStillServesEveryChange)
{
    CountingTimer slow;
    slow.startTimer (3000);
    // The timer thread starts from the message loop.
    pump (100);
    ASSERT_GE (timerThreadWakeUps(), 0) << "no JUCE timer thread";

    const auto before = timerThreadWakeUps();
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    // Woken every 100 ms, it would be 15.
    EXPECT_LE (timerThreadWakeUps() - before, 3);
    EXPECT_EQ (slow.ticks.load(), 0);

    // A timer started while the thread sleeps for the slow one is served at
    // its own period, not after the slow one's.
    CountingTimer fast;
    fast.startTimer (20);
    for (int i = 0; i < 100 && fast.ticks.load() < 5; ++i)
        pump (10);
    EXPECT_GE (fast.ticks.load(), 5);
    EXPECT_EQ (slow.ticks.load(), 0);
    fast.stopTimer();

    // So is a running timer whose period is shortened.
    slow.startTimer (20);
    for (int i = 0; i < 100 && slow.ticks.load() < 5; ++i)
        pump (10);
    EXPECT_GE (slow.ticks.load(), 5);
    slow.stopTimer();
}

TEST (TimerThread, ATimerStartedLateInALongSleepWaitsItsWholePeriod)
{
    // The thread counts down once for a slow timer, then sleeps; a timer
    // started most of the way through that sleep must not be charged the
    // part of the sleep that passed before it existed.
    CountingTimer slow;
    slow.startTimer (3000);
    pump (100);
    std::this_thread::sleep_for (std::chrono::milliseconds (1200));

    const auto started = std::chrono::steady_clock::now();
    std::atomic<long long> firstTickMs { -1 };
    struct FirstTick : public juce::Timer
    {
        std::chrono::steady_clock::time_point started;
        std::atomic<long long>* firstTickMs = nullptr;
        void timerCallback() override
        {
            stopTimer();
            *firstTickMs = std::chrono::duration_cast<std::chrono::milliseconds> (
                               std::chrono::steady_clock::now() - started).count();
        }
    } timer;
    timer.started = started;
    timer.firstTickMs = &firstTickMs;
    timer.startTimer (400);
    for (int i = 0; i < 200 && firstTickMs.load() < 0; ++i)
        pump (10);

    // Charged the sleep, it would fire at once (about 0 ms).
    EXPECT_GE (firstTickMs.load(), 350) << "a 400 ms timer's first tick";
    slow.stopTimer();
}
