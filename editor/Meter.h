#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kit/theme/QuillsongTheme.h"

#include <cstdint>

namespace marvesta::ui
{
    enum class MeterKind : std::int32_t
    {
        loudness = 0,       // 0 LUFS at the top, the bar grows up from the bottom
        gainReduction = 1   // 0 dB at the top, the bar grows down from the top
    };

    // A vertical bar meter: a gradient bar with a bright moving edge, a
    // falling peak-hold line and an optional target line. Levels are in the
    // meter's own unit (LUFS, or positive dB of reduction). Message thread
    // only.
    class Meter : public juce::Component
    {
    public:
        // How far below the top value the bottom edge lies: LUFS for
        // loudness (0 to -36), dB of reduction for gain reduction (0 to 18).
        static constexpr float loudnessRange = 36.0f;
        static constexpr float gainReductionRange = 18.0f;

        explicit Meter (MeterKind kind);
        ~Meter() override;

        // Stores the level and the hold as it has decayed by now, and
        // repaints one strip of rows that holds all the drawing they change:
        // from the bar's old to its new edge with its glow, the old and the
        // new hold line. A meter whose picture stays the same repaints
        // nothing. A finite level above the decayed hold restarts the hold.
        void setLevel (float value);
        // NaN removes the target line; repaints the rows of the old and new line.
        void setTarget (float value);

        // The y of a value from the top, clamped to the component.
        float levelToY (float value) const;
        // The hold at a clock time: unchanged for 1.5 s, then falling at
        // 12 per second. The time difference is taken modulo 2^32 ms.
        float getDecayedHold (std::uint32_t nowMs) const;

        void paint (juce::Graphics&) override;

        MeterKind getKind() const noexcept           { return kind; }
        float getLevel() const noexcept              { return level; }
        float getTarget() const noexcept             { return target; }
        float getHoldLevel() const noexcept          { return holdLevel; }
        // The hold as the meter draws it: decayed to the time of the last setLevel.
        float getShownHold() const noexcept          { return shownHold; }
        // Whether time alone may still move the picture: a hold above the
        // bottom of the range is still to fall (or to show, once the bar has
        // dropped away from it). Without one, only a new level changes it.
        bool isHoldStillFalling() const noexcept;
        std::int32_t getHoldTimeMs() const noexcept  { return holdTimeMs; }

        // The gradient colours; the owner sets them right after construction.
        juce::Colour originColour { QuillsongTheme::barBlueColour };    // where the bar starts
        juce::Colour farColour { QuillsongTheme::barLightBlueColour };  // the opposite end, the glow and the edge

    private:
        // Where the parts that move are drawn, in y from the top. A part that
        // is not drawn has NaN.
        struct Picture
        {
            float barEdge;   // the moving edge of the bar
            float holdY;     // the centre of the hold line
            float targetY;   // the centre of the target line
        };
        Picture picture() const;
        void repaintChanges (const Picture& before, const Picture& after);
        void repaintRows (float top, float bottom);

        static std::uint32_t clockNowMs();

        MeterKind kind;
        float level;
        float target;
        float holdLevel;
        std::int32_t holdTimeMs = 0;
        // The hold decayed to the time of the last setLevel: painting draws
        // this, so a picture depends on the meter's values alone, never on
        // when JUCE gets round to painting it, and a repaint of some rows
        // draws exactly what the meter decided to show.
        float shownHold;
        // The border's stroke for the size and pixel scale it was made for.
        juce::Path borderStroke;
        juce::Rectangle<int> borderSize;
        float borderPixelScale = 0.0f;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
    };
}
