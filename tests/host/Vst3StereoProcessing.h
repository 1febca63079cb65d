#pragma once

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <vector>

// A bare VST3 component's processing driven the way a host's audio thread
// drives it: set up for stereo blocks of 32-bit samples at a rate, its buses
// and its processing switched on for the life of this object, and one block
// processed per call, in place of the host's audio. For the hosts that talk
// to the bundle's module without JUCE.
class Vst3StereoProcessing
{
public:
    Vst3StereoProcessing (Steinberg::Vst::IComponent& component, double sampleRate, int blockSize);
    ~Vst3StereoProcessing();

    Vst3StereoProcessing (const Vst3StereoProcessing&) = delete;
    Vst3StereoProcessing& operator= (const Vst3StereoProcessing&) = delete;

    // Whether the component took the setup and switched on.
    bool isRunning() const noexcept { return running; }

    // The two channels of the next block, to be filled before each process().
    std::vector<float>& inputLeft() noexcept { return left; }
    std::vector<float>& inputRight() noexcept { return right; }

    // Processes the input block; with a context, the host's transport as it
    // states it. True when the component took the block.
    bool process (Steinberg::Vst::ProcessContext* context = nullptr);

    // The left channel of the last block's output.
    const std::vector<float>& outputLeft() const noexcept { return outLeft; }

private:
    Steinberg::Vst::IComponent& component;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    bool running = false;
    std::vector<float> left, right, outLeft, outRight;
    float* in[2] {};
    float* out[2] {};
    Steinberg::Vst::AudioBusBuffers inputBus {}, outputBus {};
    Steinberg::Vst::ProcessData data;
};
