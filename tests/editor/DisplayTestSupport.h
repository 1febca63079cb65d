#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the tests on a real X display need beyond JUCE: the pixels the server
// shows, clicks through the server's test extension (they reach whichever
// window is under the pointer, including a plug-in's window embedded in the
// host's), and the menu window a click opened.
namespace xtest
{
    void pump (int milliseconds);

    // What the X server shows in a screen rectangle.
    juce::Image grabScreen (juce::Rectangle<int> area);

    // Moves the pointer to a screen position and clicks the left button there.
    bool clickAt (juce::Point<int> screenPosition);

    // The topmost mapped override-redirect window (a menu), in screen
    // coordinates; empty when there is none.
    juce::Rectangle<int> topmostMenuWindow();

    bool savePng (const juce::Image& image, const juce::File& file);
}
