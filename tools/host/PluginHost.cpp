/*
 * Wraps one VST3 plug-in instance, created through JUCE's VST3PluginFormat, and drives it from a
 * single thread. load() resolves the bundle, creates the instance and pumps messages. prepare()
 * sets a mono or stereo layout and learns the latency. process(), processAligned() and
 * processStream() then cut audio into blocks no longer than the prepared size. Parameters are
 * matched by VST3 ID, with a plug-in's own ID hashed by vstIdFor() for the comparison. The
 * prepared flag and preparedBlockSize are set by prepare() and read by release(), the destructor
 * and the processing calls.
 */
#include "host/PluginHost.h"

#include "parameters/ParameterTable.h"

#include <cmath>

namespace juce
{
    // One step of JUCE's own message loop (juce_events, on Linux and on
    // Windows): dispatches the next message, first waiting for one unless
    // told to return. JUCE keeps its declaration to itself.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    // Hosted parameters give their VST3 ID as a string. Any other parameter falls back to its
    // index, for example "3", so every parameter has a key to compare.
    juce::String hostedId (const juce::AudioProcessorParameter& p)
    {
        if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&p))
            return hosted->getParameterID();
        return juce::String (p.getParameterIndex());
    }
}

// Resources are released only when prepare() has run and release() has not run since. After the
// instance is gone, pumpMessages(0) still dispatches for one millisecond, because its wait is at
// least 1 ms, so messages the instance left behind are handled.
PluginHost::~PluginHost()
{
    if (instance != nullptr && prepared)
        instance->releaseResources();
    instance.reset();
    pumpMessages (0);
}

std::unique_ptr<PluginHost> PluginHost::load (const juce::File& bundle, juce::String& error,
                                              double sampleRate, int blockSize)
{
    // The host object is made before the checks so that its format member can scan the bundle;
    // every early return discards it.
    std::unique_ptr<PluginHost> host (new PluginHost());

    if (! bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName();
        return nullptr;
    }

    // JUCE's Windows VST3 hosting loads the path it is given as the module
    // itself, so a bundle folder is opened at the module inside it.
    auto module = bundle;
   #if JUCE_WINDOWS
    // For example, a folder "Gain.vst3" becomes "Gain.vst3/Contents/x86_64-win/Gain.vst3"; a path
    // that is already a file is used unchanged.
    if (bundle.isDirectory())
        module = bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
   #endif

    juce::OwnedArray<juce::PluginDescription> types;
    host->format.findAllTypesForFile (types, module.getFullPathName());
    if (types.isEmpty())
    {
        error = "no plug-in class found in " + bundle.getFullPathName();
        return nullptr;
    }

    // Only the first class the format reports is used; any other classes in the bundle are
    // ignored.
    host->description = *types[0];
    host->instance = host->format.createInstanceFromDescription (host->description, sampleRate, blockSize, error);
    if (host->instance == nullptr)
    {
        // The format can fail without filling in the error, so this message keeps the error
        // non-empty on every null return.
        if (error.isEmpty())
            error = "the plug-in could not be created";
        return nullptr;
    }

    // Gives the new instance 20 ms of message dispatch for work it posts asynchronously after
    // creation.
    pumpMessages (20);
    return host;
}

const juce::StringArray& PluginHost::knownParameterIds()
{
    // Built once, on the first call, from the parameter table's IDs in table order; every later
    // call returns the same array.
    static const juce::StringArray ids = []
    {
        juce::StringArray all;
        for (const auto* p : marvesta::parameterTable)
            all.add (p->id);
        return all;
    }();
    return ids;
}

juce::String PluginHost::vstIdFor (const juce::String& parameterId)
{
    // JUCE's VST3 wrapper hashes the ID and clears the top bit.
    auto hash = static_cast<juce::uint32> (parameterId.hashCode());
    // Worked example: a hash code of -5 becomes 4294967291 as unsigned, and the mask gives
    // 2147483643, so the result is always a decimal number in 0..2147483647.
    hash &= 0x7fffffffu;
    return juce::String (hash);
}

