/*
 * Tests the preset manager that each MarvestaProcessor owns, with the home folder redirected to a
 * temporary one. Indices 0 to 8 are the factory presets and the user preset files follow them,
 * sorted. The fixture counts onPresetsChanged calls. Because a processor scans the folder while it
 * is being built, tests call makeProcessor again after writing files. The tests cover scanning,
 * loading and stepping, the modified mark, saving, deleting, importing and exporting. They also
 * cover file name limits, names of Windows devices, the current preset stored in the plugin state
 * through the qsPresetFile and qsPresetFactory properties, and a folder override.
 */
#include <algorithm>
#include <iterator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/presets/FactoryPresets.h"
#include "tests/support/GestureLog.h"
#include "engine/MarvestaProcessor.h"
#include "engine/presets/MvPresetManager.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/ProcessorTestAccess.h"

using namespace marvesta;
using ::testing::ElementsAre;

namespace
{
// Members are destroyed in reverse order, so the processor goes before the temporary home it
// scanned.
struct PresetManagerTest : ::testing::Test
{
    void SetUp() override { makeProcessor(); }

    // Replaces the whole processor, which rescans the folder, and resets the callback count so
    // each count starts from the new instance.
    void makeProcessor()
    {
        processor = std::make_unique<MarvestaProcessor>();
        callbacks = 0;
        manager().onPresetsChanged = [this] { ++callbacks; };
    }

    MvPresetManager& manager() { return processor->getPresetManager(); }
    // The path a user preset of this name has in the default preset folder, extension added.
    juce::File userFile (const juce::String& name) const { return home.presetFolder().getChildFile (name + ".mrvspreset"); }
    float raw (const char* id) { return rawParameter (*processor, id); }
    void set (const char* id, float value) { setParameter (*processor, id, value); }

    // Writes a well-formed preset file whose XML holds just the given attributes, so a file can
    // carry any subset of the ids.
    void writePreset (const juce::String& name, const juce::String& attributes)
    {
        ASSERT_TRUE (writeBytes (userFile (name), presetFileBytesWithXml (presetXml (attributes))));
    }

    // Only the user presets: they follow the factory presets, so the walk starts at
    // getNumFactoryPresets.
    std::vector<juce::String> listedNames()
    {
        std::vector<juce::String> names;
        for (int i = manager().getNumFactoryPresets(); i < manager().getNumPresets(); ++i)
            names.push_back (manager().getPresetName (i));
        return names;
    }

