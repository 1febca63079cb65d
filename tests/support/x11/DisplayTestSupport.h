#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the tests on a real X display need beyond JUCE: the pixels the server
// shows, clicks and keys through the server's test extension (clicks reach
// whichever window is under the pointer, including a plug-in's window
// embedded in the host's; keys reach the window with the input focus), and
// the menu window a click opened.
namespace xtest
{
    void pump (int milliseconds);
    // Runs the message loop until the condition holds or the time is up;
    // whether it held. A loaded machine can take seconds to map a window or
    // to pass on a click, so tests wait for the state they need rather than
    // for a fixed time.
    bool pumpUntil (const std::function<bool()>& condition, int milliseconds = 10000);

    // What the X server shows in a screen rectangle.
    juce::Image grabScreen (juce::Rectangle<int> area);

    // Moves the pointer to a screen position.
    bool moveTo (juce::Point<int> screenPosition);
    // Moves the pointer to a screen position and clicks the left button there.
    bool clickAt (juce::Point<int> screenPosition);
    // The same click with the press and the release sent together, so that
    // the window takes both in one go, as it does a quick click of a user's.
    bool quickClickAt (juce::Point<int> screenPosition);
    // Two clicks at one position, close enough in time for a double-click.
    bool doubleClickAt (juce::Point<int> screenPosition);

    // Presses and releases the key of an X key symbol (XK_Return, XK_KP_Enter,
    // XK_Udiaeresis ...), with Shift when the symbol is on the key's shifted
    // level. A symbol that no key carries is put on a spare key for the
    // press, as typing tools do.
    bool pressKey (unsigned long keySymbol);
    // Types each character of the text as its key.
    bool typeText (const juce::String& text);

    // The window that has the X input focus, and the innermost window under
    // a screen position (0 when there is none).
    unsigned long inputFocusWindow();
    unsigned long windowAt (juce::Point<int> screenPosition);
    // Gives a window the X input focus, as a window manager does.
    bool setInputFocus (unsigned long window);

    // The screen bounds of a window while it is viewable; empty otherwise.
    juce::Rectangle<int> viewableBounds (unsigned long window);

    // Whether a click at the screen position reaches the component: the
    // server shows the component's window there (mapped, uncovered, where
    // JUCE believes it is; JUCE's coordinates taken as the server's, as on
    // a display at 100 %) and JUCE finds the component under that point.
    // The window manager maps a new window in its own time; a click before
    // that lands on whatever is below.
    bool clickReaches (const juce::Component&, juce::Point<int> screenPosition);
    // Whether keys sent now reach the component: it has JUCE's keyboard
    // focus, and its window the server's input focus.
    bool keysReach (const juce::Component&);

    // The topmost mapped override-redirect window (a menu), in screen
    // coordinates; empty when there is none.
    juce::Rectangle<int> topmostMenuWindow();

    // The screen bounds of a viewable window of that title (its _NET_WM_NAME
    // or WM_NAME), anywhere in the window tree (a window manager reparents
    // top-level windows into frames of its own); empty when there is none.
    // The window of another process too, such as one that Wine draws.
    juce::Rectangle<int> windowNamed (const juce::String& title);
    // Asks the window of that title to close, as a window manager's close
    // button does (WM_DELETE_WINDOW); false when there is none.
    bool askToClose (const juce::String& title);

    bool savePng (const juce::Image& image, const juce::File& file);
}
