#pragma once

#include <atomic>
#include <cstdint>

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/LimiterChain.h"
#include "dsp/LoudnessMeter.h"
#include "learn/GainLearner.h"
#include "engine/presets/MvPresetManager.h"

// The plug-in's audio processor: one per plug-in instance, created by the
// host's wrapper through createPluginFilter. Everything else hangs from it.
class MarvestaProcessor : public juce::AudioProcessor,
                          public juce::AsyncUpdater
{
public:
    MarvestaProcessor();
    ~MarvestaProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    // Audio: any float, under the input rule of FiniteSamples.h. The output is
    // finite, and its true peak under CEILING unless DELTA or BYPASS plays.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    // The engine knows nothing of the window: it makes none, and the
    // plug-in's own processor (plugin/MarvestaPluginProcessor) adds it.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void handleAsyncUpdate() override;

    // The look-ahead of the limiter in samples, as last prepared.
    int getLookaheadSamples() const noexcept { return limiter.getLookahead(); }

    // Gain reduction readout in positive dB (read by the window without a lock).
    float getGainReductionDb() const noexcept { return grDisplayDb.load (std::memory_order_relaxed); }

    const LoudnessMeter& getInputMeter() const noexcept { return inputMeter; }
    const LoudnessMeter& getOutputMeter() const noexcept { return outputMeter; }

    // Ends a running capture and starts its analysis with the controls of
    // this moment (message thread).
    void finishLearn();

    // What a press of LEARN does: end a running capture, or start a new one.
    void toggleLearn();

    GainLearner& getLearner() noexcept { return learner; }
    const GainLearner& getLearner() const noexcept { return learner; }

    // The preset source that the preset bar works through.
    MvPresetManager& getPresetManager() noexcept { return presetManager; }

    juce::AudioProcessorValueTreeState parameters;

private:
    // A callable over (left, right, sample count) that processes in place; it
    // captures only the processor, so holding it never allocates.
    using BlockCallback = void (MarvestaProcessor::*) (float*, float*, int);

    void processStereo (juce::AudioBuffer<float>& buffer, BlockCallback callback);
    void processStereoBlock (float* left, float* right, int numSamples);
    void processStereoBlockBypassed (float* left, float* right, int numSamples);
    void updateLimiterParameters();
    void processDryDelay (const float* inL, const float* inR, float* outL, float* outR, int numSamples);
    void updateGrDisplay (double minGain, int numSamples);

    void onLearnFinished();
    float rawValue (const char* parameterId) const;

    // The values the audio thread reads every block, found once by ID.
    struct AudioValues
    {
        explicit AudioValues (const juce::AudioProcessorValueTreeState& tree);
        const std::atomic<float>& gain;
        const std::atomic<float>& ceiling;
        const std::atomic<float>& weight;
        const std::atomic<float>& release;
        const std::atomic<float>& delta;
        const std::atomic<float>& matchLevel;
        const std::atomic<float>& bypass;
    };
    static float valueOf (const std::atomic<float>& value) noexcept { return value.load (std::memory_order_relaxed); }
    static bool isOn (const std::atomic<float>& value) noexcept;

    // Built right after the parameter tree it is bound to (and destroyed
    // before it); it scans the user preset folder as it is built.
    MvPresetManager presetManager;
    const AudioValues values { parameters };
    LimiterChain limiter;
    juce::AudioBuffer<float> scratchBuffer;
    juce::AudioBuffer<float> monoBuffer;
    GainLearner learner;

    std::atomic<bool> learnSawPlaying { false };
    std::atomic<bool> learnAnalysisPending { false };
    std::atomic<bool> learnResultReady { false };
    LoudnessMeter inputMeter;
    LoudnessMeter outputMeter;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> matchGain { 1.0f };
    float lastGain = 0.0f, lastCeiling = 0.0f, lastWeight = 0.0f, lastRelease = 0.0f;
    bool wasPlaying = false;
    // Written by the audio thread, read by the window's refresh: atomic like
    // the meters' readouts, relaxed since each read needs only some recent value.
    std::atomic<float> grDisplayDb { 0.0f };
    juce::AudioBuffer<float> dryDelayBuffer;
    juce::AudioBuffer<float> dryBuffer;
    std::int32_t dryWritePos = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bypassMix { 1.0f };

    // Picks up the audio thread's LEARN hand-off on the message thread. The
    // audio thread only raises learnAnalysisPending: posting a message from
    // there would lock the message queue and could allocate. It runs from the
    // start of a capture until the capture has ended and nothing is pending,
    // so an instance that is not learning wakes nobody.
    struct HandOffPoll : juce::Timer
    {
        explicit HandOffPoll (MarvestaProcessor& p) : owner (p) {}
        void timerCallback() override;
        MarvestaProcessor& owner;
    };
    HandOffPoll handOffPoll { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarvestaProcessor)
};
