#pragma once

#include <string>
#include <vector>

// Every thread that this process starts, watched from its start to its end:
// the host exports its own pthread_create, and the module's code and the C++
// library bind to it ahead of the C library's. The host itself starts none,
// so each one is the module's doing.
//
// Each thread's last steps are held back a little after its own function has
// returned, as a busy machine holds back a thread that it has just woken. A
// module that waits only for a thread's own "stopped" mark, and not for the
// thread's real end, then leaves that thread behind where the task listing
// right after ModuleExit sees it, on any machine and every time.
class ThreadWatch
{
public:
    // How long each thread's last steps are held back.
    static constexpr int heldBackMilliseconds = 20;

    // The module whose code starts the threads that JUCE starts; threads that
    // the C++ library starts (std::thread) count apart.
    static void setModule (const void* anyAddressInModule);

    // From here on, every thread start counts as a late one.
    static void moduleExited();

    // Threads that the C++ library started that have not ended yet.
    static int runningLibraryThreads();

    // Thread starts since moduleExited.
    static int startsAfterExit();

    // The name of each task of this process that may still run code of it,
    // as /proc lists them.
    static std::vector<std::string> taskNames();
};
