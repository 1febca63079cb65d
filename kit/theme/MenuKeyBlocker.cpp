#include "theme/MenuKeyBlocker.h"

namespace quillsong
{
bool MenuKeyBlocker::keyPressed (const juce::KeyPress&, juce::Component*)
{
    return true;
}

void MenuKeyBlocker::attachTo (juce::Component& menuWindow)
{
    // Stateless and never destroyed before the menus: one for the process.
    static MenuKeyBlocker blocker;
    menuWindow.addKeyListener (&blocker);
}
}
