#pragma once

#include "learn/CaptureChunks.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Gives the memory of finished captures back on a thread of its own. Freeing
// a long capture (1.8 GB at 384 kHz) takes the system a good part of a second
// or more, and whoever lets go of a capture (an instance that goes away on the
// host's message thread, an analysis that publishes while the instance is
// being destroyed) must not wait for that. The thread runs only while there
// is something to free; the process's exit (and a module's unload, which runs
// the same destructors) waits for it. Windows frees in place instead (see
// later()).
class CaptureRelease
{
public:
    static CaptureRelease& instance();

    // Takes the capture over and frees it soon on the release thread; here
    // and now when no thread can be had. Never throws.
    void later (std::unique_ptr<CaptureChunks> capture) noexcept;

    // Waits until every capture handed over is freed and the thread has ended.
    void finish();

    CaptureRelease (const CaptureRelease&) = delete;
    CaptureRelease& operator= (const CaptureRelease&) = delete;

private:
    CaptureRelease() = default;
    ~CaptureRelease();

    void run();

    std::mutex lock;
    std::vector<std::unique_ptr<CaptureChunks>> waiting; // guarded by lock
    bool running = false;                                // guarded by lock: the thread is in its loop
    std::thread worker;                                  // guarded by lock
};
