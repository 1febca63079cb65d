// A VST3 host made of the C library and nothing else, for running the bundle
// where only a bare system is installed: it loads the module with dlopen and
// drives one instance through the plain VST3 interfaces. It is linked with its
// C++ and GCC runtimes inside, so it brings none of the libraries the module
// might lean on.
//
//   marvesta-bare-host MODULE OUTPUT [REFERENCE]
//
// Processes four seconds of a hot stereo test signal at 48 kHz in blocks of
// 512 with the default settings, then reads the component's state. Writes the
// output (interleaved 32-bit floats) to OUTPUT and the state to OUTPUT.state.
// Given REFERENCE (the OUTPUT of another run), the output must match it.
// Prints "bare-host: ok" when everything held.
#include "tests/host/Vst3ModuleEntryPoints.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int32 blockSize = 512;
constexpr int seconds = 4;
// The default CEILING, -1 dBTP, as a sample value.
const float ceilingGain = (float) std::pow (10.0, -1.0 / 20.0);

bool fail (const std::string& message)
{
    std::fprintf (stderr, "bare-host: %s\n", message.c_str());
    return false;
}

// The state the component writes, kept in memory.
class MemoryStream : public IBStream
{
public:
    std::vector<char> bytes;

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (std::memcmp (iid, FUnknown_iid, sizeof (TUID)) == 0 || std::memcmp (iid, IBStream_iid, sizeof (TUID)) == 0)
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // Lives on the stack for as long as the component can see it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto count = std::min<int64> (numBytes, (int64) bytes.size() - position);
        std::memcpy (buffer, bytes.data() + position, (size_t) count);
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = (int32) count;
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        bytes.resize (std::max (bytes.size(), (size_t) (position + numBytes)));
        std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? (int64) bytes.size() : 0;
        if (base + pos < 0)
            return kInvalidArgument;
        position = base + pos;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultOk;
    }

private:
    int64 position = 0;
};

// Sines in three bands and some noise, +5 dBFS at their peaks, faded in over
// half a second so that the limiter meets no step.
void makeInput (std::vector<float>& left, std::vector<float>& right)
{
    const double twoPi = 6.283185307179586;
    unsigned noise = 12345u;
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double t = (double) i / sampleRate;
        const double fade = std::min (1.0, t / 0.5);
        noise = noise * 1664525u + 1013904223u;
        const double n = 0.1 * ((double) (noise >> 8) / 8388608.0 - 1.0);
        left[i] = (float) (fade * (0.9 * std::sin (twoPi * 110.0 * t) + 0.5 * std::sin (twoPi * 440.0 * t + 0.3)
                                   + 0.25 * std::sin (twoPi * 2500.0 * t) + n));
        right[i] = (float) (fade * (0.9 * std::sin (twoPi * 110.0 * t + 1.0) + 0.5 * std::sin (twoPi * 660.0 * t)
                                    + 0.25 * std::sin (twoPi * 3100.0 * t) - n));
    }
}

template <typename Interface>
struct Released
{
    Interface* p = nullptr;
    ~Released() { if (p != nullptr) p->release(); }
};

// Runs the effect over the test signal; fills the interleaved output and the state.
bool runEffect (IPluginFactory& factory, std::vector<float>& output, std::vector<char>& state)
{
    PClassInfo effect {};
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo info {};
        if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            effect = info;
    }
    if (std::strcmp (effect.category, kVstAudioEffectClass) != 0)
        return fail ("the factory has no audio effect class");

    Released<Vst::IComponent> component;
    if (factory.createInstance (effect.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component.p)) != kResultOk
        || component.p == nullptr)
        return fail ("no component instance");
    if (component.p->initialize (nullptr) != kResultOk)
        return fail ("the component does not initialise");

    Released<Vst::IAudioProcessor> processor;
    if (component.p->queryInterface (Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor.p)) != kResultOk
        || processor.p == nullptr)
        return fail ("the component has no audio processor");

    Vst::ProcessSetup setup { Vst::kOffline, Vst::kSample32, blockSize, sampleRate };
    if (processor.p->setupProcessing (setup) != kResultOk)
        return fail ("setupProcessing failed");
    component.p->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component.p->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    if (component.p->setActive (true) != kResultOk)
        return fail ("setActive failed");
    processor.p->setProcessing (true);

    const size_t length = (size_t) (seconds * sampleRate);
    std::vector<float> left (length), right (length), outLeft (blockSize), outRight (blockSize);
    makeInput (left, right);
    output.assign (2 * length, 0.0f);
    bool processed = true;
    for (size_t start = 0; start < length && processed; start += blockSize)
    {
        const auto count = (int32) std::min<size_t> (blockSize, length - start);
        float* in[] = { left.data() + start, right.data() + start };
        float* out[] = { outLeft.data(), outRight.data() };
        Vst::AudioBusBuffers inputBus {}, outputBus {};
        inputBus.numChannels = outputBus.numChannels = 2;
        inputBus.channelBuffers32 = in;
        outputBus.channelBuffers32 = out;

        Vst::ProcessData data;
        data.processMode = Vst::kOffline;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = count;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        processed = processor.p->process (data) == kResultOk;
        for (int32 i = 0; i < count; ++i)
        {
            output[2 * (start + (size_t) i)] = outLeft[(size_t) i];
            output[2 * (start + (size_t) i) + 1] = outRight[(size_t) i];
        }
    }
    processor.p->setProcessing (false);
    component.p->setActive (false);
    if (! processed)
        return fail ("process failed");

    MemoryStream stream;
    if (component.p->getState (&stream) != kResultOk)
        return fail ("getState failed");
    state = stream.bytes;
    return component.p->terminate() == kResultOk || fail ("terminate failed");
}

