// The C++ runtime that the Linux module carries (linked in statically, see
// cmake/MarvestaSelfContained.cmake) takes a pool from the heap as the module
// loads: the reserve it throws exceptions from when memory has run out
// (72,704 bytes with GCC 12). The runtime never gives it back by itself, so
// every load and unload of the module, as each rescan of a host does, would
// leave that much behind in the host for good.
//
// The runtime's own release gives it back as the module goes: at dlclose,
// whether or not the host called ModuleExit first, or at the host's exit. It
// must come after everything of the module that may still throw, so after its
// last static object has been destroyed. Exit functions and static objects go
// in the reverse order of their registration, and this one is registered
// before anything else of the module runs, so it goes last. A module that is
// entered and left again without an unload keeps its pool.

#include <cstdlib>

namespace __gnu_cxx
{
    // libstdc++'s release of the memory it keeps for the life of the process.
    void __freeres() noexcept;
}

namespace
{
    void releaseRuntime()
    {
        __gnu_cxx::__freeres();
    }

    // In a shared object, atexit registers with that object: the function runs
    // when the object is unloaded.
    __attribute__ ((constructor (101))) void releaseRuntimeAtUnload()
    {
        std::atexit (releaseRuntime);
    }
}