juce::String PluginHost::idOf (const juce::AudioProcessorParameter& parameter)
{
    // A linear search that hashes each known ID; the first table entry whose hash equals the
    // parameter's key wins. A parameter that matches no entry comes back as its VST3 key
    // unchanged.
    const auto vstId = hostedId (parameter);
    for (const auto& id : knownParameterIds())
        if (vstIdFor (id) == vstId)
            return id;
    return vstId;
}

std::vector<PluginHost::ParameterInfo> PluginHost::getParameters() const
{
    std::vector<ParameterInfo> result;
    // When the plug-in has no bypass parameter this pointer is null, and the comparison below
    // marks none.
    const auto* bypass = instance->getBypassParameter();

    for (auto* p : instance->getParameters())
    {
        ParameterInfo info;
        info.index = p->getParameterIndex();
        info.vstId = hostedId (*p);
        // id stays empty when idOf() found no table entry; that is how callers tell a recognised
        // parameter from an unknown one.
        if (const auto id = idOf (*p); id != info.vstId)
            info.id = id;
        info.name = p->getName (256);
        // The texts at normalised 0 and 1 give the range in the plug-in's own units, whatever
        // mapping lies in between.
        info.minimumText = p->getText (0.0f, 64);
        info.maximumText = p->getText (1.0f, 64);
        info.defaultValue = p->getDefaultValue();
        info.defaultText = p->getText (info.defaultValue, 64);
        info.label = p->getLabel();
        info.numSteps = p->getNumSteps();
        info.isBoolean = p->isBoolean();
        info.isBypass = (p == bypass);
        result.push_back (info);
    }
    return result;
}

juce::AudioProcessorParameter* PluginHost::findParameter (const juce::String& idOrName) const
{
    // The first pass treats the argument as a plug-in ID and compares its hash, so an own ID wins
    // over a literal VST3 ID or a name that matches another parameter. The second pass accepts the
    // VST3 ID string itself or the display name. The first match in parameter order is returned,
    // or null when nothing matches.
    const auto vstId = vstIdFor (idOrName);
    for (auto* p : instance->getParameters())
        if (hostedId (*p) == vstId)
            return p;
    for (auto* p : instance->getParameters())
        if (hostedId (*p) == idOrName || p->getName (256) == idOrName)
            return p;
    return nullptr;
}

bool PluginHost::setParameterText (const juce::String& idOrName, const juce::String& text)
{
    auto* p = findParameter (idOrName);
    if (p == nullptr)
        return false;
    // The parameter parses the text into a normalised value itself; true means only that the
    // parameter was found.
    p->setValueNotifyingHost (p->getValueForText (text));
    return true;
}

bool PluginHost::setParameterNormalised (const juce::String& idOrName, float value)
{
    auto* p = findParameter (idOrName);
    if (p == nullptr)
        return false;
    p->setValueNotifyingHost (value);
    return true;
}

juce::String PluginHost::getParameterText (const juce::String& idOrName) const
{
    auto* p = findParameter (idOrName);
    // An unknown parameter gives an empty string.
    return p != nullptr ? p->getCurrentValueAsText() : juce::String();
}

float PluginHost::getParameterNormalised (const juce::String& idOrName) const
{
    auto* p = findParameter (idOrName);
    // -1 lies outside the normalised range 0..1, so callers can tell an unknown parameter from a
    // real value.
    return p != nullptr ? p->getValue() : -1.0f;
}

bool PluginHost::supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    // The layout is only queried, never applied; prepare() sets the layout actually used.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return instance->checkBusesLayoutSupported (layout);
}

