#include "engine/MarvestaProcessor.h"

#include <cmath>

#include "dsp/FiniteSamples.h"
#include "engine/GainReductionReadout.h"
#include "engine/MarvestaParameters.h"
#include "engine/MatchLevel.h"
#include "engine/PluginStateBlock.h"

namespace
{
    constexpr float switchThreshold = 0.5f;

    int rampSteps (double sampleRate, double seconds)
    {
        if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
            return 0;
        return (int) std::floor (seconds * sampleRate);
    }

    // Resizes only when the size changes: a new size reallocates and clears,
    // the same size keeps the buffer and its contents.
    void sizeBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples)
    {
        if (buffer.getNumChannels() != channels || buffer.getNumSamples() != samples)
        {
            buffer.setSize (channels, samples, false, false, false);
            buffer.clear();
        }
    }
}

MarvestaProcessor::MarvestaProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "MARVESTA", marvesta::buildParameterLayout()),
      presetManager (parameters)
{
}

MarvestaProcessor::~MarvestaProcessor()
{
    handOffPoll.stopTimer();
    cancelPendingUpdate();
}

void MarvestaProcessor::HandOffPoll::timerCallback()
{
    if (owner.learnAnalysisPending.load())
        owner.handleAsyncUpdate();
    else if (owner.learner.getState() != LearnStatus::capturing)
        stopTimer();   // the audio thread raises the flag only while capturing
}

const juce::String MarvestaProcessor::getName() const { return "MARVESTA"; }

void MarvestaProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    limiter.prepare (sampleRate);
    inputMeter.prepare (sampleRate);
    outputMeter.prepare (sampleRate);

    matchGain.reset (rampSteps (sampleRate, 0.05));
    matchGain.setCurrentAndTargetValue (matchGain.getTargetValue());

    updateLimiterParameters();

    // MATCH starts from what GAIN alone would need: a louder output is
    // lowered at once, a quieter one is never raised.
    matchGain.setCurrentAndTargetValue (MatchLevel::gainForDifference (-lastGain));

    limiter.reset();

    const int blockSamples = std::max (1, maximumExpectedSamplesPerBlock);
    sizeBuffer (scratchBuffer, 2, blockSamples);
    sizeBuffer (monoBuffer, 2, blockSamples);

    // The dry ring matches the limiter's delay lines: one sample longer than the latency.
    sizeBuffer (dryDelayBuffer, 2, limiter.getLatencySamples() + 1);
    dryDelayBuffer.clear();
    dryWritePos = 0;

    sizeBuffer (dryBuffer, 2, blockSamples);

    bypassMix.reset (rampSteps (sampleRate, 0.01));
    bypassMix.setCurrentAndTargetValue (isOn (values.bypass) ? 0.0f : 1.0f);

    // JUCE tells the host only when the value differs from the one it has.
    setLatencySamples (limiter.getLatencySamples());
}

void MarvestaProcessor::releaseResources() {}

void MarvestaProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    processStereo (buffer, &MarvestaProcessor::processStereoBlock);
}

void MarvestaProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    processStereo (buffer, &MarvestaProcessor::processStereoBlockBypassed);
}

void MarvestaProcessor::processStereo (juce::AudioBuffer<float>& buffer, BlockCallback callback)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (n <= 0 || channels <= 0)
        return;

    // The input rule (FiniteSamples.h), once, on the host's buffer: the dry
    // delay of BYPASS, which no class of its own guards, then plays silence
    // for what is not playable, and the capture, the meters and the limiter,
    // which apply the rule themselves, find nothing left to replace.
    for (int c = 0; c < std::min (channels, 2); ++c)
        finitesamples::silenceUnplayable (buffer.getWritePointer (c), n);

    // Before the first prepare there is no ring and no scratch space: the
    // audio passes through, otherwise untouched.
    if (dryDelayBuffer.getNumSamples() == 0 || dryBuffer.getNumSamples() == 0)
        return;

    if (channels >= 2)
    {
        (this->*callback) (buffer.getWritePointer (0), buffer.getWritePointer (1), n);
        return;
    }

    float* mono = buffer.getWritePointer (0);
    const int k = std::max (1, monoBuffer.getNumSamples());
    float* left = monoBuffer.getWritePointer (0);
    float* right = monoBuffer.getWritePointer (1);
    for (int p = 0; p < n; p += k)
    {
        const int m = std::min (n - p, k);
        std::copy (mono + p, mono + p + m, left);
        std::copy (mono + p, mono + p + m, right);
        (this->*callback) (left, right, m);
        std::copy (left, left + m, mono + p);
    }
}

