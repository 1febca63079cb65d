#pragma once

#include <pluginterfaces/base/ipluginbase.h>

// The three functions a VST3 module on Linux exports, looked up in a module
// that dlopen opened, each null where the module lacks it. Calls none of
// them: when the module is entered, exited and closed is each host's to
// choose.
class Vst3ModuleEntryPoints
{
public:
    using EntryFunction = bool (*) (void*);
    using ExitFunction = bool (*)();
    using FactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*)();

    explicit Vst3ModuleEntryPoints (void* module);

    // Whether the module has all three.
    bool isComplete() const noexcept { return moduleEntry != nullptr && moduleExit != nullptr && getPluginFactory != nullptr; }

    const EntryFunction moduleEntry;
    const ExitFunction moduleExit;
    const FactoryFunction getPluginFactory;
};
