#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

// Loads a VST3 bundle through JUCE's own VST3 hosting and drives it the way a
// host would: layouts, prepare, blocks of audio, parameters and state.
// Everything runs on the calling thread, which acts as both the message and the
// audio thread; call it from the thread that owns the MessageManager.
class PluginHost
{
public:
    struct ParameterInfo
    {
        int index = 0;
        juce::String vstId;         // the VST3 parameter ID, as the host sees it
        juce::String id;            // the plug-in's own ID when known, else empty
        juce::String name;
        juce::String minimumText, maximumText, defaultText;
        juce::String label;
        int numSteps = 0;
        float defaultValue = 0.0f;  // normalised
        bool isBoolean = false;
        bool isBypass = false;
    };

    ~PluginHost();

    // Loads the first plug-in class of the bundle. Returns null and sets the
    // error when the bundle cannot be loaded.
    static std::unique_ptr<PluginHost> load (const juce::File& bundle, juce::String& error,
                                             double sampleRate = 48000.0, int blockSize = 512);

    const juce::PluginDescription& getDescription() const noexcept { return description; }
    juce::AudioPluginInstance& getInstance() noexcept { return *instance; }

    std::vector<ParameterInfo> getParameters() const;

    // Finds a parameter by the plug-in's own ID (through the VST3 ID that
    // JUCE's wrapper derives from it), by the VST3 ID, or by its name.
    juce::AudioProcessorParameter* findParameter (const juce::String& idOrName) const;

    // Sets a parameter from text in real units (as the plug-in parses it).
    bool setParameterText (const juce::String& idOrName, const juce::String& text);
    bool setParameterNormalised (const juce::String& idOrName, float value);
    juce::String getParameterText (const juce::String& idOrName) const;
    float getParameterNormalised (const juce::String& idOrName) const;

    // Tries a layout of equal input and output channel sets (or of the two given).
    bool supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

    // Sets the layout, prepares with the parameter values set so far, and lets
    // the plug-in's asynchronous restart reach the host before returning the
    // latency it reports.
    int prepare (double sampleRate, int blockSize, int channels = 2);
    void release();

    // Processes the whole buffer in place in blocks of the given size, never
    // longer than the prepared block size (a VST3 host must not exceed it).
    // A hook may run before each block (for example to change a parameter).
    using BlockHook = std::function<void (int blockIndex, int startSample)>;
    void process (juce::AudioBuffer<float>& buffer, int blockSize, const BlockHook& beforeBlock = {});

    // Processes the whole buffer in place as process() does, but with the
    // plug-in's reported latency taken out: the input is followed by that
    // many samples of silence, so that its last sample leaves the plug-in
    // too, and the output's first that many samples are dropped. Output
    // sample i then belongs to input sample i, as in a host that compensates
    // the latency. Needs prepare() first, which learns the latency.
    void processAligned (juce::AudioBuffer<float>& buffer, int blockSize);

    // Streams audio of any length through the plug-in a block at a time, in
    // the same blocks as process() over the whole input (followed by the
    // latency's silence when aligned, as processAligned() does), so the output
    // is the same sample for sample. `fill` puts input frames [start, start +
    // count) into the first `channels` channels of the block, from sample 0;
    // it is never asked for frames past the input's length, and whatever it
    // leaves is silence. `take` receives output frames [start, start + count)
    // from the block's samples [offset, offset + count): with the latency taken
    // out when aligned, else as they come, and in either case never past the
    // input's length. Stops with false as soon as either returns false.
    using Fill = std::function<bool (juce::AudioBuffer<float>& block, juce::int64 start, int count)>;
    using Take = std::function<bool (const juce::AudioBuffer<float>& block, int offset, juce::int64 start, int count)>;
    bool processStream (int channels, juce::int64 length, int blockSize, bool aligned, const Fill& fill, const Take& take);

    juce::MemoryBlock saveState();
    void loadState (const juce::MemoryBlock& state);

    // Pumps the message loop for a while so that asynchronous work can land.
    static void pumpMessages (int milliseconds);

    // The VST3 parameter ID that JUCE's wrapper gives a parameter ID.
    static juce::String vstIdFor (const juce::String& parameterId);

    // A hosted parameter's own ID when this host recognises it, else its VST3 ID.
    static juce::String idOf (const juce::AudioProcessorParameter& parameter);

    // The plug-in's own parameter IDs this host recognises when listing.
    static const juce::StringArray& knownParameterIds();

private:
    PluginHost() = default;

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    bool prepared = false;
    int preparedBlockSize = 0;
};