void MarvestaProcessor::processStereoBlock (float* left, float* right, int numSamples)
{
    updateLimiterParameters();

    const bool deltaOn = isOn (values.delta);
    const bool matchOn = isOn (values.matchLevel);

    // Transport: a block without a position counts as stopped.
    bool isPlaying = false, hasPosition = false;
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            hasPosition = true;
            isPlaying = position->getIsPlaying();
        }
    }

    if (isPlaying && ! wasPlaying)
    {
        inputMeter.requestReset();
        outputMeter.requestReset();
    }
    wasPlaying = isPlaying;

    // LEARN hears the input exactly as the host delivered it. A stop after
    // playing ends the capture; the message thread takes it from there. A
    // host that renders offline has no deadline: the capture may wait for
    // its memory there rather than leave a block out.
    if (learner.getState() == LearnStatus::capturing)
    {
        learner.pushCaptureSamples (left, right, numSamples, isNonRealtime());

        if (hasPosition)
        {
            if (isPlaying)
            {
                learnSawPlaying.exchange (true);
            }
            else if (learnSawPlaying.exchange (false))
            {
                learnAnalysisPending.exchange (true);
            }
        }
    }

    {
        const float* channels[] = { left, right };
        inputMeter.process (channels, numSamples);
    }

    bypassMix.setTargetValue (isOn (values.bypass) ? 0.0f : 1.0f);

    const int chunk = std::max (1, std::min (dryBuffer.getNumSamples(), scratchBuffer.getNumSamples()));
    float* dryL = dryBuffer.getWritePointer (0);
    float* dryR = dryBuffer.getWritePointer (1);
    float* deltaL = scratchBuffer.getWritePointer (0);
    float* deltaR = scratchBuffer.getWritePointer (1);
    double minGain = 1.0;

    for (int p = 0; p < numSamples; p += chunk)
    {
        const int m = std::min (numSamples - p, chunk);
        float* lp = left + p;
        float* rp = right + p;
        const float* limited[] = { lp, rp };

        processDryDelay (lp, rp, dryL, dryR, m);

        if (deltaOn)
        {
            limiter.process (lp, rp, m, deltaL, deltaR, nullptr);
            outputMeter.process (limited, m);
            std::copy (deltaL, deltaL + m, lp);
            std::copy (deltaR, deltaR + m, rp);
            matchGain.skip (m);
        }
        else
        {
            limiter.process (lp, rp, m, nullptr, nullptr, nullptr);
            outputMeter.process (limited, m);
            matchGain.setTargetValue (MatchLevel::targetGain (inputMeter.readouts(), outputMeter.readouts(), lastGain));

            if (matchOn)
            {
                for (int i = 0; i < m; ++i)
                {
                    const float g = matchGain.getNextValue();
                    lp[i] *= g;
                    rp[i] *= g;
                }
            }
            else
            {
                matchGain.skip (m);
            }
        }

        minGain = std::min (limiter.getBlockMinGain(), minGain);

        if (bypassMix.isSmoothing())
        {
            for (int i = 0; i < m; ++i)
            {
                const float u = bypassMix.getNextValue();
                lp[i] = (1.0f - u) * dryL[i] + u * lp[i];
                rp[i] = (1.0f - u) * dryR[i] + u * rp[i];
            }
        }
        else if (bypassMix.getCurrentValue() < 0.5f)
        {
            std::copy (dryL, dryL + m, lp);
            std::copy (dryR, dryR + m, rp);
        }
    }

    updateGrDisplay (minGain, numSamples);
}

