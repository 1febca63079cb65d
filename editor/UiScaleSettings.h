#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

// The window's size preference: the seven allowed scales of the 960 x 600
// panel and the per-user file "ui.settings" that remembers the last one
// picked. One object per process; every window reads and writes the same
// file. Message thread only.
class UiScaleSettings
{
public:
    static UiScaleSettings& get();

    // "Marvesta"/"ui.settings" in the per-user application-data folder. The
    // empty file when that folder cannot be determined: the window then opens
    // at the screen fit and writes nothing, rather than into whatever folder
    // the host happens to run in.
    juce::File getSettingsFile() const;
    // The settings file under an application-data folder; the empty file for
    // an empty or relative folder.
    juce::File settingsFileUnder (const juce::String& applicationDataFolder) const;

    // The allowed scale closest to x; a tie goes to the smaller scale, except
    // a tie with the largest one.
    float nearestScale (float x) const;
    // The size choice's item ID (1 to 7) of the scale nearest to x.
    int itemIdForScale (float x) const;

    // Writes the nearest scale with two decimals; failures are ignored.
    void saveScale (float x) const;

    // The stored scale when the file holds a number above 0 (snapped, even
    // above 1.0), else the screen fit.
    float loadInitialScale() const;

    // The largest scale whose window fits the user area with screenMargin of
    // height to spare (the smallest when none fits), never above 1.0. No area
    // (no display) gives 1.0.
    float screenFitScale (std::optional<juce::Rectangle<int>> userArea) const;

    const juce::String folderName { "Marvesta" };
    const std::vector<float> scales { 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.25f, 1.5f };
    const int baseWidth = 960;
    const int baseHeight = 600;
    const int screenMargin = 60;

private:
    UiScaleSettings() = default;

    JUCE_DECLARE_NON_COPYABLE (UiScaleSettings)
};
