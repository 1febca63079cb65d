/*
 * Snaps any scale to the allowed list and stores the chosen one as text in a per-user file. It
 * picks the opening scale from that file, or else from the primary display's user area.
 */
#include "editor/UiScaleSettings.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

UiScaleSettings& UiScaleSettings::get()
{
    static UiScaleSettings settings;
    return settings;
}

juce::File UiScaleSettings::getSettingsFile() const
{
    return settingsFileUnder (juce::String::fromUTF8 (marvesta::platform::userApplicationDataFolder().c_str()));
}

juce::File UiScaleSettings::settingsFileUnder (const juce::String& base) const
{
    if (base.isEmpty() || ! juce::File::isAbsolutePath (base))
        return {};
    return juce::File (base).getChildFile (folderName).getChildFile ("ui.settings");
}

float UiScaleSettings::nearestScale (float x) const
{
    // Starting from the largest and replacing only on a strictly smaller distance gives a tie to
    // the smaller scale (1.125 gives 1.0), but a tie with the largest keeps it (1.375 gives 1.5).
    auto candidate = scales.back();
    for (const auto s : scales)
        if (std::abs (s - x) < std::abs (candidate - x))
            candidate = s;
    return candidate;
}

int UiScaleSettings::itemIdForScale (float x) const
{
    const auto s = nearestScale (x);
    const auto it = std::find (scales.begin(), scales.end(), s);
    // IDs count from 1, so 0.6 is 1 and 1.5 is 7; nearestScale returns a list member, so find
    // never reaches the end.
    return (int) std::distance (scales.begin(), it) + 1;
}

void UiScaleSettings::saveScale (float x) const
{
    const auto file = getSettingsFile();
    // An empty file means no usable folder, so nothing is written.
    if (file == juce::File())
        return;

    file.getParentDirectory().createDirectory();
    // The folder may not exist yet, so it is made first; 1.3 is snapped and written as "1.25".
    file.replaceWithText (juce::String (nearestScale (x), 2));
}

float UiScaleSettings::loadInitialScale() const
{
    const auto file = getSettingsFile();
    const auto path = file.getFullPathName();
    if (path.isNotEmpty() && marvesta::platform::pathExists (path.toStdString()) && file.existsAsFile())
    {
        // Text that is not a number reads as 0 and so falls through to the screen fit.
        const auto value = (float) file.loadFileAsString().trim().getDoubleValue();
        if (value > 0.0f)
            return nearestScale (value);
    }

    std::optional<juce::Rectangle<int>> userArea;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;
    return screenFitScale (userArea);
}

float UiScaleSettings::screenFitScale (std::optional<juce::Rectangle<int>> userArea) const
{
    // With no area, the scale nearest 1.0 is 1.0 itself.
    auto s = nearestScale (1.0f);
    if (userArea.has_value())
    {
        const auto w = (float) userArea->getWidth();
        const auto h = (float) userArea->getHeight();
        s = scales.front();
        // The first scale that fits, scanning down from the largest, wins: a 1024 x 600 area
        // rejects 1.0 (600 + 60 > 600) and takes 0.9 (540 + 60 = 600).
        for (auto it = scales.rbegin(); it != scales.rend(); ++it)
        {
            if (*it * (float) baseHeight + (float) screenMargin <= h && (float) baseWidth * *it <= w)
            {
                s = *it;
                break;
            }
        }
    }
    return std::min (s, 1.0f);
}
