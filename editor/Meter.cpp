#include "editor/Meter.h"

#include "learn/LearnTypes.h"
#include "editor/UiClock.h"
#include "kit/theme/QuillsongTheme.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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
      holdLevel (-std::numeric_limits<float>::infinity()),
      shownHold (-std::numeric_limits<float>::infinity())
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
    const auto before = picture();

    if (std::isfinite (v) && (! std::isfinite (decayed) || v > decayed))
    {
        holdLevel = v;
        holdTimeMs = static_cast<std::int32_t> (now);
    }

    level = v;
    shownHold = getDecayedHold (now);
    repaintChanges (before, picture());
}

bool Meter::isHoldStillFalling() const noexcept
{
    // A hold that sits on a level that no longer moves (a host that stopped
    // processing, a parked transport) is held up by it at every refresh and
    // does not fall.
    const float floor = kind == MeterKind::loudness ? -loudnessRange : 0.0f;
    const float restsOn = std::isfinite (level) ? std::max (level, floor) : floor;
    return std::isfinite (shownHold) && shownHold > restsOn;
}

void Meter::setTarget (float v)
{
    if (sameFloat (v, target))
        return;
    const auto before = picture();
    target = v;
    repaintChanges (before, picture());
}

Meter::Picture Meter::picture() const
{
    constexpr auto none = std::numeric_limits<float>::quiet_NaN();
    Picture p { none, none, none };
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool loud = kind == MeterKind::loudness;

    if (std::isfinite (level) && (loud ? level > -loudnessRange : level > 0.0f))
    {
        const auto y = levelToY (level);
        const auto edge = loud ? y : std::max (y, 2.0f);
        const auto barHeight = loud ? h - 2.0f - y : edge - 2.0f;
        if (w - 4.0f > 0.0f && barHeight > 0.0f)
            p.barEdge = edge;
    }

    if (std::isfinite (shownHold) && (loud ? shownHold > -loudnessRange : shownHold > 0.0f))
    {
        const auto holdY = levelToY (shownHold);
        if (! std::isfinite (level) || std::abs (holdY - levelToY (level)) > 3.0f)
            p.holdY = holdY;
    }

    if (std::isfinite (target))
        p.targetY = levelToY (target);

    return p;
}

void Meter::repaintChanges (const Picture& before, const Picture& after)
{
    // Each part reaches a little beyond the rows it covers: 1 px of
    // antialiasing, and at a non-integer scale the rows' pixels are shared
    // with their neighbours. The rows of all parts that changed go into one
    // repaint: a window draws and sends each area on its own, and a few rows
    // more cost less than another area.
    constexpr float margin = 2.0f;
    auto top = std::numeric_limits<float>::infinity();
    auto bottom = -std::numeric_limits<float>::infinity();
    auto rows = [&top, &bottom] (float from, float to)
    {
        top = std::min (top, from);
        bottom = std::max (bottom, to);
    };

    if (! sameFloat (before.barEdge, after.barEdge))
    {
        // Below the edge of a loudness bar lie the 2 px edge line and the
        // 14 px glow (filled from 1 px before the edge to 15 px past it);
        // the rest of the bar shows the fixed gradient behind it. A
        // gain-reduction bar grows downwards: the same, mirrored.
        const bool loud = kind == MeterKind::loudness;
        const auto glowReach = 15.0f + margin;
        const auto was = before.barEdge, is = after.barEdge;
        if (std::isfinite (was) && std::isfinite (is))
        {
            if (loud)
                rows (std::min (was, is) - margin, std::max (was, is) + glowReach);
            else
                rows (std::min (was, is) - glowReach, std::max (was, is) + margin);
        }
        else
        {
            // A bar that comes or goes: all of it.
            const auto edge = std::isfinite (was) ? was : is;
            if (loud)
                rows (edge - margin, (float) getHeight());
            else
                rows (0.0f, edge + margin);
        }
    }

    // The hold line is 2 px high around its y, the target line 2 px thick.
    for (const auto& [was, is] : { std::pair { before.holdY, after.holdY }, std::pair { before.targetY, after.targetY } })
    {
        if (sameFloat (was, is))
            continue;
        for (const auto y : { was, is })
            if (std::isfinite (y))
                rows (y - 1.0f - margin, y + 1.0f + margin);
    }

    if (top < bottom)
        repaintRows (top, bottom);
}

void Meter::repaintRows (float top, float bottom)
{
    const auto y0 = std::max (0, (int) std::floor (top));
    const auto y1 = std::min (getHeight(), (int) std::ceil (bottom));
    if (y1 > y0)
        repaint (0, y0, getWidth(), y1 - y0);
}

void Meter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool loud = kind == MeterKind::loudness;

    const auto shown = picture();
    const bool showBar = std::isfinite (shown.barEdge);
    const auto edge = shown.barEdge;
    const auto bar = ! showBar ? juce::Rectangle<float>()
                   : loud      ? juce::Rectangle<float> (2.0f, edge, w - 4.0f, h - 2.0f - edge)
                               : juce::Rectangle<float> (2.0f, 2.0f, w - 4.0f, edge - 2.0f);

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

    if (std::isfinite (shown.holdY))
    {
        g.setColour (QuillsongTheme::nearWhiteColour.withAlpha ((juce::uint8) 0xd9));
        g.fillRect (juce::Rectangle<float> (4.0f, shown.holdY - 1.0f, w - 8.0f, 2.0f));
    }

    if (! loud)
    {
        // Red marks where LEARN calls the gain reduction too much.
        const auto markY = ((float) tooMuchReductionDb / gainReductionRange) * h - 1.0f;
        g.setColour (QuillsongTheme::redMarkColour);
        g.fillRect (juce::Rectangle<float> (0.0f, markY, 8.0f, 2.0f));
        g.fillRect (juce::Rectangle<float> (w - 8.0f, markY, 8.0f, 2.0f));
    }

    if (std::isfinite (shown.targetY))
    {
        g.setColour (QuillsongTheme::limeColour);
        g.drawLine (0.0f, shown.targetY, w, shown.targetY, 2.0f);
    }

    // The border's stroke is made once for each size and pixel scale:
    // stroking is the costliest step of a paint of a few rows. It is the
    // stroke that juce::Graphics::drawRoundedRectangle would make.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (borderSize != getLocalBounds() || borderPixelScale != pixelScale)
    {
        juce::Path outline;
        outline.addRoundedRectangle (juce::Rectangle<float> (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f)),
                                     3.0f);
        borderStroke.clear();
        juce::PathStrokeType (1.0f).createStrokedPath (borderStroke, outline, {}, pixelScale);
        borderSize = getLocalBounds();
        borderPixelScale = pixelScale;
    }
    g.setColour (QuillsongTheme::trackColour);
    g.fillPath (borderStroke);
}
}
