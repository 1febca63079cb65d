#include "editor/PanelPainter.h"

#include "learn/LearnTypes.h"
#include "editor/Meter.h"
#include "editor/PaintPass.h"
#include "editor/PanelLayout.h"
#include "parameters/ParameterTable.h"
#include "kit/theme/QuillsongTheme.h"
#include "kit/widgets/HeaderBrand.h"

namespace marvesta::ui
{
namespace layout = panelLayout;

PanelPainter::PanelPainter (const Sources& sourcesToUse)
    : sources (sourcesToUse)
{
}

void PanelPainter::paint (const PaintPass& pass) const
{
    paintBackground (pass);
    quillsong::hardware::drawHeaderBrand (pass.graphics(), sources.logo, layout::brandLogoX, layout::brandLogoY,
                                          "MARVESTA", false, layout::brandVersion, sources.versionText);
    paintMeterBox (pass);

    // The pieces in groups, each group tested once: the left column, the
    // right column, the meters' scales, and the readouts with their captions
    // and names.
    paintLeftColumn (pass);
    paintRightColumn (pass);
    paintMeterScales (pass);
    paintReadouts (pass);
}

// The meters and the readouts repaint 30 times a second while music plays,
// so nothing there is filled twice: the background skips what the meter
// area's opaque rounded box covers, and the box skips what the meters paint
// over themselves (each leaves only its rounded corners to what lies beneath).
void PanelPainter::paintBackground (const PaintPass& pass) const
{
    auto& g = pass.graphics();
    const juce::Graphics::ScopedSaveState state (g);
    pass.excludeInside (layout::meterArea, 10);
    g.fillAll (QuillsongTheme::windowBackgroundColour);
}

// JUCE rasterises a path over the whole clip's bounding box, and a partial
// repaint's clip reaches from the window's corner: the box and its outline are
// drawn only where they can be. The readouts and the meters' rows, which the
// refresh repaints on their own, get the box's colour from whole-pixel
// rectangles instead, which inside the box land on the same pixels as the
// path. The clip is never cut closer than 2 px to a path's extent, where JUCE
// would move the path's right edge.
void PanelPainter::paintMeterBox (const PaintPass& pass) const
{
    auto& g = pass.graphics();
    const auto box = layout::meterArea.toRectangle();
    juce::RectangleList<int> repaintedAlone;
    for (const auto* meter : sources.meters)
        repaintedAlone.addWithoutMerging (meter->getBounds().expanded (2));
    for (const auto readout : allReadouts)
        repaintedAlone.addWithoutMerging (readoutArea (readout).toRectangle().expanded (readoutOverhang + 2));
    {
        const juce::Graphics::ScopedSaveState state (g);
        for (const auto* meter : sources.meters)
            if (meter->isVisible())
                pass.excludeInside (meter->getBounds(), 3);
        g.setColour (juce::Colour (0xff0a0f14));

        bool beyondAreasAlone = pass.paintsWholePanel();   // whether the clip holds any of the box beyond those areas
        if (! beyondAreasAlone)
        {
            const juce::Graphics::ScopedSaveState probe (g);
            g.reduceClipRegion (box.expanded (2));
            for (const auto& area : repaintedAlone)
                g.excludeClipRegion (area);
            beyondAreasAlone = ! g.isClipEmpty();
        }
        if (beyondAreasAlone)
        {
            const juce::Graphics::ScopedSaveState boxOnly (g);
            g.reduceClipRegion (box.expanded (2));
            g.fillRoundedRectangle (box.toFloat(), 10.0f);
        }
        // Where the path was left out, or where a clip that ends inside the
        // box cut it, the rectangles give those areas the box's colour.
        if (! beyondAreasAlone || g.getClipBounds().getRight() < box.getRight() + 2)
            for (const auto& area : repaintedAlone)
                g.fillRect (area);
    }
    {
        // The outline lies within 2 px of the box's edges, and its corners
        // within 12 px of both.
        const juce::Graphics::ScopedSaveState outlineOnly (g);
        g.reduceClipRegion (box.expanded (2));
        g.excludeClipRegion (box.reduced (2, 12));
        g.excludeClipRegion (box.reduced (12, 2));
        g.setColour (juce::Colour (0xff2a3440));
        if (! g.isClipEmpty())
            g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 10.0f, 1.0f);
    }
}

void PanelPainter::paintLeftColumn (const PaintPass& pass) const
{
    using J = juce::Justification;
    if (! pass.touches (layout::leftColumn))
        return;
    pass.sectionHeader (layout::gainHeader, "GAIN", QuillsongTheme::limeColour);
    pass.sectionHeader (layout::learnHeader, "LEARN", QuillsongTheme::limeColour);
    pass.sectionHeader (layout::monitorHeader, "MONITOR", juce::Colour (0xffb0b4bc));

    pass.graphics().setFont (QuillsongTheme::getMonoFont (12.0f));
    pass.graphics().setColour (QuillsongTheme::captionColour);
    const auto& gainRange = marvesta::parameter::gain;
    pass.text (juce::String (juce::roundToInt (gainRange.minimum)), layout::gainRange, J::centredLeft);
    pass.text ("+" + juce::String (juce::roundToInt (gainRange.maximum)), layout::gainRange, J::centredRight);
}