void MarvestaProcessor::processStereoBlockBypassed (float* left, float* right, int numSamples)
{
    updateLimiterParameters();

    const int chunk = std::max (1, std::min (scratchBuffer.getNumSamples(), dryBuffer.getNumSamples()));
    float* copyL = scratchBuffer.getWritePointer (0);
    float* copyR = scratchBuffer.getWritePointer (1);

    for (int p = 0; p < numSamples; p += chunk)
    {
        const int m = std::min (numSamples - p, chunk);
        float* lp = left + p;
        float* rp = right + p;

        // The limiter keeps running on a copy, so that switching back finds
        // it in step with the music.
        std::copy (lp, lp + m, copyL);
        std::copy (rp, rp + m, copyR);
        limiter.process (copyL, copyR, m, nullptr, nullptr, nullptr);

        processDryDelay (lp, rp, lp, rp, m);
    }

    bypassMix.setCurrentAndTargetValue (0.0f);
}

void MarvestaProcessor::updateLimiterParameters()
{
    const float gain = valueOf (values.gain);
    const float ceiling = valueOf (values.ceiling);
    const float weight = valueOf (values.weight);
    const float release = valueOf (values.release);

    limiter.setParameters (gain, ceiling, weight, release);

    // Exact comparison on purpose: any change, and a NaN on either side,
    // counts as a change. Loudness measured with other settings is not the
    // loudness of what plays now, so both meters start again.
    if (! (gain == lastGain && ceiling == lastCeiling && weight == lastWeight && release == lastRelease))
    {
        inputMeter.requestReset();
        outputMeter.requestReset();
        lastGain = gain;
        lastCeiling = ceiling;
        lastWeight = weight;
        lastRelease = release;
    }
}

void MarvestaProcessor::processDryDelay (const float* inL, const float* inR, float* outL, float* outR, int numSamples)
{
    // Each sample goes into the ring at w and the sample one place on, the
    // oldest, comes out. The block is taken in runs that end where either
    // place reaches the ring's end, so a run needs no wrap. A sample is read
    // before its output is written, so the output may be the input.
    const int size = dryDelayBuffer.getNumSamples();
    float* ringL = dryDelayBuffer.getWritePointer (0);
    float* ringR = dryDelayBuffer.getWritePointer (1);
    int w = dryWritePos;
    int r = w + 1 == size ? 0 : w + 1;

    for (int i = 0; i < numSamples;)
    {
        const int run = std::min (numSamples - i, size - std::max (w, r));
        for (int k = 0; k < run; ++k)
        {
            ringL[w + k] = inL[i + k];
            ringR[w + k] = inR[i + k];
            outL[i + k] = ringL[r + k];
            outR[i + k] = ringR[r + k];
        }
        i += run;
        w += run;
        r += run;
        if (w == size)
            w = 0;
        if (r == size)
            r = 0;
    }

    dryWritePos = w;
}

void MarvestaProcessor::updateGrDisplay (double minGain, int numSamples)
{
    const float previous = grDisplayDb.load (std::memory_order_relaxed);
    grDisplayDb.store (GainReductionReadout::next (previous, minGain, numSamples, getSampleRate()),
                       std::memory_order_relaxed);
}

bool MarvestaProcessor::isOn (const std::atomic<float>& value) noexcept
{
    return valueOf (value) > switchThreshold;
}

namespace
{
    const std::atomic<float>& valueIn (const juce::AudioProcessorValueTreeState& tree, const char* parameterId)
    {
        const auto* value = tree.getRawParameterValue (parameterId);
        jassert (value != nullptr);
        return *value;
    }
}

