/*
 * Presents the factory presets followed by the user's preset files as one index range, and loads,
 * saves, deletes, imports and exports presets against the parameter tree. Indices 0 to 8 are the
 * factory table; index 9 onward maps into userPresets, the sorted result of the last folder scan.
 * Which preset is current lives in CurrentPresetStore on the tree's root, so no index is kept
 * here; it is recomputed from the stored factory index or file path on each query. Loading,
 * saving, deleting and importing end with notifyPresetsChanged, after the list and the current
 * preset are updated.
 */
#include "engine/presets/MvPresetManager.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/presets/FactoryPresets.h"
#include "engine/presets/PresetFile.h"
#include "engine/presets/PresetFileName.h"
#include "platform/Platform.h"

namespace
{
    const char* const presetFolderSubPath = "Quillsong/MARVESTA";

    // Sorted by full path ignoring case. Where the file system tells names
    // apart by case, two paths can be equal ignoring case ("A.mrvspreset" and
    // "a.mrvspreset"); those follow the case-sensitive order (upper case
    // first), so the list does not depend on the order the folder is read in.
    bool comesBefore (const juce::File& a, const juce::File& b)
    {
        const int c = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        return c != 0 ? c < 0 : a.getFullPathName() < b.getFullPathName();
    }
}

MvPresetManager::MvPresetManager (juce::AudioProcessorValueTreeState& p)
    : parameters (p), currentPreset (p)
{
    // Scans at once so indices and names are valid from construction; no override can be set yet,
    // so this uses the default folder and may create it.
    rescanUserPresets();
}

MvPresetManager::~MvPresetManager() = default;

int MvPresetManager::getNumPresets() const
{
    return getNumFactoryPresets() + static_cast<int> (userPresets.size());
}

int MvPresetManager::getNumFactoryPresets() const
{
    return static_cast<int> (marvesta::getFactoryPresets().size());
}

int MvPresetManager::getCurrentPresetIndex() const
{
    const int factoryIndex = currentPreset.getCurrentFactoryIndex();
    if (factoryIndex >= 0)
        return factoryIndex < getNumFactoryPresets() ? factoryIndex : -1;

    const auto file = currentPreset.getCurrentPresetFile();
    if (file == juce::File())
        return -1;

    // Paths are told apart as the file system tells them apart
    // (juce::File::areFileNamesCaseSensitive): where case matters, a stored
    // path names only the file of exactly that name.
    for (size_t i = 0; i < userPresets.size(); ++i)
        if (userPresets[i].file == file)
            return getNumFactoryPresets() + static_cast<int> (i);

    // A path missing from the list, such as a file deleted or unreadable since the last scan,
    // counts as no current preset.
    return -1;
}

juce::String MvPresetManager::getPresetName (int index) const
{
    if (index < 0 || index >= getNumPresets())
        return {};
    if (index < getNumFactoryPresets())
        return marvesta::getFactoryPresets()[static_cast<size_t> (index)].name;
    return userPresets[static_cast<size_t> (index - getNumFactoryPresets())].name;
}

juce::String MvPresetManager::getCurrentPresetName() const
{
    return getPresetName (getCurrentPresetIndex());
}

bool MvPresetManager::isFactoryPreset (int index) const
{
    return index >= 0 && index < getNumFactoryPresets();
}

void MvPresetManager::loadPreviousPreset()
{
    const int current = getCurrentPresetIndex();
    // With no current preset, both directions go to index 0; otherwise the index is clamped, so
    // previous from 0 reloads preset 0.
    loadPreset (current < 0 ? 0 : std::max (current - 1, 0));
}

void MvPresetManager::loadNextPreset()
{
    const int current = getCurrentPresetIndex();
    // With nine factory and two user presets, getNumPresets is 11, so next from index 10 reloads
    // 10.
    loadPreset (current < 0 ? 0 : std::min (current + 1, getNumPresets() - 1));
}

void MvPresetManager::loadPreset (int index)
{
    if (index < 0 || index >= getNumPresets())
        return;

    if (isFactoryPreset (index))
    {
        applyPresetValues (marvesta::getFactoryPresets()[static_cast<size_t> (index)].values);
        currentPreset.setCurrentFactoryIndex (index);
    }
    else
    {
        // A copy: the entry must stay valid whatever applying the values
        // sets off.
        const auto file = userPresets[static_cast<size_t> (index - getNumFactoryPresets())].file;
        // A file that no longer reads applies nothing and leaves the current preset unchanged,
        // with no notification.
        if (! loadPresetFileAndApply (file))
            return;
        currentPreset.setCurrentPresetFile (file);
    }

    notifyPresetsChanged();
}

bool MvPresetManager::saveUserPreset (const juce::String& name)
{
    const auto folder = getUserPresetFolder();
    if (folder == juce::File())
        return false;

    const auto file = marvesta::presetFileFor (name, folder);
    if (file == juce::File())
        return false;

    // The system random generator can fail while the file is sealed. That
    // must not leave this call: it runs inside window callbacks, and an
    // exception escaping into the host ends it. Nothing has been written then.
    try
    {
        if (! marvesta::savePresetFile (parameters, file))
            return false;
    }
    catch (const std::exception&)
    {
        return false;
    }

    // The scan comes before the file is recorded, so when listeners are notified
    // getCurrentPresetIndex finds the new file in userPresets and gives it an index.
    rescanUserPresets();
    currentPreset.setCurrentPresetFile (file);
    notifyPresetsChanged();
    return true;
}

bool MvPresetManager::canSaveWholePresetName (const juce::String& name) const
{
    return marvesta::presetNameFitsWhole (name, getUserPresetFolder());
}

