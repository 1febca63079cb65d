/*
 * Wraps one platform counting semaphore behind an opaque Handle, so the header includes no system
 * headers. If the semaphore cannot be made, the constructor frees the Handle and throws, so a
 * constructed object always holds a live semaphore. post releases one count. waitFor turns a
 * microsecond limit into the platform's timeout form and reports whether it took a count.
 */
#include "platform/WakeSemaphore.h"

#include <algorithm>
#include <stdexcept>

#if defined(_WIN32)
 #include <windows.h>
 #include <climits>
#else
 #include <cerrno>
 #include <ctime>
 #include <semaphore.h>
#endif

namespace marvesta::platform
{
   #if defined(_WIN32)
    struct WakeSemaphore::Handle
    {
        HANDLE semaphore;
    };

    // The count starts at 0, so a wait blocks until the first post; LONG_MAX as the maximum keeps
    // posts from running into the limit in practice.
    WakeSemaphore::WakeSemaphore() : handle (new Handle { CreateSemaphoreW (nullptr, 0, LONG_MAX, nullptr) })
    {
        if (handle->semaphore == nullptr)
        {
            delete handle;
            throw std::runtime_error ("no semaphore");
        }
    }

    WakeSemaphore::~WakeSemaphore()
    {
        CloseHandle (handle->semaphore);
        delete handle;
    }

    void WakeSemaphore::post() noexcept
    {
        ReleaseSemaphore (handle->semaphore, 1, nullptr);
    }

    bool WakeSemaphore::waitFor (std::chrono::microseconds limit) noexcept
    {
        // Microseconds are rounded up to whole milliseconds with a floor of 1, so 1500 µs waits 2
        // ms and 0 µs waits 1 ms.
        const auto ms = (DWORD) std::max<long long> (1, (limit.count() + 999) / 1000);
        // A timeout and a failure both return false.
        return WaitForSingleObject (handle->semaphore, ms) == WAIT_OBJECT_0;
    }
   #else
    struct WakeSemaphore::Handle
    {
        sem_t semaphore;
    };

    WakeSemaphore::WakeSemaphore() : handle (new Handle)
    {
        // A pshared argument of 0 shares the semaphore between this process's threads only.
        if (sem_init (&handle->semaphore, 0, 0) != 0)
        {
            delete handle;
            throw std::runtime_error ("no semaphore");
        }
    }

    WakeSemaphore::~WakeSemaphore()
    {
        sem_destroy (&handle->semaphore);
        delete handle;
    }

    void WakeSemaphore::post() noexcept
    {
        sem_post (&handle->semaphore); // at the count's limit the wake-up is there already
    }

    bool WakeSemaphore::waitFor (std::chrono::microseconds limit) noexcept
    {
        // The limit counts on the monotonic clock where the C library can
        // (a step of the wall clock then neither stretches nor cuts the
        // wait); sem_timedwait takes a time of the real-time clock.
       #if defined(__GLIBC__)
        const clockid_t clock = CLOCK_MONOTONIC;
       #else
        const clockid_t clock = CLOCK_REALTIME;
       #endif
        timespec until {};
        clock_gettime (clock, &until);
        // Overflowing nanoseconds are carried into seconds: 900,000,000 ns plus a 200,000 µs limit
        // gives one more second and 100,000,000 ns.
        const long long ns = until.tv_nsec + (long long) limit.count() * 1000;
        until.tv_sec += (time_t) (ns / 1000000000);
        until.tv_nsec = (long) (ns % 1000000000);
        for (;;)
        {
           #if defined(__GLIBC__)
            if (sem_clockwait (&handle->semaphore, clock, &until) == 0)
           #else
            if (sem_timedwait (&handle->semaphore, &until) == 0)
           #endif
                return true;
            // After an interrupt the wait resumes against the same absolute deadline, so signals
            // never lengthen it.
            if (errno != EINTR)
                return false;
        }
    }
   #endif
}
