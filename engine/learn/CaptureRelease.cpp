#include "learn/CaptureRelease.h"

#include <utility>

CaptureRelease& CaptureRelease::instance()
{
    static CaptureRelease release;
    return release;
}

CaptureRelease::~CaptureRelease()
{
    finish();
}

void CaptureRelease::later (std::unique_ptr<CaptureChunks> capture) noexcept
{
    if (capture == nullptr)
        return;

#if defined(_WIN32)
    // Windows runs a DLL's static destructors under its loader lock, where
    // joining a thread that is still ending never returns, and the module
    // has no exit of its own that could wait for the thread first: there a
    // capture is freed where it is let go.
    capture.reset();
    return;
#endif

    std::vector<std::unique_ptr<CaptureChunks>> freeHere;
    try
    {
        std::lock_guard<std::mutex> hold (lock);
        waiting.push_back (std::move (capture));
        if (! running)
        {
            // The previous thread has left its loop: joining it waits only
            // for its last steps.
            if (worker.joinable())
                worker.join();
            try
            {
                worker = std::thread ([this] { run(); });
                running = true;
            }
            catch (...)
            {
                freeHere.swap (waiting); // no thread: what waits goes below
            }
        }
    }
    catch (...)
    {
        // No room in the list (which then leaves the capture with us).
    }

    // On this thread, as the last resort.
    capture.reset();
    freeHere.clear();
}

void CaptureRelease::finish()
{
    for (;;)
    {
        std::thread ended;
        {
            std::lock_guard<std::mutex> hold (lock);
            if (! worker.joinable())
                return;
            ended = std::move (worker);
        }
        ended.join();
    }
}

void CaptureRelease::run()
{
    for (;;)
    {
        std::vector<std::unique_ptr<CaptureChunks>> now;
        {
            std::lock_guard<std::mutex> hold (lock);
            if (waiting.empty())
            {
                running = false;
                return;
            }
            now.swap (waiting);
        }
        now.clear(); // the memory goes back here, outside the lock
    }
}
