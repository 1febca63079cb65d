#include "kit/theme/MenuKeyBlocker.h"

namespace quillsong
{
bool MenuKeyBlocker::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Escape goes on to the menu window, which closes the whole menu (its
    // sub-menus too) with no item chosen.
    return ! key.isKeyCode (juce::KeyPress::escapeKey);
}

void MenuKeyBlocker::attachTo (juce::Component& menuWindow)
{
    // Stateless and never destroyed before the menus: one for the process.
    static MenuKeyBlocker blocker;
    menuWindow.addKeyListener (&blocker);
}
}
