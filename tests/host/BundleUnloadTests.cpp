// The bundle's module as a host's rescan sees it: loaded, used and unloaded
// again, twice in one process, through the bare VST3 interfaces and dlopen.
// A module that cannot leave memory (a symbol bound to GNU-unique storage, a
// thread still running in it) stays mapped after dlclose, and every rescan
// then leaves one more copy behind. No JUCE in this process: nothing of the
// module may lean on the host for its own code.
#include "tests/host/Vst3ModuleEntryPoints.h"
#include "tests/host/Vst3StereoProcessing.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

using namespace Steinberg;

namespace
{
// Whether any mapping of this process comes from the file at path.
bool isMapped (const std::string& path)
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
        if (line.size() >= path.size() && line.compare (line.size() - path.size(), path.size(), path) == 0)
            return true;
    return false;
}

template <typename Interface>
struct Released
{
    Interface* p = nullptr;
    ~Released() { if (p != nullptr) p->release(); }
};

// Creates the audio component, prepares it at 48 kHz and processes one
// stereo block of a sine; returns the block's output peak.
float processOneBlock (IPluginFactory& factory)
{
    PClassInfo effect {};
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo info {};
        if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            effect = info;
    }
    EXPECT_STREQ (effect.category, kVstAudioEffectClass);
    if (std::strcmp (effect.category, kVstAudioEffectClass) != 0)
        return 0.0f;

    Released<Vst::IComponent> component;
    EXPECT_EQ (factory.createInstance (effect.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component.p)), kResultOk);
    if (component.p == nullptr)
        return 0.0f;
    EXPECT_EQ (component.p->initialize (nullptr), kResultOk);

    float peak = 0.0f;
    {
        Vst3StereoProcessing processing (*component.p, 48000.0, 4800);
        EXPECT_TRUE (processing.isRunning());
        for (size_t i = 0; i < processing.inputLeft().size(); ++i)
            processing.inputLeft()[i] = processing.inputRight()[i]
                = 0.25f * (float) std::sin (2.0 * 3.141592653589793 * 1000.0 * (double) i / 48000.0);
        EXPECT_TRUE (processing.process());
        for (auto v : processing.outputLeft())
            peak = std::max (peak, std::abs (v));
    }
    EXPECT_EQ (component.p->terminate(), kResultOk);
    return peak;
}
}

TEST (BundleModule, IsGoneFromMemoryAfterEachUnload)
{
    char* resolved = realpath (MARVESTA_MODULE_PATH, nullptr);
    ASSERT_NE (resolved, nullptr) << MARVESTA_MODULE_PATH;
    const std::string path (resolved);
    std::free (resolved);
    ASSERT_FALSE (isMapped (path));

    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        void* module = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (module, nullptr) << dlerror();
        ASSERT_TRUE (isMapped (path));

        const Vst3ModuleEntryPoints entryPoints (module);
        ASSERT_TRUE (entryPoints.isComplete());

        ASSERT_TRUE (entryPoints.moduleEntry (module));
        {
            Released<IPluginFactory> factory { entryPoints.getPluginFactory() };
            ASSERT_NE (factory.p, nullptr);
            // The sine comes out: the module really ran its processing.
            EXPECT_GT (processOneBlock (*factory.p), 0.1f);
        }
        EXPECT_TRUE (entryPoints.moduleExit());

        EXPECT_EQ (dlclose (module), 0) << dlerror();
        EXPECT_FALSE (isMapped (path)) << "the module stays in memory after dlclose";
    }
}
