#pragma once

#include <functional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/presets/CurrentPresetStore.h"
#include "ports/PresetSource.h"
#include "engine/presets/PresetValues.h"
#include "engine/presets/UserPresetEntry.h"

// MARVESTA's preset source: the nine factory presets, then the preset files of
// the user preset folder. Applies presets to the parameter tree inside change
// gestures and keeps the current preset on the tree's root (see
// CurrentPresetStore). Presets never touch GAIN, DELTA, MATCH or BYPASS.
// Message thread only; it takes no lock.
class MvPresetManager : public quillsong::PresetSource
{
public:
    // Binds the tree (which must outlive the manager) and scans the user
    // preset folder.
    explicit MvPresetManager (juce::AudioProcessorValueTreeState& parameters);
    ~MvPresetManager() override;

    int getNumPresets() const override;
    int getNumFactoryPresets() const override;
    int getCurrentPresetIndex() const override;
    juce::String getPresetName (int index) const override;
    juce::String getCurrentPresetName() const override;
    bool isFactoryPreset (int index) const override;
    void loadPreviousPreset() override;
    void loadNextPreset() override;
    void loadPreset (int index) override;
    bool saveUserPreset (const juce::String& name) override;
    bool canSaveWholePresetName (const juce::String& name) const override;
    bool deleteCurrentUserPreset() override;
    bool isCurrentPresetModified() const override;
    bool exportPresetToFile (const juce::File& file) override;
    bool importPresetFromFile (const juce::File& file) override;
    juce::String getPresetFileWildcard() const override;

    // Rebuilds the user list from the user preset folder: the files
    // "*.mrvspreset" directly in it that read as presets, sorted by path
    // ignoring case, each listed under the name it was saved with
    // (presetNameOfFile).
    void rescanUserPresets();

    const std::vector<marvesta::UserPresetEntry>& getUserPresets() const noexcept { return userPresets; }

    // The folder of the user presets: the override when set, else the default
    // folder. The empty file when there is none (see getDefaultPresetFolder).
    juce::File getUserPresetFolder() const;

    // A full path that replaces the default user preset folder; empty for the
    // default. Takes effect with the next scan or save.
    void setUserPresetFolderOverride (const juce::String& path) { folderOverride = path; }

    // The per-user application-data folder, child subPath, child "Presets";
    // created when missing. When the application-data folder cannot be
    // determined this is the empty file: no user folder is used then (a path
    // built on an empty base would land in the host's working folder).
    static juce::File getDefaultPresetFolder (const juce::String& subPath);

    // Sets each preset parameter that the map holds, each inside a change
    // gesture of its own, in the order of the preset IDs.
    void applyPresetValues (const marvesta::PresetValues& values);

    // Reads the file and applies it; false (and nothing applied) when it does
    // not read.
    bool loadPresetFileAndApply (const juce::File& file);

    // Whether every parameter that the map names holds the value the preset
    // would give it. The filter, when given, returns true for IDs to leave out.
    static bool presetMatchesParameters (juce::AudioProcessorValueTreeState& parameters,
                                         const marvesta::PresetValues& values,
                                         const std::function<bool (const juce::String&)>& filter = {});

private:
    void notifyPresetsChanged();

    juce::AudioProcessorValueTreeState& parameters;
    marvesta::CurrentPresetStore currentPreset;
    juce::String folderOverride;
    std::vector<marvesta::UserPresetEntry> userPresets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MvPresetManager)
};
