#pragma once

#include <atomic>

// Counts heap allocations and blocking calls made by the current thread while
// a ScopedAudioThreadWatch is alive. The counting hooks replace the global
// operator new and wrap the C allocation and locking functions at link time
// (the link options of this library), so that JUCE's own buffers and locks
// are seen as well as ours.
namespace audiothread
{
    struct Counts
    {
        int allocations = 0;
        int locks = 0;
    };

    class ScopedAudioThreadWatch
    {
    public:
        ScopedAudioThreadWatch();
        ~ScopedAudioThreadWatch();
        Counts counts() const;
    };
}
