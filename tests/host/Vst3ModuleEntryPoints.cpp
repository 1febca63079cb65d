/*
 * Looks up the module's three VST3 entry functions by name with dlsym, leaving each null where the
 * module lacks it.
 */
#include "tests/host/Vst3ModuleEntryPoints.h"

#include <dlfcn.h>

Vst3ModuleEntryPoints::Vst3ModuleEntryPoints (void* module)
    : moduleEntry (reinterpret_cast<EntryFunction> (dlsym (module, "ModuleEntry"))),
      moduleExit (reinterpret_cast<ExitFunction> (dlsym (module, "ModuleExit"))),
      getPluginFactory (reinterpret_cast<FactoryFunction> (dlsym (module, "GetPluginFactory")))
{
}