    juce::MemoryBlock stateOf (MarvestaProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    testsupport::TemporaryHome home;
    std::unique_ptr<MarvestaProcessor> processor;
    int callbacks = 0;
};
}

TEST_F (PresetManagerTest, ScanListsReadablePresetFilesOfTheFolderSortedIgnoringCase)
{
    EXPECT_TRUE (home.presetFolder().isDirectory()); // made by the first scan
    // 9 is the factory table alone, because the new folder is still empty.
    EXPECT_EQ (manager().getNumPresets(), 9);

    writePreset ("b", "weight=\"1\"");
    writePreset ("A", "weight=\"2\"");
    writePreset ("c", "weight=\"3\"");
    writePreset ("a2", "weight=\"4\"");
    writePreset ("B", "weight=\"8\""); // equal to "b" ignoring case: upper case first
    // Left out: damaged, another product's, nothing known, a folder, a
    // subfolder's file, another extension.
    ASSERT_TRUE (writeBytes (userFile ("damaged"), bytesOf ("not a preset at all, not even close to one; just text")));
    // Four bytes that differ from this product's build key, so the file is sealed correctly but
    // for another product.
    const std::uint8_t otherProduct[4] = { 'Q', 'X', 'Y', 'Z' };
    ASSERT_TRUE (writeBytes (userFile ("other product"), sealWithBuildKey (compressPresetText (presetXml ("weight=\"5\"")), otherProduct)));
    // Its only attribute is gain, which is not a preset id, so the file holds nothing the manager
    // knows.
    writePreset ("foreign", "gain=\"3.0\"");
    ASSERT_TRUE (userFile ("folder").createDirectory());
    ASSERT_TRUE (writeBytes (home.presetFolder().getChildFile ("sub/nested.mrvspreset"), presetFileBytesWithXml (presetXml ("weight=\"6\""))));
    ASSERT_TRUE (writeBytes (home.presetFolder().getChildFile ("text.txt"), presetFileBytesWithXml (presetXml ("weight=\"7\""))));

    makeProcessor(); // a new instance scans as it is built
   #if defined(_WIN32)
    // Windows' file names ignore case: the file "B" replaced the file "b".
    EXPECT_THAT (listedNames(), ElementsAre ("A", "a2", "B", "c"));
    // 9 factory presets plus 4 user files.
    EXPECT_EQ (manager().getNumPresets(), 13);
   #else
    EXPECT_THAT (listedNames(), ElementsAre ("A", "a2", "B", "b", "c"));
    // 9 factory presets plus the 5 valid user files: A, a2, B, b and c.
    EXPECT_EQ (manager().getNumPresets(), 14);
   #endif
    // Index 8 is the last factory preset and 9 the first user preset; an index out of range is not
    // a factory preset.
    EXPECT_TRUE (manager().isFactoryPreset (8));
    EXPECT_FALSE (manager().isFactoryPreset (9));
    EXPECT_FALSE (manager().isFactoryPreset (-1));
    EXPECT_EQ (manager().getPresetFileWildcard(), "*.mrvspreset");
}

TEST_F (PresetManagerTest, WithNoCurrentPresetNamesAreEmptyAndBothStepsLoadTheFirstPreset)
{
    EXPECT_EQ (manager().getCurrentPresetIndex(), -1);
    EXPECT_EQ (manager().getCurrentPresetName(), "");
    EXPECT_EQ (manager().getPresetName (-1), "");
    // An index one past the end gives an empty name, the same as -1.
    EXPECT_EQ (manager().getPresetName (manager().getNumPresets()), "");
    EXPECT_FALSE (manager().isCurrentPresetModified());

    for (const bool forward : { true, false })
    {
        SCOPED_TRACE (forward ? "next" : "previous");
        makeProcessor();
        // Moved away from 50 first, so reading 50 afterwards proves that preset 0 was applied.
        set ("weight", 10.0f);
        forward ? manager().loadNextPreset() : manager().loadPreviousPreset();
        EXPECT_EQ (manager().getCurrentPresetIndex(), 0);
        EXPECT_EQ (manager().getCurrentPresetName(), "Master Streaming -14");
        EXPECT_EQ (raw ("weight"), 50.0f);
        // makeProcessor resets the count each pass, so each step raised exactly one callback.
        EXPECT_EQ (callbacks, 1);
    }
}

TEST_F (PresetManagerTest, SteppingStopsAtBothEndsAndLoadsTheEndPresetAgain)
{
    writePreset ("last", "weight=\"33\"");
    makeProcessor();
    // 9 factory presets plus the file "last".
    ASSERT_EQ (manager().getNumPresets(), 10);

    manager().loadPreset (9);
    set ("weight", 10.0f);
    manager().loadNextPreset();
    EXPECT_EQ (manager().getCurrentPresetIndex(), 9);
    // At the end, stepping reapplies the last preset: weight goes back from 10 to 33.
    EXPECT_EQ (raw ("weight"), 33.0f);

    manager().loadPreset (0);
    set ("weight", 10.0f);
    manager().loadPreviousPreset();
    EXPECT_EQ (manager().getCurrentPresetIndex(), 0);
    EXPECT_EQ (raw ("weight"), 50.0f);
    // Four loads, each raising one callback: loadPreset(9), the next step that stayed at 9,
    // loadPreset(0) and the previous step that stayed at 0.
    EXPECT_EQ (callbacks, 4);

    manager().loadPreset (8);
    manager().loadNextPreset();
    EXPECT_EQ (manager().getCurrentPresetIndex(), 9);
    manager().loadPreviousPreset();
    EXPECT_EQ (manager().getCurrentPresetIndex(), 8);

    callbacks = 0;
    // Out of range on both sides: neither call changes the current preset or raises a callback.
    manager().loadPreset (-1);
    manager().loadPreset (10);
    EXPECT_EQ (manager().getCurrentPresetIndex(), 8);
    EXPECT_EQ (callbacks, 0);
}

TEST_F (PresetManagerTest, LoadingAFactoryPresetSetsTheSixValuesEachInItsOwnGestureAndNothingElse)
{
    set ("gain", 6.0f);
    set ("delta", 1.0f);
    set ("matchLevel", 1.0f);
    set ("bypass", 1.0f);
    // Moved off -14, so the load below has to put the unused target back.
    set ("targetLufs", -8.0f);

    testsupport::GestureLog recorder (*processor);
    manager().loadPreset (5); // "Mix Bus 2 dB": MIX, its AMOUNT, and TARGET back at its default
    // One gesture per preset id, in id order. Gain, delta, matchLevel and bypass get no gesture,
    // so the values set above survive the load.
    EXPECT_EQ (recorder.steps(), testsupport::GestureLog::gesturesFor ({ "mode", "targetLufs", "targetGr", "ceiling", "weight", "release" }));

    EXPECT_EQ (raw ("mode"), 0.0f);
    EXPECT_EQ (raw ("targetGr"), 2.0f);
    // Mode 0 does not use targetLufs, but the table stores -14 for it and the load applies it.
    EXPECT_EQ (raw ("targetLufs"), -14.0f);
    EXPECT_EQ (raw ("gain"), 6.0f);
    EXPECT_EQ (raw ("delta"), 1.0f);
    EXPECT_EQ (raw ("matchLevel"), 1.0f);
    EXPECT_EQ (raw ("bypass"), 1.0f);
    EXPECT_EQ (manager().getCurrentPresetName(), "Mix Bus 2 dB");
    EXPECT_EQ (callbacks, 1);

    manager().loadPreset (3); // "Master Loud -9" puts AMOUNT back at 3
    // Master Loud stores targetGr 3, so the 2 left by Mix Bus does not stick.
    EXPECT_EQ (raw ("targetGr"), 3.0f);
    EXPECT_EQ (raw ("targetLufs"), -9.0f);
}

TEST_F (PresetManagerTest, ModifiedMarkFollowsThePresetValuesOnly)
{
    manager().loadPreset (0);
    EXPECT_FALSE (manager().isCurrentPresetModified());

    // -0.9 is one step up from the preset's -1.0; the mark compares the current values with the
    // preset's values.
    set ("ceiling", -0.9f); // one step
    EXPECT_TRUE (manager().isCurrentPresetModified());
    set ("ceiling", -1.0f);
    // Going back to the stored value clears the mark, so the mark depends on the values only, not
    // on whether anything was touched.
    EXPECT_FALSE (manager().isCurrentPresetModified());

    for (const auto* id : { "gain", "delta", "matchLevel", "bypass" })
        set (id, 1.0f);
    // These four ids are outside the presets, so changing them never marks the preset modified.
    EXPECT_FALSE (manager().isCurrentPresetModified());
}

TEST_F (PresetManagerTest, AUserFileWithOnlyCeilingAppliesAndComparesOnlyCeiling)
{
    writePreset ("ceiling only", "ceiling=\"-2.5\"");
    makeProcessor();
    set ("weight", 12.0f);

    testsupport::GestureLog recorder (*processor);
    manager().loadPreset (9);
    // Only the ids a file holds are applied, each in its own gesture; weight keeps the 12 set
    // before the load.
    EXPECT_EQ (recorder.steps(), testsupport::GestureLog::gesturesFor ({ "ceiling" }));
    EXPECT_EQ (raw ("ceiling"), -2.5f);
    EXPECT_EQ (raw ("weight"), 12.0f);
    EXPECT_EQ (manager().getCurrentPresetName(), "ceiling only");

    set ("weight", 70.0f);
    // weight is not in the file, so changing it does not count as a modification.
    EXPECT_FALSE (manager().isCurrentPresetModified());
    set ("ceiling", -2.4f);
    EXPECT_TRUE (manager().isCurrentPresetModified());

    // The file goes bad behind the manager's back: not modified, loads nothing.
    ASSERT_TRUE (writeBytes (userFile ("ceiling only"), bytesOf ("damaged beyond repair, and long enough to look like one")));
    // With the file unreadable there is nothing to compare against, so the mark is off.
    EXPECT_FALSE (manager().isCurrentPresetModified());
    callbacks = 0;
    manager().loadPreset (9);
    // The failed load applies nothing: ceiling keeps -2.4 and no callback is raised.
    EXPECT_EQ (raw ("ceiling"), -2.4f);
    EXPECT_EQ (callbacks, 0);
    EXPECT_EQ (manager().getNumPresets(), 10); // not rescanned
}

TEST_F (PresetManagerTest, SavingUsesTheTrimmedNameAndReplacesASavedPresetOfTheSameName)
{
    set ("weight", 21.0f);
    ASSERT_TRUE (manager().saveUserPreset ("  My Preset  "));
    EXPECT_TRUE (userFile ("My Preset").existsAsFile());
    EXPECT_THAT (listedNames(), ElementsAre ("My Preset"));
    // The only user preset, so it comes right after the nine factory presets, at index 9.
    EXPECT_EQ (manager().getCurrentPresetIndex(), 9);
    EXPECT_EQ (manager().getCurrentPresetName(), "My Preset");
    // The saved preset becomes current, with the values just written, so it is unmodified.
    EXPECT_FALSE (manager().isCurrentPresetModified());
    EXPECT_EQ (callbacks, 1);

    set ("weight", 22.0f);
    EXPECT_TRUE (manager().isCurrentPresetModified());
    ASSERT_TRUE (manager().saveUserPreset ("My Preset"));
    // Saving under the same name replaces the file rather than adding a second entry.
    EXPECT_THAT (listedNames(), ElementsAre ("My Preset"));
    EXPECT_FALSE (manager().isCurrentPresetModified());

    PresetValues values;
    ASSERT_TRUE (readPresetFile (userFile ("My Preset"), values));
    // The file on disk holds the value from the second save.
    EXPECT_EQ (values.at ("weight"), 22.0f);
}

TEST_F (PresetManagerTest, NamesWithNothingLegalLeftSaveNothing)
{
    manager().loadPreset (2);
    callbacks = 0;
    // Empty, only blanks, only characters that are illegal in file names, and blanks around
    // illegal characters: once trimmed and cleaned, each leaves nothing to save.
    for (const auto* name : { "", "    ", "\"#@,;:<>*^|?\\/", "  ::??  " })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (manager().saveUserPreset (name));
    }
    // A refused save writes nothing at all, not even a temporary file.
    EXPECT_EQ (home.presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (manager().getCurrentPresetIndex(), 2);
    EXPECT_EQ (callbacks, 0);
}

// A file name holds 255 units of its file system: bytes of UTF-8 on Linux
// (and under Wine, which keeps its files there), UTF-16 units on Windows
// (where a plain path also ends at 259 characters).
// Every name up to that limit saves whole, one character more is refused by
// the name check and shortened by a save, never lost; the file and the
// temporary file it is written through both have to fit.
TEST_F (PresetManagerTest, NamesSaveWholeUpToTheFileSystemsLimitInItsOwnUnits)
{
    // The length of ".mrvspreset", dot included.
    const int extension = 11; // ".mrvspreset"
    // For one character: its length in UTF-8 bytes and in UTF-16 units.
    struct Case { const char* utf8; int bytes; int utf16Units; };
    const Case cases[] = {
        { "a", 1, 1 },
        { "\xc3\xbc", 2, 1 },         // ü
        { "\xe3\x81\x82", 3, 1 },     // あ
        { "\xf0\xa0\x80\x80", 4, 2 }, // U+20000, a kanji beyond the 16-bit range
    };
    int weight = 0;
    for (const auto& c : cases)
    {
        const auto character = juce::String::fromUTF8 (c.utf8);
       #if defined(_WIN32)
        const int separator = 1;
        // Room left by the 259-character path. For example, with a 100-character folder path and
        // "a": (259 - 100 - 1 - 11) / 1 = 147 characters.
        const int pathRoom = (259 - home.presetFolder().getFullPathName().length() - separator - extension) / c.utf16Units;
        // Under Wine the file lands on a Linux file system, so the limit is counted in bytes there
        // instead of UTF-16 units.
        const int nameRoom = (255 - extension) / (platform::isRunningUnderWine() ? c.bytes : c.utf16Units);
        // The name is also capped at 128 characters, whatever the file system allows.
        const int longest = std::min ({ 128, nameRoom, pathRoom });
       #else
        // For example, U+20000 takes 4 bytes: (255 - 11) / 4 = 61 characters, that is 244 bytes of
        // name. For "a" the 128 cap wins over 244.
        const int longest = std::min (128, (255 - extension) / c.bytes);
       #endif
        const auto name = juce::String::repeatedString (character, longest);
        SCOPED_TRACE ((juce::String (longest) + " x " + character).toStdString());

        EXPECT_TRUE (manager().canSaveWholePresetName (name));
        // One character past the limit fails the check.
        EXPECT_FALSE (manager().canSaveWholePresetName (name + character));
        EXPECT_TRUE (manager().canSaveWholePresetName ("  " + name + " ")) << "blanks around it are trimmed";

        set ("weight", static_cast<float> (++weight));
        ASSERT_TRUE (manager().saveUserPreset (name));
        EXPECT_TRUE (userFile (name).existsAsFile());
        EXPECT_EQ (manager().getCurrentPresetName(), name);

        set ("weight", static_cast<float> (++weight));
        // The save still succeeds, but the name is cut back to the limit. It therefore replaces
        // the file saved just above, which now holds the newer weight.
        ASSERT_TRUE (manager().saveUserPreset (name + character));
        EXPECT_EQ (manager().getCurrentPresetName(), name);
        PresetValues values;
        ASSERT_TRUE (readPresetFile (userFile (name), values));
        EXPECT_EQ (values.at ("weight"), static_cast<float> (weight));

        // An export's temporary file fits wherever its target does.
        const auto exported = home.presetFolder().getParentDirectory().getChildFile (name + ".mrvspreset");
        EXPECT_TRUE (manager().exportPresetToFile (exported));
        EXPECT_TRUE (exported.existsAsFile());
    }
    // One file for each of the four cases, because each second save replaced the first one.
    EXPECT_EQ (home.presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 4)
        << "no temporary file is left behind";
}

// Windows writes no file named after a device (CON, PRN, AUX, NUL, COM0-9,
// LPT0-9, CONIN$, CONOUT$, whatever the case, the extension or the spaces
// before it). Such a name is saved with an underscore after its first part,
// on every system, and listed as typed.
TEST_F (PresetManagerTest, DeviceNamesSaveUnderALegalFileNameAndListAsTyped)
{
    // typed is the name passed to the save, fileStem the file name without its extension, and
    // listed the name the manager shows.
    struct Case { const char* typed; const char* fileStem; const char* listed; };
    const Case cases[] = {
        { "con", "con_", "con" },
        { "Aux", "Aux_", "Aux" },
        { "nul.txt", "nul_.txt", "nul.txt" },
        { "COM1", "COM1_", "COM1" },
        { "Com0", "Com0_", "Com0" },
        { "lpt9", "lpt9_", "lpt9" },
        { "LPT\xc2\xb2", "LPT\xc2\xb2_", "LPT\xc2\xb2" },
        { "CONIN$", "CONIN$_", "CONIN$" },
        { "conout$.bak", "conout$_.bak", "conout$.bak" },
        { "  PRN  ", "PRN_", "PRN" },
        { "prn.", "prn_.", "prn." },
        { "Nul .mix", "Nul _.mix", "Nul .mix" },
        { "Aux_", "Aux__", "Aux_" },   // a name of its own, beside "Aux"
        { "com10", "com10", "com10" }, // no devices
        { "auxiliary", "auxiliary", "auxiliary" },
        { "mix.aux", "mix.aux", "mix.aux" },
    };
    const int count = static_cast<int> (std::size (cases));
    for (int i = 0; i < count; ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.typed);
        set ("weight", static_cast<float> (i + 1));
        // Each case saves a distinct weight, i + 1, so the reload below can tell the files apart.
        ASSERT_TRUE (manager().saveUserPreset (juce::String::fromUTF8 (c.typed)));
        EXPECT_TRUE (userFile (juce::String::fromUTF8 (c.fileStem)).existsAsFile());
        EXPECT_EQ (manager().getCurrentPresetName(), juce::String::fromUTF8 (c.listed));
    }

