#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillsong
{
    // Whether a text editor's focus loss is only the window manager's: one
    // that focuses the host's window on every click takes the X focus from
    // the plug-in's window and gives it back once the press has arrived. The
    // editor's (posted) focus loss then finds the editor focused again; or,
    // when it runs before the press, no component focused and the pointer on
    // the editor: a click into the editor, which must keep it open. A loss to
    // another component, or with the pointer elsewhere, is a real one.
    bool isMomentaryFocusLoss (juce::Component& editor);
}
