/*
 * Stands in for a preset source in preset-bar tests. Every interface method is mocked, and the
 * constructor installs a default action for each that writes the method's name into calls and
 * answers from the public fields. A test shapes the store by editing those fields, and checks
 * which questions came and in what order by reading calls. Expectations set without an action of
 * their own still run these defaults, so they log too.
 */
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ports/PresetSource.h"

// A GoogleMock preset source whose defaults answer from the plain fields
// below, and which logs the name of every question and action it receives,
// in order.
class MockPresetSource : public quillsong::PresetSource
{
public:
    MOCK_METHOD (int, getNumPresets, (), (const, override));
    MOCK_METHOD (int, getNumFactoryPresets, (), (const, override));
    MOCK_METHOD (int, getCurrentPresetIndex, (), (const, override));
    MOCK_METHOD (juce::String, getPresetName, (int), (const, override));
    MOCK_METHOD (juce::String, getCurrentPresetName, (), (const, override));
    MOCK_METHOD (bool, isFactoryPreset, (int), (const, override));
    MOCK_METHOD (void, loadPreviousPreset, (), (override));
    MOCK_METHOD (void, loadNextPreset, (), (override));
    MOCK_METHOD (void, loadPreset, (int), (override));
    MOCK_METHOD (bool, saveUserPreset, (const juce::String&), (override));
    MOCK_METHOD (bool, canSaveWholePresetName, (const juce::String&), (const, override));
    MOCK_METHOD (bool, deleteCurrentUserPreset, (), (override));
    MOCK_METHOD (bool, isCurrentPresetModified, (), (const, override));
    MOCK_METHOD (bool, canSaveUserPresets, (), (const, override));
    MOCK_METHOD (bool, canImportExport, (), (const, override));
    MOCK_METHOD (bool, exportPresetToFile, (const juce::File&), (override));
    MOCK_METHOD (bool, importPresetFromFile, (const juce::File&), (override));
    MOCK_METHOD (juce::String, getPresetFileWildcard, (), (const, override));
    MOCK_METHOD (bool, canExportCurrentPreset, (), (const, override));
    MOCK_METHOD (bool, isCurrentPresetPro, (), (const, override));
    MOCK_METHOD (juce::String, getPresetPackName, (int), (const, override));
    MOCK_METHOD (bool, canDeletePresetPack, (const juce::String&), (const, override));
    MOCK_METHOD (bool, deletePresetPack, (const juce::String&), (override));

    // The store behind the defaults: factory presets first, then user ones.
    int factoryCount = 9;
    // Filled by the constructor with Factory 1 to Factory 9; addUserPresets appends user names
    // after them.
    std::vector<juce::String> names;
    std::vector<juce::String> packs;   // pack of each factory preset; empty for none
    // Only packs listed here make canDeletePresetPack answer true; deletePresetPack answers true
    // for any pack and changes nothing.
    std::vector<juce::String> deletablePacks;
    // -1 means no preset is current, so getCurrentPresetName answers an empty string until a test
    // sets an index.
    int current = -1;
    bool modified = false, pro = false;
    bool canSave = true, importExport = true, exportCurrent = true;
    bool importSucceeds = true;
    // Decides canSaveWholePresetName; by default every name fits.
    std::function<bool (const juce::String&)> nameFits = [] (const juce::String&) { return true; };

    // Mutable because most of the logged methods are const; entries hold only method names, never
    // arguments.
    mutable std::vector<std::string> calls;