    // The new instance reads the files from disk, so the listed names come from the file names
    // alone.
    makeProcessor(); // another instance lists the folder
    ASSERT_EQ (manager().getNumPresets(), 9 + count);
    const auto names = listedNames();
    for (int i = 0; i < count; ++i)
    {
        const auto listed = juce::String::fromUTF8 (cases[i].listed);
        SCOPED_TRACE (cases[i].listed);
        const auto found = std::find (names.begin(), names.end(), listed);
        ASSERT_NE (found, names.end());
        // User presets start at index 9, so the position in the sorted list gives the preset
        // index.
        manager().loadPreset (9 + static_cast<int> (found - names.begin()));
        EXPECT_EQ (raw ("weight"), static_cast<float> (i + 1));
        EXPECT_EQ (manager().getCurrentPresetName(), listed);
    }
}

TEST_F (PresetManagerTest, DeletingRemovesOnlyTheCurrentUserPreset)
{
    ASSERT_TRUE (manager().saveUserPreset ("first"));
    ASSERT_TRUE (manager().saveUserPreset ("second"));
    callbacks = 0;

    manager().loadPreset (1);
    // A factory preset is current, so nothing is deleted.
    EXPECT_FALSE (manager().deleteCurrentUserPreset());
    manager().loadPreset (9); // "first"
    ASSERT_TRUE (manager().importPresetFromFile (userFile ("second")));
    EXPECT_FALSE (manager().deleteCurrentUserPreset()); // none current after an import
    EXPECT_EQ (manager().getNumPresets(), 11);
    // Three callbacks: loadPreset(1), loadPreset(9) and the import.
    EXPECT_EQ (callbacks, 3);

    manager().loadPreset (10);
    ASSERT_TRUE (manager().deleteCurrentUserPreset());
    EXPECT_FALSE (userFile ("second").exists());
    EXPECT_TRUE (userFile ("first").exists());
    EXPECT_THAT (listedNames(), ElementsAre ("first"));
    EXPECT_EQ (manager().getCurrentPresetIndex(), -1);
    // Two more callbacks: the load and the delete. After a delete no preset is current.
    EXPECT_EQ (callbacks, 5);

    // A file already removed by someone else counts as deleted.
    manager().loadPreset (9);
    ASSERT_TRUE (userFile ("first").deleteFile());
    // The file is already gone, yet the delete succeeds and the entry leaves the list, which
    // shrinks back to the nine factory presets.
    EXPECT_TRUE (manager().deleteCurrentUserPreset());
    EXPECT_EQ (manager().getNumPresets(), 9);
}