bool checkOutput (const std::vector<float>& output)
{
    float peak = 0.0f;
    double energy = 0.0;
    for (auto v : output)
    {
        if (! std::isfinite (v))
            return fail ("the output is not finite");
        peak = std::max (peak, std::abs (v));
        energy += (double) v * v;
    }
    const double rms = std::sqrt (energy / (double) output.size());
    std::printf ("bare-host: output peak %.4f, rms %.4f\n", peak, rms);
    // The input peaks near 1.7: the limiter held it under CEILING and let the
    // music through.
    if (peak > ceilingGain * 1.0001f)
        return fail ("the output rises above the default CEILING");
    if (rms < 0.2)
        return fail ("the output is (nearly) silent");
    return true;
}

bool checkState (const std::vector<char>& state)
{
    const std::string text (state.begin(), state.end());
    std::printf ("bare-host: state %zu bytes\n", state.size());
    // JUCE's XML state block: "VC2!", the length, then the parameter tree.
    if (text.compare (0, 4, "VC2!") != 0)
        return fail ("the state does not start with the XML block's magic");
    for (const char* expected : { "<?xml", "<MARVESTA", "id=\"gain\"", "id=\"ceiling\"" })
        if (text.find (expected) == std::string::npos)
            return fail (std::string ("the state lacks ") + expected);
    return true;
}

bool matchesReference (const std::vector<float>& output, const char* path)
{
    std::ifstream file (path, std::ios::binary);
    const std::vector<char> raw ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    if (raw.size() != output.size() * sizeof (float))
        return fail (std::string ("the reference ") + path + " has another length");
    std::vector<float> reference (output.size());
    std::memcpy (reference.data(), raw.data(), raw.size());
    double largest = 0.0;
    for (size_t i = 0; i < output.size(); ++i)
        largest = std::max (largest, (double) std::abs (output[i] - reference[i]));
    std::printf ("bare-host: largest difference from the reference %.3g\n", largest);
    // The same module on the same processor: only another C library's
    // rounding could tell the two runs apart, far below -100 dB.
    return largest <= 1.0e-5 || fail ("the output differs from the reference");
}

bool writeFile (const std::string& path, const void* data, size_t size)
{
    std::ofstream file (path, std::ios::binary);
    file.write (static_cast<const char*> (data), (std::streamsize) size);
    return file.good() || fail ("cannot write " + path);
}

bool run (const char* modulePath, const char* outputPath, const char* referencePath)
{
    void* module = dlopen (modulePath, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return fail (std::string ("cannot load the module: ") + dlerror());

    const Vst3ModuleEntryPoints entryPoints (module);
    if (! entryPoints.isComplete())
        return fail ("the module lacks the VST3 entry points");
    if (! entryPoints.moduleEntry (module))
        return fail ("ModuleEntry failed");

    std::vector<float> output;
    std::vector<char> state;
    bool ran = false;
    {
        Released<IPluginFactory> factory { entryPoints.getPluginFactory() };
        ran = factory.p != nullptr ? runEffect (*factory.p, output, state) : fail ("no plug-in factory");
    }
    entryPoints.moduleExit();
    dlclose (module);
    if (! ran)
        return false;

    const std::string out (outputPath);
    bool ok = writeFile (out, output.data(), output.size() * sizeof (float));
    ok = writeFile (out + ".state", state.data(), state.size()) && ok;
    ok = checkOutput (output) && ok;
    ok = checkState (state) && ok;
    if (referencePath != nullptr)
        ok = matchesReference (output, referencePath) && ok;
    return ok;
}
}

int main (int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf (stderr, "usage: marvesta-bare-host MODULE OUTPUT [REFERENCE]\n");
        return 2;
    }
    if (! run (argv[1], argv[2], argc == 4 ? argv[3] : nullptr))
        return 1;
    std::printf ("bare-host: ok\n");
    return 0;
}
