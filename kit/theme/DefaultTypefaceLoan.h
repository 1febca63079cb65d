#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillsong
{
    // JUCE's own windows, such as the file browser it shows where the system
    // has no file dialog and the questions that browser asks, draw their
    // texts in JUCE's default sans-serif font. Whatever look-and-feel such a
    // window has, JUCE finds the face for that font through the default
    // look-and-feel, which on Linux takes the machine's default sans: DejaVu
    // on a bare desktop, without a single Japanese glyph. While a loan
    // exists, that face is the theme's regular face (as the theme held it
    // when the newest loan began), so those windows draw names in every
    // script the kit's widgets draw them in. The one face serves every
    // style, so a bold default text (the browser's title) comes out regular.
    // The kit's widgets name their faces and are not touched. When the last
    // loan ends, the default look-and-feel goes back to JUCE's own choice.
    //
    // Message thread only.
    class DefaultTypefaceLoan
    {
    public:
        DefaultTypefaceLoan();
        ~DefaultTypefaceLoan();

    private:
        // The look-and-feel that got the face; it may be gone by the end.
        juce::WeakReference<juce::LookAndFeel> borrower;

        JUCE_DECLARE_NON_COPYABLE (DefaultTypefaceLoan)
    };
}
