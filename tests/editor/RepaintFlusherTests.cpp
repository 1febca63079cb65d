// The flusher that sends the windows' queued repaints where the system never
// asks for them: every window of the plug-in gets them while any window holds
// a share, and none once the last share is gone.
#include "RepaintFlusher.h"

#include <gtest/gtest.h>

namespace
{
using marvesta::ui::RepaintFlusher;

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A window as JUCE lists it among the process's windows (ComponentPeer
// registers itself), counting the times its queued repaints are sent.
class CountingWindow : public juce::ComponentPeer
{
public:
    CountingWindow() : juce::ComponentPeer (content, 0) {}

    int flushes = 0;

    void performAnyPendingRepaintsNow() override { ++flushes; }

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>&, bool) override {}
    juce::Rectangle<int> getBounds() const override { return { 0, 0, 100, 100 }; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p; }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p; }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int>, bool) const override { return false; }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }

private:
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    juce::Component content;
};

TEST (RepaintFlusher, SendsEveryWindowsRepaintsWhileSharedAndStopsWithTheLastShare)
{
    // The editor's window and a menu's window beside it.
    CountingWindow editor, menu;

    auto first = RepaintFlusher::share();
    auto second = RepaintFlusher::share();
    EXPECT_EQ (first, second) << "two windows, two flushers";
    pump (10 * RepaintFlusher::intervalMs);
    EXPECT_GT (editor.flushes, 0);
    EXPECT_GT (menu.flushes, 0);

    // One of two windows closed: the other one still gets its repaints.
    first.reset();
    const auto whileOneIsOpen = menu.flushes;
    pump (10 * RepaintFlusher::intervalMs);
    EXPECT_GT (menu.flushes, whileOneIsOpen);

    // The last one closed: nothing runs any more.
    second.reset();
    const auto atTheEnd = menu.flushes;
    pump (10 * RepaintFlusher::intervalMs);
    EXPECT_EQ (menu.flushes, atTheEnd);

    // A window opened later starts it again.
    const auto again = RepaintFlusher::share();
    pump (10 * RepaintFlusher::intervalMs);
    EXPECT_GT (menu.flushes, atTheEnd);
}
}
