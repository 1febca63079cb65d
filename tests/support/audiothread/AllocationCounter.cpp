/*
 * Counts heap allocations and blocking calls by routing the C allocation and lock functions
 * through __wrap_ hooks and by replacing the global new and delete operators. Each hook bumps a
 * thread-local counter only while that thread's watch flag is set. ScopedAudioThreadWatch zeroes
 * the counters, notes the thread's page-fault total and sets the flag; counts reads them, with
 * faults given as the rise since the start.
 */
#include "tests/support/audiothread/AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <pthread.h>
#include <semaphore.h>

#if defined(__linux__)
 #include <sys/resource.h>
#endif

namespace
{
    // These are thread-local, so a watch sees only its own thread; nested watches on one thread
    // reset the counts at the inner start and stop counting at the inner end.
    thread_local bool watching = false;
    thread_local int allocationCount = 0;
    thread_local int lockCount = 0;

    inline void noteAllocation() noexcept
    {
        if (watching)
            ++allocationCount;
    }

    inline void noteLock() noexcept
    {
        if (watching)
            ++lockCount;
    }

    long threadPageFaults() noexcept
    {
       #if defined(__linux__)
        rusage usage {};
        if (getrusage (RUSAGE_THREAD, &usage) == 0)
            return usage.ru_minflt + usage.ru_majflt;
       #endif
        return 0;
    }
}

extern "C"
{
    void* __real_malloc (std::size_t);
    void* __real_calloc (std::size_t, std::size_t);
    void* __real_realloc (void*, std::size_t);
    int __real_posix_memalign (void**, std::size_t, std::size_t);
    void* __real_aligned_alloc (std::size_t, std::size_t);
    int __real_pthread_mutex_lock (pthread_mutex_t*);
    int __real_pthread_cond_wait (pthread_cond_t*, pthread_mutex_t*);
    int __real_pthread_cond_timedwait (pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
    int __real_sem_wait (sem_t*);

    // Each hook counts first and then forwards, so a call is counted even when it fails.
    void* __wrap_malloc (std::size_t n) { noteAllocation(); return __real_malloc (n); }
    void* __wrap_calloc (std::size_t n, std::size_t s) { noteAllocation(); return __real_calloc (n, s); }
    void* __wrap_realloc (void* p, std::size_t n) { noteAllocation(); return __real_realloc (p, n); }
    int __wrap_posix_memalign (void** p, std::size_t a, std::size_t n) { noteAllocation(); return __real_posix_memalign (p, a, n); }
    void* __wrap_aligned_alloc (std::size_t a, std::size_t n) { noteAllocation(); return __real_aligned_alloc (a, n); }
    int __wrap_pthread_mutex_lock (pthread_mutex_t* m) { noteLock(); return __real_pthread_mutex_lock (m); }
    // Waiting on a condition variable or a semaphore can block, so it counts as a lock.
    int __wrap_pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m) { noteLock(); return __real_pthread_cond_wait (c, m); }
    int __wrap_pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
    {
        noteLock();
        return __real_pthread_cond_timedwait (c, m, t);
    }
    int __wrap_sem_wait (sem_t* s) { noteLock(); return __real_sem_wait (s); }
}

void* operator new (std::size_t n)
{
    noteAllocation();
    // Calling __real_malloc directly bypasses the malloc hook, so one new counts once; a zero size
    // asks for one byte so that each new returns its own pointer.
    if (void* p = __real_malloc (n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t n) { return operator new (n); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept { noteAllocation(); return __real_malloc (n == 0 ? 1 : n); }
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept { noteAllocation(); return __real_malloc (n == 0 ? 1 : n); }
void* operator new (std::size_t n, std::align_val_t a)
{
    noteAllocation();
    void* p = nullptr;
    // posix_memalign needs an alignment that is a multiple of sizeof (void*), hence the max.
    if (__real_posix_memalign (&p, std::max (sizeof (void*), (std::size_t) a), n == 0 ? 1 : n) != 0)
        throw std::bad_alloc();
    return p;
}
void* operator new[] (std::size_t n, std::align_val_t a) { return operator new (n, a); }
// Every block comes from the real malloc or posix_memalign, so free releases each form; frees are
// not counted.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace audiothread
{
    ScopedAudioThreadWatch::ScopedAudioThreadWatch()
    {
        allocationCount = 0;
        lockCount = 0;
        faultsAtStart = threadPageFaults();
        watching = true;
    }

    ScopedAudioThreadWatch::~ScopedAudioThreadWatch() { watching = false; }

    Counts ScopedAudioThreadWatch::counts() const
    {
        return { allocationCount, lockCount, threadPageFaults() - faultsAtStart };
    }
}
