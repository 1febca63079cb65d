/*
 * Switches a component's processing on in the constructor, processes one stereo block per
 * process() call, and switches it off again in the destructor.
 */
#include "tests/host/Vst3StereoProcessing.h"

using namespace Steinberg;

Vst3StereoProcessing::Vst3StereoProcessing (Vst::IComponent& componentToDrive, double sampleRate, int blockSize)
    : component (componentToDrive),
      left ((size_t) blockSize), right ((size_t) blockSize), outLeft ((size_t) blockSize), outRight ((size_t) blockSize),
      in { left.data(), right.data() },
      out { outLeft.data(), outRight.data() }
{
    // Without an audio processor the object stays not running and the destructor does nothing.
    if (component.queryInterface (Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor)) != kResultOk
        || processor == nullptr)
        return;

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
    running = processor->setupProcessing (setup) == kResultOk;
    component.activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component.activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    // Running only when both setupProcessing and setActive succeeded; the result of setProcessing
    // is not checked.
    running = component.setActive (true) == kResultOk && running;
    processor->setProcessing (true);

    inputBus.numChannels = outputBus.numChannels = 2;
    inputBus.channelBuffers32 = in;
    outputBus.channelBuffers32 = out;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = blockSize;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
}

Vst3StereoProcessing::~Vst3StereoProcessing()
{
    if (processor == nullptr)
        return;
    processor->setProcessing (false);
    component.setActive (false);
    processor->release();
}

bool Vst3StereoProcessing::process (Vst::ProcessContext* context)
{
    data.processContext = context;
    // The block is passed to the component only while it is running.
    return running && processor->process (data) == kResultOk;
}