void PanelPainter::paintRightColumn (const PaintPass& pass) const
{
    using J = juce::Justification;
    if (! pass.touches (layout::rightColumn))
        return;
    pass.sectionHeader (layout::targetHeader, "TARGET", QuillsongTheme::cyanColour);
    pass.sectionHeader (layout::limiterHeader, "LIMITER", QuillsongTheme::violetColour);

    pass.graphics().setFont (QuillsongTheme::getBoldFont (12.0f));
    pass.graphics().setColour (QuillsongTheme::labelColour);
    pass.text ("CEILING dBTP", layout::ceilingLabel, J::centred);
    pass.text ("WEIGHT", layout::weightLabel, J::centred);
    pass.text ("RELEASE", layout::releaseLabel, J::centred);
}

// The scales beside the meters, each over the meter's whole range in six
// steps; the end labels move 8 px inwards to stay within the meters' height.
// Each label is tested on its own: the columns touch the meters.
void PanelPainter::paintMeterScales (const PaintPass& pass) const
{
    auto& g = pass.graphics();
    const int loudnessEnd = juce::roundToInt (Meter::loudnessRange);
    const int reductionEnd = juce::roundToInt (Meter::gainReductionRange);
    constexpr auto top = (float) layout::meterTop, height = (float) layout::meterHeight;
    constexpr auto halfLabel = (float) layout::scaleLabelHeight / 2.0f;
    g.setFont (QuillsongTheme::getMonoFont (12.0f));
    auto scaleLabel = [&] (int n, const juce::Rectangle<int>& column, float centre, juce::Colour colour)
    {
        const juce::Rectangle<float> area ((float) column.getX(), centre - halfLabel,
                                           (float) column.getWidth(), (float) layout::scaleLabelHeight);
        if (! pass.touches (area.getSmallestIntegerContainer().expanded (2)))
            return;
        g.setColour (colour);
        g.drawText (juce::String (n), area, juce::Justification::centred, true);
    };
    for (int n = 0; n >= -loudnessEnd; n -= loudnessEnd / 6)
    {
        auto c = top + ((float) -n / Meter::loudnessRange) * height;
        c += n == 0 ? halfLabel : (n == -loudnessEnd ? -halfLabel : 0.0f);
        scaleLabel (n, layout::loudnessScale, c, QuillsongTheme::captionColour);
    }
    for (int n = 0; n <= reductionEnd; n += reductionEnd / 6)
    {
        auto c = top + ((float) n / Meter::gainReductionRange) * height;
        c += n == 0 ? halfLabel : (n == reductionEnd ? -halfLabel : 0.0f);
        const auto colour = n == juce::roundToInt (tooMuchReductionDb) ? QuillsongTheme::redMarkColour
                                                                       : QuillsongTheme::captionColour;
        scaleLabel (n, layout::reductionScale, c, colour);
    }
}

// Above the meters the readouts' captions and the short-term loudness in and
// out and the reduction; below them the meters' names and the output's
// integrated loudness and true peak.
void PanelPainter::paintReadouts (const PaintPass& pass) const
{
    using J = juce::Justification;
    auto shown = [this] (Readout readout, juce::Colour colour, J justification)
    {
        return PaintPass::Shown { sources.readoutTexts[(size_t) readout], readoutArea (readout), colour, justification };
    };

    pass.labelGroup (layout::topReadouts,
                     QuillsongTheme::getRegularFont (12.0f), QuillsongTheme::captionColour,
                     { { "IN  S LUFS", layout::inCaption, J::bottomLeft },
                       { "OUT  S LUFS", layout::outCaption, J::bottomRight },
                       { "GR dB", layout::grCaption, J::centredBottom } },
                     QuillsongTheme::getMonoFont (22.0f),
                     { shown (Readout::in, QuillsongTheme::accentColour, J::centredLeft),
                       shown (Readout::out, QuillsongTheme::violetColour, J::centredRight),
                       shown (Readout::gainReduction, QuillsongTheme::amberColour, J::centred) });

    pass.labelGroup (layout::footer,
                     QuillsongTheme::getBoldFont (16.0f), QuillsongTheme::labelColour,
                     { { "IN", layout::inName, J::centred },
                       { "GR", layout::grName, J::centred },
                       { "OUT", layout::outName, J::centred } },
                     QuillsongTheme::getMonoFont (12.0f),
                     { shown (Readout::integrated, QuillsongTheme::captionColour, J::centredLeft),
                       shown (Readout::truePeak, QuillsongTheme::captionColour, J::centredRight) });
}
}
