#pragma once

#include <chrono>

namespace marvesta::platform
{
    // A counting semaphore for waking a helper thread from one that must not
    // wait: post never blocks, takes no lock and allocates nothing (Windows: a
    // semaphore object; elsewhere a POSIX unnamed semaphore).
    class WakeSemaphore
    {
    public:
        // Throws std::runtime_error when the system has no semaphore to give.
        WakeSemaphore();
        ~WakeSemaphore();

        WakeSemaphore (const WakeSemaphore&) = delete;
        WakeSemaphore& operator= (const WakeSemaphore&) = delete;

        // Adds one to the count, waking a waiter if there is one.
        void post() noexcept;

        // Waits until the count is above 0 and takes one, for at most the
        // limit; true when one was taken.
        bool waitFor (std::chrono::microseconds limit) noexcept;

    private:
        struct Handle;
        Handle* handle;
    };
}
