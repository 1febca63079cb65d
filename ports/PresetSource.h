#pragma once

#include <functional>

#include <juce_core/juce_core.h>

namespace quillsong
{
    // The preset store behind the preset bar. Indices 0 to
    // getNumFactoryPresets() - 1 are factory presets; the user's presets follow.
    // Everything runs on the message thread.
    class PresetSource
    {
    public:
        virtual ~PresetSource() = default;

        virtual int getNumPresets() const = 0;
        virtual int getNumFactoryPresets() const = 0;
        // -1 when no preset is current.
        virtual int getCurrentPresetIndex() const = 0;
        // Empty for an index out of range.
        virtual juce::String getPresetName (int index) const = 0;
        // Empty when no preset is current.
        virtual juce::String getCurrentPresetName() const = 0;
        virtual bool isFactoryPreset (int index) const = 0;
        // Step without wrapping; with no current preset both load preset 0.
        virtual void loadPreviousPreset() = 0;
        virtual void loadNextPreset() = 0;
        // Applies a preset and makes it current; an index out of range does
        // nothing.
        virtual void loadPreset (int index) = 0;
        // Saves the current settings as a user preset and makes it current.
        virtual bool saveUserPreset (const juce::String& name) = 0;
        // Whether saveUserPreset keeps the whole name, so that the preset is
        // listed under it; a name editor takes no characters beyond that.
        virtual bool canSaveWholePresetName (const juce::String& name) const { return true; }
        virtual bool deleteCurrentUserPreset() = 0;
        // Whether the settings differ from the current preset.
        virtual bool isCurrentPresetModified() const = 0;
        virtual bool canSaveUserPresets() const { return true; }
        virtual bool canImportExport() const { return true; }
        // Writes the current settings to any file; the current preset stays.
        virtual bool exportPresetToFile (const juce::File& file) = 0;
        // Reads a preset file and applies it; afterwards no preset is current.
        virtual bool importPresetFromFile (const juce::File& file) = 0;
        // The pattern for file choosers, for example "*.ext".
        virtual juce::String getPresetFileWildcard() const = 0;
        virtual bool canExportCurrentPreset() const { return canImportExport(); }
        virtual bool isCurrentPresetPro() const { return false; }
        // The pack a preset belongs to, for grouping; empty for none.
        virtual juce::String getPresetPackName (int index) const { return {}; }
        virtual bool canDeletePresetPack (const juce::String& packName) const { return false; }
        virtual bool deletePresetPack (const juce::String& packName) { return false; }

        // Called by the source, when set, after every change of the preset list
        // or of the current preset that the source makes itself. Whoever shows
        // the presets installs its refresh here and empties it before it goes.
        std::function<void()> onPresetsChanged;
    };
}
