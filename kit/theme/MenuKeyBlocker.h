#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillsong
{
    // Keeps the keyboard out of the kit's popup menus, all but Escape. JUCE
    // lets an open menu be driven by the arrow keys, Return and space, which
    // would pick a preset or a window size; the kit's menus are used with the
    // mouse only. Escape still closes a menu, picking nothing, as it does
    // everywhere else. A menu window with this listener swallows every other
    // key before its own handling sees it.
    class MenuKeyBlocker : public juce::KeyListener
    {
    public:
        bool keyPressed (const juce::KeyPress&, juce::Component*) override;

        // Gives a menu window the one shared blocker; the kit's looks call it
        // for each menu window they prepare.
        static void attachTo (juce::Component& menuWindow);
    };
}
