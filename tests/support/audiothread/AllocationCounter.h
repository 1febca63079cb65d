#pragma once

#include <atomic>

// Counts heap allocations and blocking calls made by the current thread while
// a ScopedAudioThreadWatch is alive. The counting hooks replace the global
// operator new and wrap the C allocation and locking functions at link time
// (the link options of this library), so that JUCE's own buffers and locks
// are seen as well as ours. It also reports the page faults the thread took
// meanwhile (the kernel's count for the thread; Linux only, 0 elsewhere): a
// write into memory that was allocated but never touched faults.
namespace audiothread
{
    struct Counts
    {
        int allocations = 0;
        int locks = 0;
        long pageFaults = 0;
    };

    class ScopedAudioThreadWatch
    {
    public:
        ScopedAudioThreadWatch();
        ~ScopedAudioThreadWatch();
        Counts counts() const;

    private:
        long faultsAtStart = 0;
    };
}