bool MvPresetManager::deleteCurrentUserPreset()
{
    // No current preset (-1) or a factory one gives a negative i, so only a current user preset
    // can be deleted; with nine factory presets, index 11 gives i = 2.
    const int i = getCurrentPresetIndex() - getNumFactoryPresets();
    if (i < 0 || i >= static_cast<int> (userPresets.size()))
        return false;

    // When the file cannot be deleted, nothing changes and no notification is sent.
    if (! userPresets[static_cast<size_t> (i)].file.deleteFile())
        return false;

    rescanUserPresets();
    currentPreset.clearCurrentPreset();
    notifyPresetsChanged();
    return true;
}

bool MvPresetManager::isCurrentPresetModified() const
{
    const int factoryIndex = currentPreset.getCurrentFactoryIndex();
    if (factoryIndex >= 0 && factoryIndex < getNumFactoryPresets())
        return ! presetMatchesParameters (parameters, marvesta::getFactoryPresets()[static_cast<size_t> (factoryIndex)].values);

    const auto file = currentPreset.getCurrentPresetFile();
    if (file == juce::File())
        return false;

    marvesta::PresetValues values;
    // A current file that no longer reads reports unmodified, since there is nothing to compare
    // against.
    if (! marvesta::readPresetFile (file, values))
        return false;

    return ! presetMatchesParameters (parameters, values);
}

bool MvPresetManager::exportPresetToFile (const juce::File& file)
{
    // As in saveUserPreset: a failing random generator reports false.
    try
    {
        return marvesta::savePresetFile (parameters, file);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool MvPresetManager::importPresetFromFile (const juce::File& file)
{
    if (! loadPresetFileAndApply (file))
        return false;

    // The imported values are applied but the file is not made current: it need not lie in the
    // user folder, so it has no index.
    currentPreset.clearCurrentPreset();
    notifyPresetsChanged();
    return true;
}

juce::String MvPresetManager::getPresetFileWildcard() const
{
    return juce::String ("*") + marvesta::presetFileExtension;
}

void MvPresetManager::rescanUserPresets()
{
    userPresets.clear();

    const auto folder = getUserPresetFolder();
    // No folder, or a path that is not a directory, leaves the list empty, so only factory presets
    // are offered.
    if (folder == juce::File() || ! folder.isDirectory())
        return;

    auto files = folder.findChildFiles (juce::File::findFiles, false,
                                        juce::String ("*") + marvesta::presetFileExtension);
    std::sort (files.begin(), files.end(), comesBefore);

    // One scratch map serves every file because the read is only a validity test; files that fail
    // to open, decrypt or parse are left out.
    marvesta::PresetValues scratch;
    for (const auto& file : files)
        if (marvesta::readPresetFile (file, scratch))
            userPresets.push_back ({ marvesta::presetNameOfFile (file), file });
}

juce::File MvPresetManager::getUserPresetFolder() const
{
    if (folderOverride.isNotEmpty())
        return juce::File::isAbsolutePath (folderOverride) ? juce::File (folderOverride) : juce::File();
    return getDefaultPresetFolder (presetFolderSubPath);
}

juce::File MvPresetManager::getDefaultPresetFolder (const juce::String& subPath)
{
    const auto base = juce::String::fromUTF8 (marvesta::platform::userApplicationDataFolder().c_str());
    if (base.isEmpty() || ! juce::File::isAbsolutePath (base))
        return {};

    const auto folder = juce::File (base).getChildFile (subPath).getChildFile ("Presets");
    // A failed creation is ignored; the folder is returned anyway, and rescanUserPresets then
    // finds no directory and lists nothing.
    if (! marvesta::platform::pathExists (folder.getFullPathName().toStdString()))
        (void) folder.createDirectory();
    return folder;
}

void MvPresetManager::applyPresetValues (const marvesta::PresetValues& values)
{
    for (const auto& id : marvesta::getPresetParameterIds())
    {
        const auto found = values.find (id);
        // Missing or non-finite entries are skipped, so that parameter keeps its present value.
        if (found == values.end() || ! std::isfinite (found->second))
            continue;

        if (auto* parameter = parameters.getParameter (id))
        {
            parameter->beginChangeGesture();
            // Preset maps hold plain values; convertTo0to1 maps each into the normalised range
            // that setValueNotifyingHost expects.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (found->second));
            parameter->endChangeGesture();
        }
    }
}

bool MvPresetManager::loadPresetFileAndApply (const juce::File& file)
{
    marvesta::PresetValues values;
    if (! marvesta::readPresetFile (file, values))
        return false;

    applyPresetValues (values);
    return true;
}

bool MvPresetManager::presetMatchesParameters (juce::AudioProcessorValueTreeState& tree,
                                               const marvesta::PresetValues& values,
                                               const std::function<bool (const juce::String&)>& filter)
{
    for (auto* base : tree.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        if (parameter == nullptr)
            continue;

        const auto id = parameter->getParameterID();
        if (filter && filter (id))
            continue;

        const auto found = values.find (id);
        // Parameters the map does not name are not compared, so IDs outside the preset set never
        // make a preset count as modified.
        if (found == values.end())
            continue;

        // Normalising, denormalising and normalising again snaps the value as the parameter itself
        // would (range clamp, steps), so a stored value the parameter cannot hold exactly still
        // matches once loaded.
        const float expected = parameter->convertTo0to1 (parameter->convertFrom0to1 (parameter->convertTo0to1 (found->second)));
        // The tolerance is in normalised units, one ten-thousandth of the parameter's full range.
        if (std::abs (parameter->getValue() - expected) > 0.0001f)
            return false;
    }
    return true;
}

void MvPresetManager::notifyPresetsChanged()
{
    if (onPresetsChanged)
        onPresetsChanged();
}