// Where the file system tells case apart, "A" and "a" are two presets: each
// operation reaches the file of its own name.
TEST_F (PresetManagerTest, PresetsWhoseNamesDifferOnlyInCaseStayApart)
{
    // Two files named "A" and "a" cannot both exist here.
    if (! juce::File::areFileNamesCaseSensitive())
        GTEST_SKIP() << "file names here ignore case";

    set ("weight", 11.0f);
    ASSERT_TRUE (manager().saveUserPreset ("A"));
    set ("weight", 77.0f);
    ASSERT_TRUE (manager().saveUserPreset ("a"));
    // Upper case first for names equal when case is ignored, as the scan test also shows.
    EXPECT_THAT (listedNames(), ElementsAre ("A", "a"));
    EXPECT_EQ (manager().getCurrentPresetIndex(), 10);
    EXPECT_EQ (manager().getCurrentPresetName(), "a");

    manager().loadPreset (9);
    EXPECT_EQ (raw ("weight"), 11.0f);
    EXPECT_EQ (manager().getCurrentPresetName(), "A");

    // Stepping moves between the two names by index, reaching the file of each name.
    manager().loadNextPreset();
    EXPECT_EQ (raw ("weight"), 77.0f);
    EXPECT_EQ (manager().getCurrentPresetIndex(), 10);
    EXPECT_EQ (manager().getCurrentPresetName(), "a");
    EXPECT_FALSE (manager().isCurrentPresetModified());

    manager().loadPreviousPreset();
    EXPECT_EQ (manager().getCurrentPresetIndex(), 9);
    EXPECT_EQ (raw ("weight"), 11.0f);

    manager().loadPreset (10);
    // Deletes only the file of "a"; "A" stays on disk and in the list.
    ASSERT_TRUE (manager().deleteCurrentUserPreset());
    EXPECT_FALSE (userFile ("a").exists());
    EXPECT_TRUE (userFile ("A").existsAsFile());
    EXPECT_THAT (listedNames(), ElementsAre ("A"));
}