    MockPresetSource()
    {
        // Runs after the member initialisers, so it sees a factoryCount of 9. Changing
        // factoryCount later moves the boundary used by isFactoryPreset and getNumFactoryPresets,
        // but leaves names as they are.
        for (int i = 0; i < factoryCount; ++i)
            names.push_back ("Factory " + juce::String (i + 1));

        using ::testing::_;
        using ::testing::Invoke;
        // Each default captures this, so answers read the fields at call time, not at
        // construction.
        ON_CALL (*this, getNumPresets()).WillByDefault (Invoke ([this] { log ("getNumPresets"); return (int) names.size(); }));
        ON_CALL (*this, getNumFactoryPresets()).WillByDefault (Invoke ([this] { log ("getNumFactoryPresets"); return factoryCount; }));
        ON_CALL (*this, getCurrentPresetIndex()).WillByDefault (Invoke ([this] { log ("getCurrentPresetIndex"); return current; }));
        ON_CALL (*this, getPresetName (_)).WillByDefault (Invoke ([this] (int i) { log ("getPresetName"); return nameAt (i); }));
        ON_CALL (*this, getCurrentPresetName()).WillByDefault (Invoke ([this] { log ("getCurrentPresetName"); return nameAt (current); }));
        // Judged from factoryCount alone, whatever names holds.
        ON_CALL (*this, isFactoryPreset (_)).WillByDefault (Invoke ([this] (int i) { log ("isFactoryPreset"); return i >= 0 && i < factoryCount; }));
        ON_CALL (*this, loadPreviousPreset()).WillByDefault (Invoke ([this] { log ("loadPreviousPreset"); }));
        ON_CALL (*this, loadNextPreset()).WillByDefault (Invoke ([this] { log ("loadNextPreset"); }));
        // Loading only logs: current stays where the test put it.
        ON_CALL (*this, loadPreset (_)).WillByDefault (Invoke ([this] (int) { log ("loadPreset"); }));
        // Saving answers true but adds no name to the store.
        ON_CALL (*this, saveUserPreset (_)).WillByDefault (Invoke ([this] (const juce::String&) { log ("saveUserPreset"); return true; }));
        ON_CALL (*this, canSaveWholePresetName (_)).WillByDefault (Invoke ([this] (const juce::String& n) { log ("canSaveWholePresetName"); return nameFits (n); }));
        // Deleting the current user preset fails by default.
        ON_CALL (*this, deleteCurrentUserPreset()).WillByDefault (Invoke ([this] { log ("deleteCurrentUserPreset"); return false; }));
        ON_CALL (*this, isCurrentPresetModified()).WillByDefault (Invoke ([this] { log ("isCurrentPresetModified"); return modified; }));
        ON_CALL (*this, canSaveUserPresets()).WillByDefault (Invoke ([this] { log ("canSaveUserPresets"); return canSave; }));
        ON_CALL (*this, canImportExport()).WillByDefault (Invoke ([this] { log ("canImportExport"); return importExport; }));
        ON_CALL (*this, exportPresetToFile (_)).WillByDefault (Invoke ([this] (const juce::File&) { log ("exportPresetToFile"); return true; }));
        ON_CALL (*this, importPresetFromFile (_)).WillByDefault (Invoke ([this] (const juce::File&) { log ("importPresetFromFile"); return importSucceeds; }));
        ON_CALL (*this, getPresetFileWildcard()).WillByDefault (Invoke ([this] { log ("getPresetFileWildcard"); return juce::String ("*.mrvspreset"); }));
        ON_CALL (*this, canExportCurrentPreset()).WillByDefault (Invoke ([this] { log ("canExportCurrentPreset"); return exportCurrent; }));
        ON_CALL (*this, isCurrentPresetPro()).WillByDefault (Invoke ([this] { log ("isCurrentPresetPro"); return pro; }));
        // An index past the end of packs, or a negative one, gives an empty pack name.
        ON_CALL (*this, getPresetPackName (_)).WillByDefault (Invoke ([this] (int i) { log ("getPresetPackName"); return i >= 0 && i < (int) packs.size() ? packs[(size_t) i] : juce::String(); }));
        ON_CALL (*this, canDeletePresetPack (_)).WillByDefault (Invoke ([this] (const juce::String& p) { log ("canDeletePresetPack"); return std::find (deletablePacks.begin(), deletablePacks.end(), p) != deletablePacks.end(); }));
        ON_CALL (*this, deletePresetPack (_)).WillByDefault (Invoke ([this] (const juce::String&) { log ("deletePresetPack"); return true; }));
    }

    // Numbering restarts at 1 on each call: two calls with the default prefix give User 1, User 2,
    // User 1, User 2.
    void addUserPresets (int count, const juce::String& prefix = "User ")
    {
        for (int i = 0; i < count; ++i)
            names.push_back (prefix + juce::String (i + 1));
    }

private:
    void log (const char* name) const { calls.emplace_back (name); }

    juce::String nameAt (int i) const
    {
        // Any index outside names, -1 included, gives an empty string.
        return i >= 0 && i < (int) names.size() ? names[(size_t) i] : juce::String();
    }
};
