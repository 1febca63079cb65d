#pragma once

#include "editor/PanelLayout.h"

#include <array>
#include <cstddef>

namespace marvesta::ui
{
    // The five readouts that the panel's refresh keeps up to date and its
    // paint writes: the short-term loudness in and out and the gain reduction
    // above the meters, the output's integrated loudness and true peak below
    // them.
    enum class Readout
    {
        in,
        out,
        gainReduction,
        integrated,
        truePeak   // the last
    };
    inline constexpr size_t numReadouts = (size_t) Readout::truePeak + 1;

    // Every readout, in the order of the enum, which indexes their texts.
    inline constexpr std::array<Readout, numReadouts> allReadouts {
        Readout::in, Readout::out, Readout::gainReduction, Readout::integrated, Readout::truePeak
    };

    // Where paint writes a readout.
    constexpr panelLayout::Place readoutArea (Readout readout)
    {
        switch (readout)
        {
            case Readout::in:             return panelLayout::inReadout;
            case Readout::out:            return panelLayout::outReadout;
            case Readout::gainReduction:  return panelLayout::grReadout;
            case Readout::integrated:     return panelLayout::integratedReadout;
            case Readout::truePeak:       return panelLayout::truePeakReadout;
        }
        return panelLayout::inReadout;
    }

    // How far a readout's glyphs and their antialiasing may reach beyond its
    // area, and so how much around it a changed text repaints.
    inline constexpr int readoutOverhang = 2;
}