int PluginHost::prepare (double sampleRate, int blockSize, int channels)
{
    // Releasing before preparing again keeps each prepareToPlay paired with one releaseResources.
    if (prepared)
        instance->releaseResources();

    // Any count other than 1 gets stereo; for example, a request for 6 channels still prepares a
    // stereo layout.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    instance->setBusesLayout (layout);

    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);

    // Parameter values set by the host reach a VST3 processor with the next
    // block of audio. One block of silence delivers them; preparing again
    // then starts from exactly the state a host's saved project would give.
    {
        // At least one channel and one sample, so a block size or channel count of 0 still gives a
        // block to process.
        juce::AudioBuffer<float> silence (std::max (1, channels), std::max (1, blockSize));
        silence.clear();
        juce::MidiBuffer midi;
        instance->processBlock (silence, midi);
        instance->releaseResources();
        instance->prepareToPlay (sampleRate, blockSize);
    }

    prepared = true;
    // Later block sizes in process() and processStream() are capped at this value.
    preparedBlockSize = blockSize;

    // The plug-in announces its latency through a restart request that JUCE's
    // host handles on the message thread.
    pumpMessages (50);
    // Read after the pump, so it reflects the restart handled there.
    return instance->getLatencySamples();
}

void PluginHost::release()
{
    if (prepared)
        instance->releaseResources();
    // Once the flag is cleared, a second call releases nothing.
    prepared = false;
}

void PluginHost::process (juce::AudioBuffer<float>& buffer, int blockSize, const BlockHook& beforeBlock)
{
    // Clamped to 1..preparedBlockSize, and only the lower bound applies before prepare(). For
    // example, 1024 requested after preparing with 512 gives 512.
    blockSize = std::max (1, blockSize);
    if (preparedBlockSize > 0)
        blockSize = std::min (blockSize, preparedBlockSize);
    // The scratch block has at least as many channels as the plug-in's buses. A mono buffer
    // through a stereo layout therefore feeds the plug-in a silent second channel, whose output is
    // dropped.
    const int channels = std::max (buffer.getNumChannels(),
                                   std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()));
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    int index = 0;
    // Example: 1000 samples in blocks of 512 give blocks of 512 and 488, with the hook called as
    // (0, 0) and then (1, 512).
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize, ++index)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        // The hook runs before this block is filled and processed, so a parameter change it makes
        // applies to this block.
        if (beforeBlock)
            beforeBlock (index, start);

        // Resizing with avoidReallocating keeps the memory of the first, largest block. Clearing
        // then silences the channels beyond the buffer's own.
        block.setSize (channels, n, false, false, true);
        block.clear();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            block.copyFrom (c, 0, buffer, c, start, n);

        // No MIDI is sent; the buffer is emptied each time because processBlock may leave events
        // in it.
        midi.clear();
        instance->processBlock (block, midi);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, start, block, c, 0, n);
    }
}

void PluginHost::processAligned (juce::AudioBuffer<float>& buffer, int blockSize)
{
    // In place: a block's output frames all lie before its input's end.
    const int channels = buffer.getNumChannels();
    // Both callbacks always return true, so the stream runs to the end. Frames are read from the
    // buffer before any output frame at or past them is written back.
    processStream (channels, buffer.getNumSamples(), blockSize, true,
                   [&] (juce::AudioBuffer<float>& block, juce::int64 start, int count)
                   {
                       for (int c = 0; c < channels; ++c)
                           block.copyFrom (c, 0, buffer, c, (int) start, count);
                       return true;
                   },
                   [&] (const juce::AudioBuffer<float>& block, int offset, juce::int64 start, int count)
                   {
                       for (int c = 0; c < channels; ++c)
                           buffer.copyFrom (c, (int) start, block, c, offset, count);
                       return true;
                   });
}