MarvestaProcessor::AudioValues::AudioValues (const juce::AudioProcessorValueTreeState& tree)
    : gain (valueIn (tree, marvesta::ids::gain)),
      ceiling (valueIn (tree, marvesta::ids::ceiling)),
      weight (valueIn (tree, marvesta::ids::weight)),
      release (valueIn (tree, marvesta::ids::release)),
      delta (valueIn (tree, marvesta::ids::delta)),
      matchLevel (valueIn (tree, marvesta::ids::matchLevel)),
      bypass (valueIn (tree, marvesta::ids::bypass))
{
}

float MarvestaProcessor::rawValue (const char* parameterId) const
{
    const auto* value = parameters.getRawParameterValue (parameterId);
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

double MarvestaProcessor::getTailLengthSeconds() const { return 0.0; }
bool MarvestaProcessor::acceptsMidi() const { return false; }
bool MarvestaProcessor::producesMidi() const { return false; }

juce::AudioProcessorParameter* MarvestaProcessor::getBypassParameter() const
{
    return parameters.getParameter (marvesta::ids::bypass);
}

juce::AudioProcessorEditor* MarvestaProcessor::createEditor() { return nullptr; }
bool MarvestaProcessor::hasEditor() const { return false; }

int MarvestaProcessor::getNumPrograms() { return 1; }
int MarvestaProcessor::getCurrentProgram() { return 0; }
void MarvestaProcessor::setCurrentProgram (int) {}
// JUCE's VST3 wrapper lists the one program in a program list, and VST3 hosts
// and validators expect every listed program to have a name.
const juce::String MarvestaProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }
void MarvestaProcessor::changeProgramName (int, const juce::String&) {}

void MarvestaProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void MarvestaProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A block that fails any check leaves every setting as it was.
    auto tree = PluginStateBlock::read (data, sizeInBytes, parameters);
    if (tree.isValid())
        parameters.replaceState (tree);
}

bool MarvestaProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& in = layouts.getMainInputChannelSet();
    const auto& out = layouts.getMainOutputChannelSet();
    if (in != out)
        return false;
    return in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();
}

void MarvestaProcessor::finishLearn()
{
    using namespace marvesta;
    const float mode = rawValue (ids::mode);
    LearnSettings settings;
    settings.master = (int) mode == masterMode;
    settings.ceiling = rawValue (ids::ceiling);
    settings.weight = rawValue (ids::weight);
    settings.release = rawValue (ids::release);
    settings.targetLufs = rawValue (ids::targetLufs);
    settings.targetGr = rawValue (ids::targetGr);

    learner.finishCapture (settings, [this] { onLearnFinished(); });
}

void MarvestaProcessor::toggleLearn()
{
    if (learner.getState() == LearnStatus::capturing)
    {
        finishLearn();
        return;
    }

    learnSawPlaying.exchange (false);
    learnAnalysisPending.exchange (false);
    const double rate = getSampleRate();
    learner.startCapture (rate > 0.0 ? rate : 44100.0);
    if (learner.getState() == LearnStatus::capturing)
        handOffPoll.startTimer (20);
}

void MarvestaProcessor::onLearnFinished()
{
    learnResultReady.exchange (true);
    triggerAsyncUpdate();
}

void MarvestaProcessor::handleAsyncUpdate()
{
    if (learnAnalysisPending.exchange (false))
        finishLearn();

    if (! learnResultReady.exchange (false))
        return;

    const auto result = learner.readLearnResult();
    if (result.status == LearnStatus::noSignal || result.status == LearnStatus::outOfRange)
        return;

    auto* gain = parameters.getParameter (marvesta::ids::gain);
    if (gain == nullptr)
        return;

    // Written like a user's change, so the host records it.
    gain->beginChangeGesture();
    gain->setValueNotifyingHost (gain->convertTo0to1 (result.gainDb));
    gain->endChangeGesture();
}
