#pragma once

#include <string_view>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/presets/PresetContainer.h"
#include "engine/presets/PresetValues.h"

// Preset files: the six preset values as one XML element, gzip-compressed and
// sealed in a preset container under the product tag "MRVS".
namespace marvesta
{
    inline constexpr const char* presetFileExtension = ".mrvspreset";

    // Files larger than this are no preset files and are not read (a
    // preset file is a few hundred bytes); likewise for the decompressed text,
    // so that a small file cannot expand without bound.
    inline constexpr juce::int64 maxPresetFileSize = 1 << 20;
    inline constexpr int maxPresetTextSize = 64 * 1024;

    // Deeper element nesting than this is refused before parsing: the XML
    // parser recurses once per level.
    inline constexpr int maxPresetElementDepth = 32;

    // Writes the six current values of the tree to the file, replacing an
    // existing file whole. False when the file could not be written; then an
    // existing file keeps its content. Throws std::runtime_error
    // ("BCryptGenRandom failed") before touching the file when no nonce can be
    // drawn.
    bool savePresetFile (juce::AudioProcessorValueTreeState& parameters, const juce::File& file);

    // Reads a preset file. True when it opened and held at least one of the
    // preset IDs; values then holds exactly the IDs found. On false, values is
    // unchanged.
    bool readPresetFile (const juce::File& file, PresetValues& values);

    // The stages of the two file operations, on bytes in memory.

    // The XML text of the current values of the six preset parameters.
    juce::String createPresetXmlText (juce::AudioProcessorValueTreeState& parameters);

    // gzip (level 9) of the text's UTF-8 bytes and one NUL byte.
    PresetBytes compressPresetText (const juce::String& xmlText);

    // A whole preset file's bytes: opens the container, then reads the payload.
    bool readPresetData (const PresetBytes& fileBytes, PresetValues& values);

    // A decrypted payload: decompresses and parses it.
    bool readPresetPayload (const PresetBytes& payload, PresetValues& values);

    // The decompressed text (UTF-8, up to its NUL if it has one): checks and
    // parses it.
    bool readPresetText (std::string_view utf8, PresetValues& values);
}
