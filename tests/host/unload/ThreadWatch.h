#pragma once

#include <string>
#include <vector>

// Every thread that this process starts, watched from its start to its end:
// the host exports its own pthread_create, which the module binds to ahead of
// the C library's. The host itself starts none, so each one is the module's
// doing.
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

    // A new life of the module begins: no mark, no exit, no late start.
    static void moduleLoading();

    // Threads started from here on count as started after the mark.
    static void mark();

    // Threads started after the mark whose own function has not returned.
    static int runningSinceMark();

    // From here on, every thread start counts as a late one.
    static void moduleExited();

    // Thread starts since moduleExited.
    static int startsAfterExit();

    // The name of each task of this process that may still run code of it,
    // as /proc lists them.
    static std::vector<std::string> taskNames();
};
