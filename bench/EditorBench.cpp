// The window's cost on the message thread, at 100 % and 150 %: one full paint
// of the window, and one 33 ms refresh with the drawing of what it
// invalidated, on JUCE's software renderer, with music moving the meters and
// with nothing changing; and, on an X display with the window open or
// without one, while music plays and while nothing plays (skipped without a
// display): the share of one core and the wake-ups a second of the message
// thread, of all the window's threads together (every thread of the process
// but the one that plays the audio) and of the audio thread.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

#include "editor/MarvestaEditor.h"
#include "engine/MarvestaProcessor.h"
#include "host/TestSignal.h"
#include "editor/UiClock.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void setParameter (MarvestaProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A prepared processor that has played a few seconds of music, so the meters
// and readouts have values to draw.
struct PlayedProcessor
{
    PlayedProcessor()
    {
        setParameter (processor, "gain", 6.0f);
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
        TestSignal::Settings settings;
        settings.seconds = 10.0;
        music = TestSignal::generate (settings);
        play (3 * (int) rate);
    }

    void play (int samples, bool silent = false)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int done = 0; done < samples; done += block)
        {
            if (position + block > music.getNumSamples())
                position = 0;
            buffer.copyFrom (0, 0, music, 0, position, block);
            buffer.copyFrom (1, 0, music, 1, position, block);
            if (silent)
                buffer.clear();
            processor.processBlock (buffer, midi);
            position += block;
        }
    }

    // Long enough for the momentary and short-term loudness to fall away.
    void fallSilent()   { play (6 * (int) rate, true); }

    MarvestaProcessor processor;
    juce::AudioBuffer<float> music;
    int position = 0;
};

// What the kernel counted for one thread of this process: its CPU time and
// how often it went to sleep of its own accord (each sleep is a wake-up to
// come).
struct ThreadCounts
{
    double cpuSeconds = 0.0;
    double wakeUps = 0.0;
};

ThreadCounts countsOf (const juce::File& task)
{
    ThreadCounts c;
    // schedstat: the time on a CPU in nanoseconds first.
    c.cpuSeconds = task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false)
                       .getDoubleValue() * 1e-9;
    juce::StringArray lines;
    lines.addLines (task.getChildFile ("status").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith ("voluntary_ctxt_switches:"))
            c.wakeUps = line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
    return c;
}

// Every thread of the process by its ID, as the kernel counts it now.
std::map<juce::String, ThreadCounts> allThreads()
{
    std::map<juce::String, ThreadCounts> threads;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        threads[task.getFileName()] = countsOf (task);
    return threads;
}

// The counts over the measured time, for the message thread, the audio
// thread and every other thread together with the message thread.
struct WindowCost
{
    ThreadCounts messageThread, windowThreads, audioThread;
};

void editorFullPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    PlayedProcessor played;
    MarvestaEditor editor (played.processor);
    editor.setScale ((float) state.range (0) / 100.0f);
    editor.getPanel().refreshFromProcessor();
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

// What the window invalidates, collected as its peer collects it, for
// drawing afterwards the way the peer draws: into an image of the window's
// size, the origin moved to the corner of the areas' bounding box, clipped
// to the areas.
struct InvalidatedAreas : public juce::CachedComponentImage
{
    explicit InvalidatedAreas (juce::Component& c) : window (c) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { areas.add (window.getLocalBounds()); return false; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area.getIntersection (window.getLocalBounds())); return false; }
    void releaseResources() override {}

    void draw (juce::Image& image)
    {
        if (areas.isEmpty())
            return;
        const auto box = areas.getBounds();
        auto clip = areas;
        clip.offsetAll (-box.getX(), -box.getY());
        {
            juce::LowLevelGraphicsSoftwareRenderer context (image, -box.getPosition(), clip);
            juce::Graphics g (context);
            window.paintEntireComponent (g, true);
        }
        areas.clear();
    }

    juce::Component& window;
    juce::RectangleList<int> areas;
};

// A refresh and the drawing of what it invalidated: with music playing
// between two refreshes (the real clock moving the peak holds), or with
// nothing changing (no audio since the last refresh, the holds long gone).
void editorRefresh (benchmark::State& state, bool music)
{
    juce::ScopedJuceInitialiser_GUI juce;
    PlayedProcessor played;
    MarvestaEditor editor (played.processor);
    editor.setScale ((float) state.range (0) / 100.0f);
    editor.setVisible (true);   // an invisible window passes no repaints on
    auto* invalidated = new InvalidatedAreas (editor);
    editor.setCachedComponentImage (invalidated);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());

    auto& clock = marvesta::ui::getUiClock();
    const auto realClock = clock;
    double stoppedAt = 0.0;
    if (! music)
    {
        // The meters stand where the music left them; the holds fell away
        // while nobody was measuring.
        clock = [&stoppedAt] { return stoppedAt; };
        editor.getPanel().refreshFromProcessor();
        stoppedAt += 10000.0;
        editor.getPanel().refreshFromProcessor();
    }
    invalidated->draw (image);

    for (auto _ : state)
    {
        if (music)
        {
            // 33 ms of audio between two refreshes, outside the measurement.
            state.PauseTiming();
            played.play (1584);
            state.ResumeTiming();
        }

        editor.getPanel().timerCallback();
        invalidated->draw (image);
        benchmark::DoNotOptimize (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2));
    }
    clock = realClock;
}

