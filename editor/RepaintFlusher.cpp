#include "RepaintFlusher.h"

#include "Platform.h"

namespace marvesta::ui
{
namespace
{
    // The flusher while anyone holds a share; only the message thread
    // touches it.
    std::weak_ptr<RepaintFlusher>& current()
    {
        static std::weak_ptr<RepaintFlusher> flusher;
        return flusher;
    }
}

std::shared_ptr<RepaintFlusher> RepaintFlusher::shareIfNeeded()
{
    return platform::isRunningUnderWine() ? share() : nullptr;
}

std::shared_ptr<RepaintFlusher> RepaintFlusher::share()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto flusher = current().lock();
    if (flusher == nullptr)
    {
        flusher.reset (new RepaintFlusher());
        current() = flusher;
    }
    return flusher;
}

RepaintFlusher::RepaintFlusher()
{
    startTimer (intervalMs);
}

RepaintFlusher::~RepaintFlusher()
{
    stopTimer();
}

void RepaintFlusher::timerCallback()
{
    // The peer list is read afresh for every window: sending one window's
    // repaints lets the system deliver messages, which may close another.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();
}
}
