#include "editor/MarvestaEditor.h"

#include "engine/MarvestaProcessor.h"
#include "editor/OriginAnchoredRepaints.h"
#include "editor/UiScaleSettings.h"

MarvestaEditor::MarvestaEditor (MarvestaProcessor& p)
    : juce::AudioProcessorEditor (p),
      panel (p)
{
    addAndMakeVisible (panel);
    // The panel fills the window: what a refresh draws again comes out as a
    // full paint would draw it.
    panel.setCachedComponentImage (new OriginAnchoredRepaints (panel));
    setResizable (false, false);
    panel.onScaleChange = [this] (float s)
    {
        setScale (s);
        UiScaleSettings::get().saveScale (s);
    };
    setScale (UiScaleSettings::get().loadInitialScale());
}

MarvestaEditor::~MarvestaEditor() = default;

void MarvestaEditor::setScale (float x)
{
    const auto& settings = UiScaleSettings::get();
    const auto s = settings.nearestScale (x);
    panel.setTransform (juce::AffineTransform::scale (s));
    panel.setBounds (0, 0, settings.baseWidth, settings.baseHeight);
    setSize (juce::roundToInt ((float) settings.baseWidth * s), juce::roundToInt ((float) settings.baseHeight * s));
    panel.selectSizeItem (settings.itemIdForScale (s));
}

void MarvestaEditor::resized()
{
    const auto& settings = UiScaleSettings::get();
    panel.setBounds (0, 0, settings.baseWidth, settings.baseHeight);
}

void MarvestaEditor::paint (juce::Graphics& g)
{
    // The scaled panel paints every pixel it covers; JUCE leaves transformed
    // children out of its own overdraw check, so leave them out here.
    g.excludeClipRegion (panel.getBoundsInParent());
    g.fillAll (QuillsongTheme::windowBackgroundColour);
}
