/*
 * Tells a passing focus loss from a real one by checking keyboard focus first, then the component
 * under the pointer.
 */
#include "kit/widgets/MomentaryFocusLoss.h"

namespace quillsong
{
bool isMomentaryFocusLoss (juce::Component& editor)
{
    // True counts focus held by any child of the editor as well.
    if (editor.hasKeyboardFocus (true))
        return true;
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        return false;
    auto* underPointer = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    return underPointer != nullptr && (underPointer == &editor || editor.isParentOf (underPointer));
}
}