TEST_F (PresetManagerTest, ImportAppliesTheFileAndLeavesNoPresetCurrent)
{
    const auto elsewhere = home.getFolder().getChildFile ("shared/their preset.mrvspreset");
    set ("release", 77.0f);
    set ("mode", 0.0f);
    // Exporting writes the current values to a file and raises no callback.
    ASSERT_TRUE (manager().exportPresetToFile (elsewhere));
    EXPECT_EQ (callbacks, 0);

    manager().loadPreset (2);
    callbacks = 0;
    testsupport::GestureLog recorder (*processor);
    ASSERT_TRUE (manager().importPresetFromFile (elsewhere));
    // An import applies all six ids in id order, like a factory load.
    EXPECT_EQ (recorder.steps(), testsupport::GestureLog::gesturesFor ({ "mode", "targetLufs", "targetGr", "ceiling", "weight", "release" }));
    EXPECT_EQ (raw ("release"), 77.0f);
    EXPECT_EQ (raw ("mode"), 0.0f);
    EXPECT_EQ (manager().getCurrentPresetIndex(), -1);
    // With no current preset there is nothing to compare against, so the mark is off.
    EXPECT_FALSE (manager().isCurrentPresetModified());
    EXPECT_EQ (callbacks, 1);

    // A file that does not read changes nothing.
    manager().loadPreset (2);
    callbacks = 0;
    const auto junk = home.getFolder().getChildFile ("junk.mrvspreset");
    // A file that has the extension but cannot be opened as a preset.
    ASSERT_TRUE (writeBytes (junk, bytesOf ("QSPK but nothing behind it that could ever open, not at all")));
    EXPECT_FALSE (manager().importPresetFromFile (junk));
    EXPECT_FALSE (manager().importPresetFromFile (home.getFolder().getChildFile ("missing.mrvspreset")));
    EXPECT_EQ (manager().getCurrentPresetIndex(), 2);
    // Preset 2, Master Thick, stores release 40; the failed imports left it in place.
    EXPECT_EQ (raw ("release"), 40.0f);
    EXPECT_EQ (callbacks, 0);
}

