/*
 * Records drawing calls instead of rendering them. Each fill, line, image and glyph call becomes a
 * DrawOp with device-space geometry plus the fill, opacity, clip and layer depth from the top of a
 * state stack. saveState and restoreState push and pop copies of that state. setOrigin and
 * addTransform put their transform before the current one, so later calls map from the new user
 * space to the device. Query helpers filter the recorded ops or join consecutive glyphs into text
 * runs for assertions.
 */
#include "tests/support/kit/RecordingContext.h"

#include <cmath>

namespace kittest
{
RecordingContext::RecordingContext (juce::Rectangle<int> deviceBounds)
{
    // The stack starts with one state whose clip is the device bounds and whose fill is black.
    // restoreState never pops this last state, so state() always has an element.
    State initial;
    initial.clip = deviceBounds.toFloat();
    initial.fill = juce::FillType (juce::Colours::black);
    stack.push_back (initial);
}

std::vector<const DrawOp*> RecordingContext::ofKind (DrawOp::Kind kind) const
{
    std::vector<const DrawOp*> result;
    for (auto& op : ops)
        if (op.kind == kind)
            result.push_back (&op);
    return result;
}

std::vector<const DrawOp*> RecordingContext::withColour (juce::Colour colour) const
{
    std::vector<const DrawOp*> result;
    for (auto& op : ops)
        if ((op.kind == DrawOp::Kind::rect || op.kind == DrawOp::Kind::path || op.kind == DrawOp::Kind::glyph)
            && op.isColour (colour))
            result.push_back (&op);
    return result;
}

std::vector<TextRun> RecordingContext::textRuns() const
{
    std::vector<TextRun> runs;
    for (auto& op : ops)
    {
        if (op.kind != DrawOp::Kind::glyph)
            continue;

        const auto advance = op.font.getStringWidthFloat (juce::String::charToString (op.character));
        // A glyph extends the last run when font and colour match, the baselines agree within
        // 0.01, and its pen x lies between the run's right edge minus 0.5 and that edge plus one
        // font height. Example: with height 14 and right at 100, a glyph at 99.6 continues the run
        // and one at 115 starts a new run.
        const bool continues = ! runs.empty()
                            && runs.back().font == op.font
                            && runs.back().colour == op.colour()
                            && std::abs (runs.back().origin.y - op.origin.y) < 0.01f
                            && op.origin.x >= runs.back().right - 0.5f
                            && op.origin.x <= runs.back().right + op.font.getHeight();
        if (! continues)
        {
            // A new run starts with empty text and right at its own origin; the character and the
            // new right edge are added below.
            runs.push_back ({ {}, op.font, op.colour(), op.origin, op.origin.x, op.layerDepth });
        }
        else if (op.origin.x > runs.back().right + 0.5f)
        {
            runs.back().text << ' ';   // whitespace glyphs are not drawn
        }

        runs.back().text << juce::String::charToString (op.character);
        // Any gap past half a pixel, up to one font height, becomes a single space, whatever its
        // width.
        runs.back().right = op.origin.x + advance;
    }
    return runs;
}

juce::String RecordingContext::allText() const
{
    juce::String text;
    for (auto& run : textRuns())
        text << (text.isEmpty() ? "" : "|") << run.text;
    return text;
}

void RecordingContext::setOrigin (juce::Point<int> o)
{
    state().transform = juce::AffineTransform::translation ((float) o.x, (float) o.y).followedBy (state().transform);
}

void RecordingContext::addTransform (const juce::AffineTransform& t)
{
    state().transform = t.followedBy (state().transform);
}

float RecordingContext::getPhysicalPixelScaleFactor()
{
    const auto& t = state().transform;
    // The square root of the determinant gives the linear scale. Example: a uniform scale of 2 has
    // determinant 4, giving 2.
    return std::sqrt (std::abs (t.getDeterminant()));
}

bool RecordingContext::clipToRectangle (const juce::Rectangle<int>& r)
{
    // The clip is one device-space rectangle. Under rotation it grows to the bounding box of the
    // transformed rectangle.
    state().clip = state().clip.getIntersection (r.toFloat().transformedBy (state().transform));
    return ! state().clip.isEmpty();
}

bool RecordingContext::clipToRectangleList (const juce::RectangleList<int>& list)
{
    // Only the list's overall bounds are used, so gaps between its rectangles stay inside the
    // clip.
    return clipToRectangle (list.getBounds());
}

void RecordingContext::clipToPath (const juce::Path& p, const juce::AffineTransform& t)
{
    state().clip = state().clip.getIntersection (p.getBoundsTransformed (t.followedBy (state().transform)));
}

bool RecordingContext::clipRegionIntersects (const juce::Rectangle<int>& r)
{
    return state().clip.intersects (r.toFloat().transformedBy (state().transform));
}

juce::Rectangle<int> RecordingContext::getClipBounds() const
{
    // The device clip is mapped back through the inverse transform and rounded outward to whole
    // user units.
    return state().clip.transformedBy (state().transform.inverted()).getSmallestIntegerContainer();
}

bool RecordingContext::isClipEmpty() const
{
    return state().clip.isEmpty();
}

void RecordingContext::saveState()
{
    stack.push_back (state());
}

void RecordingContext::restoreState()
{
    // A restore without a matching save is ignored.
    if (stack.size() > 1)
        stack.pop_back();
}

void RecordingContext::beginTransparencyLayer (float opacity)
{
    DrawOp op (DrawOp::Kind::layerBegin);
    op.layerOpacity = opacity;
    op.layerDepth = layerDepth;
    ops.push_back (op);
    ++layerDepth;
    // The state is saved after the depth increments, so ops inside the layer carry the inner
    // depth. endTransparencyLayer restores and decrements before recording, so layerEnd carries
    // the same depth as its layerBegin.
    saveState();
}

void RecordingContext::endTransparencyLayer()
{
    restoreState();
    --layerDepth;
    DrawOp op (DrawOp::Kind::layerEnd);
    op.layerDepth = layerDepth;
    ops.push_back (op);
}

void RecordingContext::setFill (const juce::FillType& f)   { state().fill = f; }
void RecordingContext::setOpacity (float o)                { state().opacity = o; }

void RecordingContext::addFilledPath (DrawOp::Kind kind, const juce::Path& userPath, const juce::AffineTransform& extra)
{
    DrawOp op (kind);
    // The extra transform applies before the state's transform. The path is stored in device
    // space, while the fill keeps its user-space gradient points.
    op.transform = extra.followedBy (state().transform);
    op.path = userPath;
    op.path.applyTransform (op.transform);
    op.bounds = op.path.getBounds();
    op.fill = state().fill;
    op.opacity = state().opacity;
    op.layerDepth = layerDepth;
    op.clip = state().clip;
    ops.push_back (std::move (op));
}

void RecordingContext::fillRect (const juce::Rectangle<int>& r, bool)
{
    fillRect (r.toFloat());
}

void RecordingContext::fillRect (const juce::Rectangle<float>& r)
{
    juce::Path p;
    p.addRectangle (r);
    addFilledPath (DrawOp::Kind::rect, p, {});
}

void RecordingContext::fillRectList (const juce::RectangleList<float>& list)
{
    for (auto& r : list)
        fillRect (r);
}

void RecordingContext::fillPath (const juce::Path& p, const juce::AffineTransform& t)
{
    addFilledPath (DrawOp::Kind::path, p, t);
}

void RecordingContext::drawImage (const juce::Image& image, const juce::AffineTransform& t)
{
    juce::Path p;
    p.addRectangle (image.getBounds().toFloat());
    addFilledPath (DrawOp::Kind::image, p, t);
}

void RecordingContext::drawLine (const juce::Line<float>& line)
{
    juce::Path p;
    // A line is recorded as a path one user unit thick.
    p.addLineSegment (line, 1.0f);
    addFilledPath (DrawOp::Kind::path, p, {});
}

void RecordingContext::setFont (const juce::Font& f)   { state().font = f; }
const juce::Font& RecordingContext::getFont()          { return state().font; }

void RecordingContext::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    DrawOp op (DrawOp::Kind::glyph);
    op.transform = t.followedBy (state().transform);
    op.font = state().font;
    op.character = (juce::juce_wchar) glyphNumber;
    op.origin = juce::Point<float>().transformedBy (op.transform);
    // The box runs from the ascent above the baseline, for one font height, across the character's
    // width, then maps to device space.
    op.bounds = juce::Rectangle<float> (0.0f, -op.font.getAscent(), op.font.getStringWidthFloat (juce::String::charToString (op.character)),
                                        op.font.getHeight()).transformedBy (op.transform);
    op.fill = state().fill;
    op.opacity = state().opacity;
    op.layerDepth = layerDepth;
    op.clip = state().clip;
    ops.push_back (std::move (op));
}
}
