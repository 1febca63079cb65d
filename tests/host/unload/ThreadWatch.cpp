#include "tests/host/unload/ThreadWatch.h"

#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{
std::atomic<bool> marked { false };
std::atomic<bool> exited { false };
std::atomic<int> runningAfterMark { 0 };
std::atomic<int> lateStarts { 0 };

struct Start
{
    void* (*function) (void*);
    void* argument;
    bool afterMark;
};

void* runHeldBack (void* startPointer)
{
    const Start start = *static_cast<Start*> (startPointer);
    delete static_cast<Start*> (startPointer);
    void* const result = start.function (start.argument);
    if (start.afterMark)
        --runningAfterMark;
    std::this_thread::sleep_for (std::chrono::milliseconds (ThreadWatch::heldBackMilliseconds));
    return result;
}
}

using CreateFunction = int (*) (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);

// Visible to the module's binding (the host's own code is built with hidden
// visibility).
extern "C" __attribute__ ((visibility ("default"))) int pthread_create (pthread_t* thread, const pthread_attr_t* attributes,
                                                                      void* (*function) (void*), void* argument)
{
    static const auto create = reinterpret_cast<CreateFunction> (dlsym (RTLD_NEXT, "pthread_create"));
    if (exited.load())
        ++lateStarts;
    auto* start = new Start { function, argument, marked.load() };
    if (start->afterMark)
        ++runningAfterMark;
    const int result = create (thread, attributes, runHeldBack, start);
    if (result != 0)
    {
        if (start->afterMark)
            --runningAfterMark;
        delete start;
    }
    return result;
}

void ThreadWatch::moduleLoading()
{
    marked = false;
    exited = false;
    lateStarts = 0;
}

void ThreadWatch::mark() { marked = true; }

int ThreadWatch::runningSinceMark() { return runningAfterMark.load(); }

void ThreadWatch::moduleExited() { exited = true; }

int ThreadWatch::startsAfterExit() { return lateStarts.load(); }

std::vector<std::string> ThreadWatch::taskNames()
{
    std::vector<std::string> names;
    if (DIR* tasks = opendir ("/proc/self/task"))
    {
        while (const dirent* entry = readdir (tasks))
        {
            if (entry->d_name[0] == '.')
                continue;
            // "tid (name) state ..." with the task's memory size as the 23rd
            // field: 0 once the task has let go of the process's memory,
            // which a thread does on its way out; such a task runs no code of
            // the process any more, and the kernel removes it a moment later.
            // A task whose record is gone has ended too.
            std::ifstream stat (std::string ("/proc/self/task/") + entry->d_name + "/stat");
            std::string record;
            std::getline (stat, record);
            const auto nameEnd = record.rfind (')');
            const auto nameStart = record.find ('(');
            if (nameEnd == std::string::npos || nameStart == std::string::npos)
                continue;
            std::istringstream fields (record.substr (nameEnd + 1));
            std::string field;
            for (int i = 3; i <= 23 && fields >> field; ++i)
            {
            }
            if (field != "0")
                names.push_back (record.substr (nameStart + 1, nameEnd - nameStart - 1));
        }
        closedir (tasks);
    }
    return names;
}
