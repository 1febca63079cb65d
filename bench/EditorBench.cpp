// The window's cost on the message thread, at 100 % and 150 %: one full paint
// of the window and one 33 ms refresh with its meter-area repaint on JUCE's
// software renderer, and the share of one core that the open window takes
// on an X display while audio plays (skipped without a display).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <time.h>

#include "MarvestaEditor.h"
#include "MarvestaProcessor.h"
#include "TestSignal.h"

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

    void play (int samples)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int done = 0; done < samples; done += block)
        {
            if (position + block > music.getNumSamples())
                position = 0;
            buffer.copyFrom (0, 0, music, 0, position, block);
            buffer.copyFrom (1, 0, music, 1, position, block);
            processor.processBlock (buffer, midi);
            position += block;
        }
    }

    MarvestaProcessor processor;
    juce::AudioBuffer<float> music;
    int position = 0;
};

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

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

void editorRefresh (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    PlayedProcessor played;
    MarvestaEditor editor (played.processor);
    const auto scale = (float) state.range (0) / 100.0f;
    editor.setScale (scale);
    auto& panel = editor.getPanel();
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    const auto meterArea = juce::Rectangle<float> ((float) MarvestaPanel::meterAreaX, (float) MarvestaPanel::meterAreaY,
                                                   (float) MarvestaPanel::meterAreaW, (float) MarvestaPanel::meterAreaH)
                               .transformedBy (juce::AffineTransform::scale (scale))
                               .getSmallestIntegerContainer();

    for (auto _ : state)
    {
        // 33 ms of audio between two refreshes, outside the measurement.
        state.PauseTiming();
        played.play (1584);
        state.ResumeTiming();

        panel.refreshFromProcessor();
        juce::Graphics g (image);
        g.reduceClipRegion (meterArea);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (meterArea.getCentreX(), meterArea.getCentreY()));
    }
}

// The message thread's CPU time over wall time, with audio playing in real
// time on a thread of its own, for the open window (scale in percent) or,
// with 0, for no window at all.
void openWindowCoreShare (benchmark::State& state)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("needs an X display (DISPLAY is not set)");
        return;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    PlayedProcessor played;

    std::atomic<bool> playing { true };
    std::thread audio ([&]
    {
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
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);   // mapped and painted once

    double share = 0.0;
    for (auto _ : state)
    {
        const auto wall0 = juce::Time::getMillisecondCounterHiRes();
        const auto cpu0 = threadCpuSeconds();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10000);
        const auto cpu = threadCpuSeconds() - cpu0;
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        share = 100.0 * cpu / wall;
        state.SetIterationTime (wall);
    }
    state.counters["core_percent"] = share;

    editor.reset();
    playing.store (false);
    audio.join();
}
}

BENCHMARK (editorFullPaint)->Name ("Editor_fullPaint/percent")->Arg (100)->Arg (150)->Unit (benchmark::kMillisecond);
BENCHMARK (editorRefresh)->Name ("Editor_refreshWithMeterRepaint/percent")->Arg (100)->Arg (150)->Unit (benchmark::kMillisecond);
BENCHMARK (openWindowCoreShare)->Name ("Editor_openWindowCoreShare/percent")->Arg (0)->Arg (100)->Arg (150)
    ->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
