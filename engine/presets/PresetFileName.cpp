#include "engine/presets/PresetFileName.h"

#include "engine/presets/PresetFile.h"
#include "platform/Platform.h"

namespace marvesta
{
namespace
{
    const juce::juce_wchar deviceMark = '_';

    bool isWindowsDeviceName (const juce::String& word)
    {
        const auto upper = word.toUpperCase();
        if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL"
            || upper == "CONIN$" || upper == "CONOUT$")
            return true;

        if (upper.length() != 4 || ! (upper.startsWith ("COM") || upper.startsWith ("LPT")))
            return false;
        const auto number = upper[3];
        return (number >= '0' && number <= '9') || number == 0xb9 || number == 0xb2 || number == 0xb3;
    }

    // Where the part before the first dot ends.
    int endOfFirstPart (const juce::String& stem)
    {
        const int dot = stem.indexOfChar ('.');
        return dot < 0 ? stem.length() : dot;
    }

    // Whether the part before the first dot is a device name once the
    // underscores and then the spaces at its end are set aside. Windows
    // itself ignores the spaces; the underscores are the marks this file
    // adds, so a name keeps this property whatever marks it gets.
    bool needsDeviceMark (const juce::String& stem)
    {
        const auto firstPart = stem.substring (0, endOfFirstPart (stem));
        return isWindowsDeviceName (firstPart.trimCharactersAtEnd (juce::String::charToString (deviceMark))
                                             .trimCharactersAtEnd (" "));
    }

    juce::String withDeviceMark (const juce::String& name)
    {
        if (! needsDeviceMark (name))
            return name;
        const int end = endOfFirstPart (name);
        return name.substring (0, end) + juce::String::charToString (deviceMark) + name.substring (end);
    }

    juce::String temporaryName (juce::uint64 number)
    {
        return ".mrvs-" + juce::String::toHexString (static_cast<juce::int64> (number)).paddedLeft ('0', 16) + ".tmp";
    }

    std::string utf8 (const juce::String& text) { return text.toStdString(); }

    // The preset file and the temporary file it is written through.
    bool fitsFolder (const juce::String& fileName, const juce::File& folder)
    {
        const auto path = utf8 (folder.getFullPathName());
        return platform::fileNameFits (path, utf8 (fileName))
            && platform::fileNameFits (path, utf8 (temporaryName (0)));
    }

    juce::String fileNameFor (const juce::String& legalName)
    {
        return withDeviceMark (legalName) + presetFileExtension;
    }
}

juce::File presetFileFor (const juce::String& typedName, const juce::File& folder)
{
    auto name = juce::File::createLegalFileName (typedName.trim()).substring (0, maxPresetNameLength);
    while (name.isNotEmpty() && ! fitsFolder (fileNameFor (name), folder))
        name = name.dropLastCharacters (1).trimEnd();

    return name.isEmpty() ? juce::File() : folder.getChildFile (fileNameFor (name));
}

bool presetNameFitsWhole (const juce::String& typedName, const juce::File& folder)
{
    const auto trimmed = typedName.trim();
    if (trimmed.length() > maxPresetNameLength)
        return false;
    const auto name = juce::File::createLegalFileName (trimmed);
    return name.isEmpty() || fitsFolder (fileNameFor (name), folder);
}

juce::String presetNameOfFile (const juce::File& file)
{
    const auto stem = file.getFileNameWithoutExtension();
    const int end = endOfFirstPart (stem);
    if (end == 0 || stem[end - 1] != deviceMark || ! needsDeviceMark (stem))
        return stem;
    return stem.substring (0, end - 1) + stem.substring (end);
}

juce::File temporaryFileBeside (const juce::File& target)
{
    // 64 random bits: a name already taken is all but impossible, and a
    // folder that answers "exists" for everything must not hold the caller.
    const auto folder = target.getParentDirectory();
    juce::Random random;
    juce::File file;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        file = folder.getChildFile (temporaryName (static_cast<juce::uint64> (random.nextInt64())));
        if (! file.exists())
            break;
    }
    return file;
}
}
