#pragma once

#include <juce_graphics/juce_graphics.h>

// Where everything on the panel stands, in the 960 x 600 design area: the
// children's bounds, the pieces paint draws and the areas the refresh
// repaints all read these places, so each is stated once. The places are
// compile-time constants, so any code, even another file's static
// initialisation, reads them as written.
namespace marvesta::ui::panelLayout
{
    // A place in design coordinates; it converts to JUCE's rectangle where
    // it is used.
    struct Place
    {
        int x, y, width, height;

        juce::Rectangle<int> toRectangle() const noexcept { return { x, y, width, height }; }
        operator juce::Rectangle<int>() const noexcept   { return toRectangle(); }
    };

    // The header: brand, links, presets, window size, and the help bar.
    inline constexpr int brandLogoX = 10, brandLogoY = 2;
    inline constexpr Place brandVersion { 172, 4, 48, 16 };
    inline constexpr Place manualLink { 226, 2, 54, 22 };
    inline constexpr Place feedbackLink { 284, 2, 70, 22 };
    inline constexpr Place presetBar { 370, 6, 490, 32 };
    inline constexpr Place uiSize { 872, 8, 78, 28 };
    inline constexpr Place infoBar { 0, 44, 960, 36 };

    // The left column: GAIN, LEARN and MONITOR.
    inline constexpr Place leftColumn { 16, 90, 244, 424 };
    inline constexpr Place gainHeader { 18, 92, 240, 20 };
    inline constexpr Place knobGain { 53, 124, 170, 170 };
    inline constexpr Place gainRange { 58, 296, 160, 16 };   // the range's ends, left and right
    inline constexpr Place learnHeader { 18, 322, 240, 20 };
    inline constexpr Place btnLearn { 18, 352, 240, 44 };
    inline constexpr Place learnStatusLine1 { 18, 404, 240, 24 };
    inline constexpr Place learnStatusLine2 { 18, 428, 240, 24 };
    inline constexpr Place monitorHeader { 18, 472, 240, 20 };
    inline constexpr Place btnDelta { 18, 502, 76, 32 };
    inline constexpr Place btnMatch { 100, 502, 76, 32 };
    inline constexpr Place btnBypass { 182, 502, 76, 32 };

    // The right column: TARGET and LIMITER.
    inline constexpr Place rightColumn { 698, 90, 250, 380 };
    inline constexpr Place targetHeader { 702, 92, 242, 20 };
    inline constexpr Place btnMix { 702, 122, 117, 32 };
    inline constexpr Place btnMaster { 827, 122, 117, 32 };
    inline constexpr Place knobTarget { 773, 164, 100, 100 };
    inline constexpr Place lblTarget { 753, 266, 140, 18 };
    inline constexpr Place btnQuick[] { { 702, 290, 78, 28 }, { 784, 290, 78, 28 }, { 866, 290, 78, 28 } };
    inline constexpr Place limiterHeader { 702, 336, 242, 20 };
    inline constexpr Place knobCeiling { 702, 366, 80, 80 };
    inline constexpr Place knobWeight { 783, 366, 80, 80 };
    inline constexpr Place knobRelease { 864, 366, 80, 80 };
    inline constexpr Place ceilingLabel { 700, 450, 84, 18 };
    inline constexpr Place weightLabel { 781, 450, 84, 18 };
    inline constexpr Place releaseLabel { 862, 450, 84, 18 };

    // The box of the meters, their scales, the readouts and the footer.
    inline constexpr Place meterArea { 274, 90, 412, 496 };

    // The readouts' captions and values above the meters.
    inline constexpr Place topReadouts { 284, 98, 392, 48 };
    inline constexpr Place inCaption { 286, 100, 130, 18 };
    inline constexpr Place outCaption { 544, 100, 130, 18 };
    inline constexpr Place grCaption { 420, 100, 120, 18 };
    inline constexpr Place inReadout { 286, 118, 130, 26 };
    inline constexpr Place outReadout { 544, 118, 130, 26 };
    inline constexpr Place grReadout { 420, 118, 120, 26 };

    // All three meters stand this high from the same top, each with its
    // scale, over the meter's whole range, to its right.
    inline constexpr int meterTop = 170;
    inline constexpr int meterHeight = 356;
    inline constexpr Place meterIn { 296, meterTop, 80, meterHeight };
    inline constexpr Place meterGr { 446, meterTop, 68, meterHeight };
    inline constexpr Place meterOut { 584, meterTop, 80, meterHeight };
    inline constexpr Place loudnessScale { 376, meterTop, 70, meterHeight };
    inline constexpr Place reductionScale { 514, meterTop, 70, meterHeight };
    inline constexpr int scaleLabelHeight = 16;

    // The footer: the meters' names and the output's two readouts.
    inline constexpr Place footer { 284, 530, 392, 52 };
    inline constexpr Place inName { 296, 532, 80, 22 };
    inline constexpr Place grName { 446, 532, 68, 22 };
    inline constexpr Place outName { 584, 532, 80, 22 };
    inline constexpr Place integratedReadout { 286, 558, 190, 22 };
    inline constexpr Place truePeakReadout { 484, 558, 190, 22 };
}
