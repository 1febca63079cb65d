#pragma once

#include <atomic>
#include <cstdint>

#include <juce_audio_processors/juce_audio_processors.h>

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
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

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
    int getLookaheadSamples() const noexcept { return lookaheadSamples; }

    // Gain reduction readout in positive dB (read by the window without a lock).
    float getGainReductionDb() const noexcept { return grDisplayDb; }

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

    bool isRawOn (const char* parameterId) const;
    float rawValue (const char* parameterId) const;

    juce::AudioBuffer<float> scratchBuffer;
    juce::AudioBuffer<float> monoBuffer;

    std::atomic<bool> learnSawPlaying { false };
    std::atomic<bool> learnAnalysisPending { false };
    std::atomic<bool> learnResultReady { false };

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> matchGain { 1.0f };
    float lastGain = 0.0f, lastCeiling = 0.0f, lastWeight = 0.0f, lastRelease = 0.0f;
    bool wasPlaying = false;
    float grDisplayDb = 0.0f;
    juce::AudioBuffer<float> dryDelayBuffer;
    juce::AudioBuffer<float> dryBuffer;
    std::int32_t dryWritePos = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bypassMix { 1.0f };

    int lookaheadSamples = 66;

    // Tests look at the members that have no outside readout.
    friend struct MarvestaProcessorInspector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarvestaProcessor)
};
