#include "engine/presets/PresetFile.h"

#include <string_view>

#include <sodium.h>

#include "engine/presets/FactoryPresets.h"
#include "engine/NumberText.h"
#include "engine/presets/PresetFileName.h"
#include "engine/XmlSafety.h"

namespace marvesta
{
namespace
{
    // Made while the module loads, released when it unloads.
    const juce::Identifier presetType ("MarvestaPreset");

    // Holds the key for one operation and wipes it however the scope is left.
    struct ScopedPresetKey
    {
        ScopedPresetKey() noexcept { buildPresetKey (bytes); }
        ~ScopedPresetKey() { sodium_memzero (bytes, sizeof (bytes)); }
        ScopedPresetKey (const ScopedPresetKey&) = delete;
        ScopedPresetKey& operator= (const ScopedPresetKey&) = delete;

        std::uint8_t bytes[presetKeySize];
    };

    // Replaces the file through a temporary file in the same folder, like
    // juce::File::replaceWithData, but only moves the temporary file over the
    // target when every byte reached the disk: replaceWithData ignores write
    // errors, so a full disk would replace a good file with a truncated one
    // and still report success. The temporary's name is short whatever the
    // target's (temporaryFileBeside): JUCE's own would add some 25 characters
    // to a name that may already be near the file system's limit.
    bool replaceFileWithData (const juce::File& target, const void* data, size_t numBytes)
    {
        juce::TemporaryFile temporary (target, temporaryFileBeside (target));
        {
            juce::FileOutputStream out (temporary.getFile());
            if (! out.openedOk() || ! out.write (data, numBytes))
                return false;
            out.flush();
            if (out.getStatus().failed())
                return false;
        }

        if (temporary.getFile().getSize() != static_cast<juce::int64> (numBytes))
            return false;

        return temporary.overwriteTargetFileWithTemporary();
    }

    // Reads a whole file of at most maxPresetFileSize bytes. The size is asked
    // before the file is opened, so pipes and devices (which report size 0)
    // are never opened and cannot block the caller.
    bool loadSmallFile (const juce::File& file, PresetBytes& bytes)
    {
        if (! file.existsAsFile())
            return false;

        const auto size = file.getSize();
        if (size < static_cast<juce::int64> (presetContainerOverhead) || size > maxPresetFileSize)
            return false;

        juce::FileInputStream in (file);
        if (! in.openedOk())
            return false;

        juce::MemoryBlock block;
        in.readIntoMemoryBlock (block, static_cast<ssize_t> (maxPresetFileSize) + 1);
        if (static_cast<juce::int64> (block.getSize()) != size)
            return false;

        const auto* begin = static_cast<const std::uint8_t*> (block.getData());
        bytes.assign (begin, begin + block.getSize());
        return true;
    }

    // Decompresses at most maxPresetTextSize bytes (and the NUL). False when
    // the stream holds more.
    bool decompress (const PresetBytes& payload, std::string& out)
    {
        juce::MemoryInputStream source (payload.data(), payload.size(), false);
        juce::GZIPDecompressorInputStream gzip (&source, false, juce::GZIPDecompressorInputStream::gzipFormat);

        char buffer[4096];
        for (;;)
        {
            const int got = gzip.read (buffer, static_cast<int> (sizeof (buffer)));
            if (got <= 0)
                return true;
            out.append (buffer, static_cast<size_t> (got));
            if (out.size() > static_cast<size_t> (maxPresetTextSize) + 1)
                return false;
        }
    }
}

juce::String createPresetXmlText (juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree tree (presetType);
    for (const auto& id : getPresetParameterIds())
    {
        if (const auto* value = parameters.getRawParameterValue (id))
            tree.setProperty (id, static_cast<double> (value->load()), nullptr);
    }

    const auto xml = tree.createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}

PresetBytes compressPresetText (const juce::String& xmlText)
{
    juce::MemoryOutputStream compressed (256);
    {
        juce::GZIPCompressorOutputStream gzip (compressed, 9, juce::GZIPCompressorOutputStream::windowBitsGZIP);
        gzip.writeString (xmlText);
    } // the gzip stream is finished when it goes

    const auto* begin = static_cast<const std::uint8_t*> (compressed.getData());
    return PresetBytes (begin, begin + compressed.getDataSize());
}

bool savePresetFile (juce::AudioProcessorValueTreeState& parameters, const juce::File& file)
{
    const auto payload = compressPresetText (createPresetXmlText (parameters));

    PresetBytes container;
    {
        ScopedPresetKey key;
        container = sealPresetContainer (marvestaProductTag, key.bytes, payload);
    }

    (void) file.getParentDirectory().createDirectory();
    return replaceFileWithData (file, container.data(), container.size());
}

bool readPresetPayload (const PresetBytes& payload, PresetValues& values)
{
    std::string bytes;
    return decompress (payload, bytes) && readPresetText (bytes, values);
}

bool readPresetText (std::string_view utf8, PresetValues& values)
{
    // The text ends at the NUL that the writer puts after it.
    const auto nul = utf8.find ('\0');
    if (nul != std::string_view::npos)
        utf8 = utf8.substr (0, nul);

    if (utf8.size() > static_cast<size_t> (maxPresetTextSize))
        return false;

    // A terminated copy: the UTF-8 check must not read beyond the text. The
    // safety check looks at the very string that is then parsed.
    const std::string bytes (utf8);
    if (! juce::CharPointer_UTF8::isValidString (bytes.c_str(), static_cast<int> (bytes.size())))
        return false;

    const auto text = juce::String::fromUTF8 (bytes.c_str(), static_cast<int> (bytes.size()));
    if (! isXmlSafeToParse (text, maxPresetElementDepth))
        return false;

    const auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return false;

    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid() || tree.getType() != presetType)
        return false;

    PresetValues found;
    for (const auto& id : getPresetParameterIds())
    {
        if (! tree.hasProperty (id))
            continue;

        // A value that is no finite 32-bit float (nan, inf, 1e39) would
        // reach the audio as NaN or infinity: such an entry counts as absent.
        if (const auto value = readFiniteFloat (tree.getProperty (id).toString()))
            found[id] = *value;
    }

    if (found.empty())
        return false;

    values = std::move (found);
    return true;
}

bool readPresetData (const PresetBytes& fileBytes, PresetValues& values)
{
    PresetBytes payload;
    int result;
    {
        ScopedPresetKey key;
        result = openPresetContainer (marvestaProductTag, key.bytes, fileBytes, payload);
    }

    return result == presetContainerOpened && readPresetPayload (payload, values);
}

bool readPresetFile (const juce::File& file, PresetValues& values)
{
    PresetBytes bytes;
    return loadSmallFile (file, bytes) && readPresetData (bytes, values);
}
}
