#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Readout.h"

#include <array>

namespace marvesta::ui
{
    class PaintPass;

    // What the panel draws on its own surface, beneath its children: the
    // background, the brand, the meters' box, the columns' headers and
    // labels, the meters' scales and the readouts. It draws from what it is
    // given and keeps nothing between paints.
    class PanelPainter
    {
    public:
        // What the surface shows of the panel's state.
        struct Sources
        {
            const juce::Drawable* logo;    // the brand's badge, or null
            juce::String versionText;      // as the brand shows it
            // The meters in, GR and out: the box leaves to each, where it
            // shows, what it paints over itself.
            std::array<const juce::Component*, 3> meters;
            // The readouts' texts, indexed by Readout.
            const std::array<juce::String, numReadouts>& readoutTexts;
        };

        explicit PanelPainter (const Sources& sourcesToUse);

        // The pieces, back to front, each drawn where the pass's clip reaches.
        void paint (const PaintPass& pass) const;

    private:
        Sources sources;

        void paintBackground (const PaintPass&) const;
        void paintMeterBox (const PaintPass&) const;
        void paintLeftColumn (const PaintPass&) const;
        void paintRightColumn (const PaintPass&) const;
        void paintMeterScales (const PaintPass&) const;
        void paintReadouts (const PaintPass&) const;
    };
}
