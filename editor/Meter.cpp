#include "Meter.h"

#include "LearnTypes.h"
#include "UiClock.h"
#include "theme/QuillsongTheme.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace marvesta::ui
{
namespace
{
    constexpr float holdSeconds = 1.5f;
    constexpr float holdFallPerSecond = 12.0f;

    bool sameFloat (float a, float b) noexcept
    {
        return (std::isnan (a) && std::isnan (b)) || a == b;
    }
}

Meter::Meter (MeterKind k)
    : kind (k),
      level (-std::numeric_limits<float>::infinity()),
      target (std::numeric_limits<float>::quiet_NaN()),
      holdLevel (-std::numeric_limits<float>::infinity())
{
}

Meter::~Meter() = default;

std::uint32_t Meter::clockNowMs()
{
    // The low 32 bits of the whole milliseconds; the hold arithmetic is
    // modulo 2^32, so the wrap does no harm.
    const auto ms = std::trunc (getUiClock()());
    return static_cast<std::uint32_t> (static_cast<std::uint64_t> (static_cast<std::int64_t> (ms)));
}

float Meter::levelToY (float value) const
{
    const auto h = (float) getHeight();
    const auto y = kind == MeterKind::loudness ? (-value / loudnessRange) * h
                                               : (value / gainReductionRange) * h;
    if (y < 0.0f)
        return 0.0f;
    if (y > h)
        return h;
    return y;   // NaN stays NaN: callers never draw it
}

float Meter::getDecayedHold (std::uint32_t nowMs) const
{
    if (! std::isfinite (holdLevel))
        return holdLevel;

    const auto elapsedMs = nowMs - static_cast<std::uint32_t> (holdTimeMs);
    const auto t = (float) elapsedMs / 1000.0f - holdSeconds;
    if (t <= 0.0f)
        return holdLevel;
    return holdLevel - holdFallPerSecond * t;
}

void Meter::setLevel (float v)
{
    const auto now = clockNowMs();
    const auto decayed = getDecayedHold (now);

    if (std::isfinite (v) && (! std::isfinite (decayed) || v > decayed))
    {
        holdLevel = v;
        holdTimeMs = static_cast<std::int32_t> (now);
    }

    if (v == level && ! std::isfinite (holdLevel))
        return;

    level = v;
    repaint();
}

void Meter::setTarget (float v)
{
    if (sameFloat (v, target))
        return;
    target = v;
    repaint();
}

void Meter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool loud = kind == MeterKind::loudness;

    const bool showBar = std::isfinite (level) && (loud ? level > -loudnessRange : level > 0.0f);
    const auto y = showBar ? levelToY (level) : 0.0f;
    const auto bar = ! showBar ? juce::Rectangle<float>()
                   : loud      ? juce::Rectangle<float> (2.0f, y, w - 4.0f, h - 2.0f - y)
                               : juce::Rectangle<float> (2.0f, 2.0f, w - 4.0f, std::max (y, 2.0f) - 2.0f);

    {
        // The opaque bar covers the background it stands on, but for its
        // rounded corners and (1 px inside, so at any scale) its edge pixels.
        const juce::Graphics::ScopedSaveState state (g);
        auto inside = [] (juce::Rectangle<float> r)
        {
            const auto x0 = std::ceil (r.getX()), y0 = std::ceil (r.getY());
            const auto x1 = std::floor (r.getRight()), y1 = std::floor (r.getBottom());
            return x1 > x0 && y1 > y0 ? juce::Rectangle<int> ((int) x0, (int) y0, (int) (x1 - x0), (int) (y1 - y0))
                                      : juce::Rectangle<int>();
        };
        if (originColour.isOpaque() && farColour.isOpaque())
        {
            g.excludeClipRegion (inside (bar.reduced (3.0f, 1.0f)));
            g.excludeClipRegion (inside (bar.reduced (1.0f, 3.0f)));
        }
        g.setColour (juce::Colour (0xff0f151c));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    }

    if (showBar)
    {
        if (bar.getWidth() > 0.0f && bar.getHeight() > 0.0f)
        {
            const auto edge = loud ? y : std::max (y, 2.0f);

            g.setGradientFill (juce::ColourGradient (originColour, 0.0f, loud ? h : 0.0f,
                                                     farColour, 0.0f, loud ? 0.0f : h, false));
            g.fillRoundedRectangle (bar, 2.0f);

            // The glow fades out 14 px from the edge; beyond that it adds nothing.
            const auto glowEnd = loud ? edge + 14.0f : edge - 14.0f;
            g.setGradientFill (juce::ColourGradient (farColour.withAlpha ((juce::uint8) 0x59), 0.0f, edge,
                                                     farColour.withAlpha ((juce::uint8) 0), 0.0f, glowEnd, false));
            g.fillRect (bar.getIntersection (juce::Rectangle<float> (0.0f, std::min (edge, glowEnd) - 1.0f,
                                                                     w, 16.0f)));

            g.setColour (farColour.interpolatedWith (juce::Colour (0xffffffff), 0.25f));
            g.fillRect (juce::Rectangle<float> (2.0f, loud ? edge : edge - 2.0f, w - 4.0f, 2.0f));
        }
    }

    const auto hold = getDecayedHold (clockNowMs());
    if (std::isfinite (hold) && (loud ? hold > -loudnessRange : hold > 0.0f))
    {
        const auto holdY = levelToY (hold);
        if (! std::isfinite (level) || std::abs (holdY - levelToY (level)) > 3.0f)
        {
            g.setColour (QuillsongTheme::nearWhiteColour.withAlpha ((juce::uint8) 0xd9));
            g.fillRect (juce::Rectangle<float> (4.0f, holdY - 1.0f, w - 8.0f, 2.0f));
        }
    }

    if (! loud)
    {
        // Red marks where LEARN calls the gain reduction too much.
        const auto markY = ((float) tooMuchReductionDb / gainReductionRange) * h - 1.0f;
        g.setColour (QuillsongTheme::redMarkColour);
        g.fillRect (juce::Rectangle<float> (0.0f, markY, 8.0f, 2.0f));
        g.fillRect (juce::Rectangle<float> (w - 8.0f, markY, 8.0f, 2.0f));
    }

    if (std::isfinite (target))
    {
        const auto targetY = levelToY (target);
        g.setColour (QuillsongTheme::limeColour);
        g.drawLine (0.0f, targetY, w, targetY, 2.0f);
    }

    g.setColour (QuillsongTheme::trackColour);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 3.0f, 1.0f);
}
}
