#pragma once

#include <juce_core/juce_core.h>

// How a typed preset name becomes the name of its file in the user preset
// folder, and how a listed file gets the typed name back.
//
// Windows keeps the names CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9 (also with
// the superscripts 1, 2 and 3), CONIN$ and CONOUT$ for devices, in any letter
// case, with any extension and with spaces before the extension: a file of
// such a name cannot be written. A preset named so gets an underscore at the
// end of the part before the first dot ("Aux" is saved as "Aux_", "nul.txt" as
// "nul_.txt"), on every system, so that the file can travel to Windows. A name
// that already carries underscores there gets one more ("Aux_" is saved as
// "Aux__"), and listing takes exactly one off again: every typed name has a
// file of its own and is listed as typed.
namespace marvesta
{
    // The most characters of a typed name that are kept (the legal-name rule
    // of juce::File shortens longer names).
    inline constexpr int maxPresetNameLength = 128;

    // The file that saving under the typed name writes in the folder: the
    // trimmed name without the characters that file names may not hold
    // (juce::File::createLegalFileName), a device name made legal, shortened
    // where the file or the temporary file it is written through would not
    // fit the folder, then ".mrvspreset". The empty file when no legal
    // character is left.
    juce::File presetFileFor (const juce::String& typedName, const juce::File& folder);

    // Whether presetFileFor keeps the whole typed name: at most
    // maxPresetNameLength characters once trimmed, and the file and its
    // temporary file within the folder's limits (platform::fileNameFits).
    // A name with no legal character yet counts as kept.
    bool presetNameFitsWhole (const juce::String& typedName, const juce::File& folder);

    // The name a preset file is listed under: its name without the
    // extension, less the underscore that made a device name legal.
    juce::String presetNameOfFile (const juce::File& file);

    // A file in the target's folder, not yet existing, through which the
    // target is written. Its name does not grow with the target's (26 ASCII
    // characters: a dot, "mrvs-", 16 hex digits, ".tmp"), so that a long
    // target name leaves room for it, and no scan for preset files lists one
    // that a crash left behind.
    juce::File temporaryFileBeside (const juce::File& target);
}