void editorRefreshWithMusic (benchmark::State& state)  { editorRefresh (state, true); }
void editorRefreshUnchanged (benchmark::State& state)  { editorRefresh (state, false); }

// Runs the message loop as a host's does, asleep until the next event: one
// second for the window to be mapped and painted (and five more for the
// refresh to come to rest, when asked), then the measured time. Returns what
// the threads used over the wall time measured, per second. (JUCE's
// runDispatchLoopUntil polls instead, a millisecond's sleep between polls:
// that alone costs a few per cent of a core.)
WindowCost measureWindowCost (double& measuredSeconds, const juce::String& audioThreadId, int settleMs)
{
    struct Phase : public juce::Timer
    {
        void timerCallback() override { stopTimer(); action(); }
        std::function<void()> action;
    };

    const auto messageThreadId = juce::String ((int) syscall (SYS_gettid));
    double wall0 = 0.0;
    std::map<juce::String, ThreadCounts> before;
    WindowCost cost;
    Phase start, stop;
    start.action = [&]
    {
        wall0 = juce::Time::getMillisecondCounterHiRes();
        before = allThreads();
        stop.startTimer (10000);
    };
    stop.action = [&]
    {
        const auto after = allThreads();
        measuredSeconds = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        for (const auto& [id, now] : after)
        {
            const auto was = before.count (id) != 0 ? before.at (id) : ThreadCounts {};
            const ThreadCounts used { (now.cpuSeconds - was.cpuSeconds) / measuredSeconds,
                                      (now.wakeUps - was.wakeUps) / measuredSeconds };
            auto add = [&used] (ThreadCounts& sum) { sum.cpuSeconds += used.cpuSeconds; sum.wakeUps += used.wakeUps; };
            if (id == audioThreadId)
            {
                add (cost.audioThread);
                continue;
            }
            add (cost.windowThreads);
            if (id == messageThreadId)
                add (cost.messageThread);
        }
        juce::MessageManager::getInstance()->stopDispatchLoop();
    };
    start.startTimer (1000 + settleMs);
    juce::MessageManager::getInstance()->runDispatchLoop();
    return cost;
}

// The message thread's share of one core for the open window (scale in
// percent) or, with 0, for no window at all; with music playing in real time
// on a thread of its own, or with nothing playing (the music ended before
// the window opened, so nothing on it changes).
void windowCoreShare (benchmark::State& state, bool music)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("needs an X display (DISPLAY is not set)");
        return;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    PlayedProcessor played;
    if (! music)
        played.fallSilent();

    std::atomic<bool> playing { music };
    std::atomic<int> audioThreadId { 0 };
    std::thread audio ([&]
    {
        audioThreadId = (int) syscall (SYS_gettid);
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::microseconds ((long long) (block * 1e6 / rate));
        while (playing.load())
        {
            played.play (block);
            next += period;
            std::this_thread::sleep_until (next);
        }
    });

    std::unique_ptr<MarvestaEditor> editor;
    if (state.range (0) > 0)
    {
        editor = std::make_unique<MarvestaEditor> (played.processor);
        editor->setScale ((float) state.range (0) / 100.0f);
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    while (audioThreadId.load() == 0)
        std::this_thread::yield();

    WindowCost cost;
    for (auto _ : state)
    {
        double seconds = 0.0;
        // At rest, the refresh slows down a second after the holds have
        // fallen: that is how the window sits, and what is measured.
        cost = measureWindowCost (seconds, juce::String (audioThreadId.load()), music ? 0 : 5000);
        state.SetIterationTime (seconds);
    }
    state.counters["core_percent"] = 100.0 * cost.messageThread.cpuSeconds;
    state.counters["wakeups_per_s"] = cost.messageThread.wakeUps;
    state.counters["window_threads_core_percent"] = 100.0 * cost.windowThreads.cpuSeconds;
    state.counters["window_threads_wakeups_per_s"] = cost.windowThreads.wakeUps;
    if (music)
        state.counters["audio_thread_core_percent"] = 100.0 * cost.audioThread.cpuSeconds;

    editor.reset();
    playing.store (false);
    audio.join();
}

void windowCoreShareWithMusic (benchmark::State& state)  { windowCoreShare (state, true); }
void windowCoreShareUnchanged (benchmark::State& state)  { windowCoreShare (state, false); }
}

BENCHMARK (editorFullPaint)->Name ("Editor_fullPaint/percent")->Arg (100)->Arg (150)->Unit (benchmark::kMillisecond);
BENCHMARK (editorRefreshWithMusic)->Name ("Editor_refreshWithMeterRepaint/percent")->Arg (100)->Arg (150)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (editorRefreshUnchanged)->Name ("Editor_refreshUnchanged/percent")->Arg (100)->Arg (150)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (windowCoreShareWithMusic)->Name ("Editor_openWindowCoreShare/percent")->Arg (0)->Arg (100)->Arg (150)
    ->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK (windowCoreShareUnchanged)->Name ("Editor_idleWindowCoreShare/percent")->Arg (0)->Arg (100)->Arg (150)
    ->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
