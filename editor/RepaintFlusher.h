#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace marvesta::ui
{
    // JUCE's Windows windows only queue their repaints, and hand the queue to
    // the system when the display's vertical blank comes. Under Wine that
    // blank never comes (its DXGI outputs do not wait for one), so a window
    // would keep its first frame for good: no meter, LED or text editor would
    // ever show. While any of the plug-in's windows is open, the one flusher
    // hands the queued repaints of all the plug-in's windows to the system
    // about as often as a display's blanks would; the menus, which open in
    // windows of their own outside the editor, included. Message thread only.
    class RepaintFlusher : private juce::Timer
    {
    public:
        // How often the queued repaints go out.
        static constexpr int intervalMs = 30;

        // A share of the one flusher where windows need it (under Wine), else
        // empty. The first share starts it and the release of the last one
        // stops it, so it never outlives the windows that hold one.
        static std::shared_ptr<RepaintFlusher> shareIfNeeded();
        // A share whatever the platform.
        static std::shared_ptr<RepaintFlusher> share();

        ~RepaintFlusher() override;

    private:
        RepaintFlusher();
        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE (RepaintFlusher)
    };
}