TEST_F (PresetManagerTest, ExportKeepsTheCurrentPresetAndTheListUntilTheNextScan)
{
    manager().loadPreset (4);
    callbacks = 0;
    ASSERT_TRUE (manager().exportPresetToFile (userFile ("exported")));
    EXPECT_EQ (manager().getCurrentPresetIndex(), 4);
    // The exported file lands in the user folder, but the list stays at 9 until the next scan.
    EXPECT_EQ (manager().getNumPresets(), 9);
    EXPECT_EQ (callbacks, 0);

    manager().rescanUserPresets();
    EXPECT_THAT (listedNames(), ElementsAre ("exported"));
}

TEST_F (PresetManagerTest, FailingRandomGeneratorMakesSaveAndExportReportFalseWithNothingWritten)
{
    manager().loadPreset (3);
    callbacks = 0;
    {
        // The presets fail only while source lives; the block ends before the checks below.
        auto source = failingRandomGenerator();
        EXPECT_FALSE (manager().saveUserPreset ("never"));
        EXPECT_FALSE (manager().exportPresetToFile (home.getFolder().getChildFile ("never.mrvspreset")));
    }
    EXPECT_EQ (home.presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE (home.getFolder().getChildFile ("never.mrvspreset").exists());
    // A failed save changes neither the current preset nor the list, and raises no callback.
    EXPECT_EQ (manager().getCurrentPresetIndex(), 3);
    EXPECT_EQ (manager().getNumPresets(), 9);
    EXPECT_EQ (callbacks, 0);
}

TEST_F (PresetManagerTest, CurrentPresetTravelsWithThePluginState)
{
    // A state naming factory preset 4 (with the default values) makes it
    // current without applying it.
    {
        MarvestaProcessor other;
        // Only the preset property is set; every parameter keeps its default.
        other.parameters.state.setProperty ("qsPresetFactory", 4, nullptr);
        const auto block = stateOf (other);
        processor->setStateInformation (block.getData(), (int) block.getSize());
    }
    EXPECT_EQ (manager().getCurrentPresetIndex(), 4);
    EXPECT_EQ (manager().getCurrentPresetName(), "Master Club -9");
    // Master Club stores ceiling -0.3, but the state kept the default -1.0, so the preset is
    // current but not applied and shows as modified.
    EXPECT_EQ (raw ("ceiling"), -1.0f);
    EXPECT_TRUE (manager().isCurrentPresetModified());

    // A user preset, in an instance that lists the same folder.
    ASSERT_TRUE (manager().saveUserPreset ("mine"));
    const auto block = stateOf (*processor);
    MarvestaProcessor second;
    // The second instance scans the same temporary folder, so it finds the file the state names.
    second.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (second.getPresetManager().getCurrentPresetName(), "mine");

    // A state that names no preset leaves none current.
    MarvestaProcessor fresh;
    const auto none = stateOf (fresh);
    // The state of an untouched processor holds no preset property, so loading it clears the
    // current preset.
    second.setStateInformation (none.getData(), (int) none.getSize());
    EXPECT_EQ (second.getPresetManager().getCurrentPresetIndex(), -1);
}

TEST_F (PresetManagerTest, StoredPathsAreMatchedAsTheFileSystemComparesThemAndOnlyWhenTheyAreFullPaths)
{
    writePreset ("Loud", "weight=\"90\"");
    makeProcessor();
    const juce::Identifier fileKey ("qsPresetFile"), factoryKey ("qsPresetFactory");

    // Another letter case names another file where the file system tells
    // case apart, and the same file where it does not.
    processor->parameters.state.setProperty (fileKey, userFile ("LOUD").getFullPathName(), nullptr);
    // Whether "LOUD" finds the file "Loud" depends on the file system, matching how it compares
    // names.
    EXPECT_EQ (manager().getCurrentPresetIndex(), juce::File::areFileNamesCaseSensitive() ? -1 : 9);
    processor->parameters.state.setProperty (fileKey, userFile ("Loud").getFullPathName(), nullptr);
    EXPECT_EQ (manager().getCurrentPresetIndex(), 9);

    // A relative path never matches, even though a file with this name exists in the folder.
    processor->parameters.state.setProperty (fileKey, "Loud.mrvspreset", nullptr);
    EXPECT_EQ (manager().getCurrentPresetIndex(), -1);
    EXPECT_FALSE (manager().isCurrentPresetModified());

    // A factory index beyond the table: no current preset.
    processor->parameters.state.setProperty (factoryKey, 9, nullptr);
    EXPECT_EQ (manager().getCurrentPresetIndex(), -1);
    EXPECT_EQ (manager().getCurrentPresetName(), "");
    EXPECT_FALSE (manager().isCurrentPresetModified());

    // The index as a restored state holds it: text, read like an integer.
    // Numbers beyond int never wrap around into the table.
    const std::pair<const char*, int> texts[] = { { "4", 4 }, { " 4.7", 4 }, { "-3", -1 }, { "4294967300", -1 },
                                                  { "-2147483648", -1 }, { "99999999999999999999", -1 } };
    for (const auto& [text, expected] : texts)
    {
        processor->parameters.state.setProperty (factoryKey, juce::String (text), nullptr);
        EXPECT_EQ (manager().getCurrentPresetIndex(), expected) << text;
    }
}

#if ! defined(_WIN32) // Windows' application-data folder does not come from HOME
TEST_F (PresetManagerTest, WithoutAnApplicationDataFolderNoUserFolderIsUsed)
{
    // A HOME that gives no full path: the folder cannot be determined.
    setenv ("HOME", "relative-home", 1);
    makeProcessor();
    EXPECT_EQ (manager().getUserPresetFolder(), juce::File());
    // Only the nine factory presets.
    EXPECT_EQ (manager().getNumPresets(), 9);
    EXPECT_FALSE (manager().saveUserPreset ("nowhere"));
    // Nothing is created relative to the working directory, neither the folder nor the file.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative-home").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("nowhere.mrvspreset").exists());
}
#endif

TEST_F (PresetManagerTest, FolderOverrideReplacesTheDefaultFolder)
{
    const auto folder = home.getFolder().getChildFile ("elsewhere");
    ASSERT_TRUE (writeBytes (folder.getChildFile ("there.mrvspreset"), presetFileBytesWithXml (presetXml ("weight=\"3\""))));
    // The override only takes effect in the list after the rescan below.
    manager().setUserPresetFolderOverride (folder.getFullPathName());
    manager().rescanUserPresets();
    EXPECT_THAT (listedNames(), ElementsAre ("there"));

    ASSERT_TRUE (manager().saveUserPreset ("here"));
    EXPECT_TRUE (folder.getChildFile ("here.mrvspreset").existsAsFile());
    // The save goes to the override folder and joins its list, sorted.
    EXPECT_THAT (listedNames(), ElementsAre ("here", "there"));
}