bool PluginHost::processStream (int channels, juce::int64 length, int blockSize, bool aligned, const Fill& fill,
                                const Take& take)
{
    blockSize = std::max (1, blockSize);
    if (preparedBlockSize > 0)
        blockSize = std::min (blockSize, preparedBlockSize);
    // When not aligned the latency counts as 0: total equals length, skip is always 0, and take
    // receives each block whole at its own start.
    const int latency = aligned ? std::max (0, instance->getLatencySamples()) : 0;
    const int blockChannels = std::max (channels, std::max (instance->getTotalNumInputChannels(),
                                                            instance->getTotalNumOutputChannels()));
    juce::AudioBuffer<float> block (blockChannels, blockSize);
    juce::MidiBuffer midi;

    // The input, then the latency's silence; output frame i is the stream's
    // frame i + latency.
    const auto total = length + latency;
    // Worked example: length 1000, latency 100 and blocks of 512 give a total of 1100. Block 0
    // hands take 412 frames from offset 100 as output 0..411, and block 1 hands over 512 frames as
    // 412..923. Block 2 holds no input and stays silent; it gives 76 frames as 924..999, ending at
    // the input's length.
    for (juce::int64 start = 0; start < total; start += blockSize)
    {
        const int n = (int) std::min<juce::int64> (blockSize, total - start);
        block.setSize (blockChannels, n, false, false, true);
        block.clear();
        // input is the part of the block that still lies inside the input. It becomes 0 once start
        // passes length, so fill is skipped and the block stays silent.
        if (const int input = (int) juce::jlimit<juce::int64> (0, n, length - start); input > 0)
            if (! fill (block, start, input))
                return false;

        midi.clear();
        instance->processBlock (block, midi);

        // skip counts the block's leading frames that still belong to the latency; it is 0 once
        // start reaches the latency.
        const int skip = (int) juce::jlimit<juce::int64> (0, n, latency - start);
        // take is not called when the whole block is latency; with a latency of 600 and blocks of
        // 512, block 0 gives nothing.
        if (n > skip && ! take (block, skip, start + skip - latency, n - skip))
            return false;
    }
    return true;
}

juce::MemoryBlock PluginHost::saveState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void PluginHost::loadState (const juce::MemoryBlock& state)
{
    // A state load can trigger asynchronous updates, so 20 ms of dispatch lets them land before
    // the call returns.
    instance->setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages (20);
}

void PluginHost::pumpMessages (int milliseconds)
{
    // Without a MessageManager there is no queue to pump, so the call returns at once without
    // waiting.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr)
        return;

    // Asleep between messages, as an application's own loop is. JUCE's timed
    // loop (runDispatchLoopUntil) polls instead, sleeping a millisecond
    // between polls: a thousand wake-ups a second, some per cent of a core
    // for a host that only waits. A timer wakes the wait when time is up.
    struct Alarm : public juce::Timer
    {
        explicit Alarm (double endMs) : end (endMs) { arm(); }
        ~Alarm() override { stopTimer(); }
        // The interval is the time left, rounded up to whole milliseconds and at least 1; for
        // example, 2.3 ms left arms 3 ms.
        void arm() { startTimer (std::max (1, (int) std::ceil (end - juce::Time::getMillisecondCounterHiRes()))); }
        void timerCallback() override
        {
            // A timer can fire before the end time; re-arming covers the rest, so the waiting
            // dispatch always wakes once the time is up.
            if (juce::Time::getMillisecondCounterHiRes() < end)
                arm();
            else
                stopTimer();
        }
        double end;
    };

    // At least 1 ms, so pumpMessages(0) still dispatches. The alarm is armed before the loop, so
    // its timer is running when the first wait begins.
    const Alarm alarm (juce::Time::getMillisecondCounterHiRes() + std::max (1, milliseconds));
    // Each dispatch call waits for a message, and the alarm's timer is what ends the last wait.
    // The loop also ends once a stop message has been sent, so quitting is not delayed.
    while (juce::Time::getMillisecondCounterHiRes() < alarm.end && ! mm->hasStopMessageBeenSent())
        juce::dispatchNextMessageOnSystemQueue (false);
}
