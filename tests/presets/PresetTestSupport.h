/*
 * Helpers that turn preset text into bytes, compress it, seal it under the build key, and write or
 * read files for the preset tests. ScopedRandomSource swaps in a nonce source while it lives, so
 * sealed output can be made repeatable or made to fail.
 */
#pragma once

#include <cstring>

#include <gtest/gtest.h>
#include <sodium.h>

#include "engine/presets/PresetContainer.h"
#include "engine/presets/PresetFile.h"
#include "platform/Platform.h"
#include "tests/support/TemporaryHome.h"

// Replaces the system random generator for the life of the object.
struct ScopedRandomSource
{
    explicit ScopedRandomSource (marvesta::platform::RandomSource source)
    {
        marvesta::platform::setRandomSourceForTesting (std::move (source));
    }
    // An empty source is set when the object dies, so the replacement lasts as long as the scope.
    ~ScopedRandomSource() { marvesta::platform::setRandomSourceForTesting ({}); }
};

inline ScopedRandomSource failingRandomGenerator()
{
    // Returned as a prvalue, so C++17 elision builds it straight into the caller's object and only
    // that one destructor clears the source; until then, every request for random bytes reports
    // failure.
    return ScopedRandomSource ([] (void*, std::size_t) { return false; });
}

inline marvesta::PresetBytes bytesOf (const juce::String& text, bool withNul = true)
{
    const auto* utf8 = text.toRawUTF8();
    // strlen stops at the first zero byte; with withNul the terminator is added back, so "ab"
    // gives 61 62 00, and without it 61 62.
    marvesta::PresetBytes bytes (utf8, utf8 + std::strlen (utf8));
    if (withNul)
        bytes.push_back (0);
    return bytes;
}

// gzip (or, with window bits 15, zlib) at level 9 of any bytes.
inline marvesta::PresetBytes gzipBytes (const marvesta::PresetBytes& bytes, int windowBits = 31)
{
    juce::MemoryOutputStream out;
    {
        // The compressor sits in its own scope so that its destructor finishes the stream before
        // the output's data is read.
        juce::GZIPCompressorOutputStream gzip (out, 9, windowBits);
        gzip.write (bytes.data(), bytes.size());
    }
    const auto* begin = static_cast<const std::uint8_t*> (out.getData());
    return marvesta::PresetBytes (begin, begin + out.getDataSize());
}

// Seals a payload under this build's key, as a preset file holds it.
inline marvesta::PresetBytes sealWithBuildKey (const marvesta::PresetBytes& payload,
                                               const std::uint8_t (&productTag)[4] = marvesta::marvestaProductTag)
{
    std::uint8_t key[marvesta::presetKeySize];
    marvesta::buildPresetKey (key);
    auto container = marvesta::sealPresetContainer (productTag, key, payload);
    // The key is wiped from the stack once the container is made.
    sodium_memzero (key, sizeof (key));
    return container;
}

// The bytes of a preset file whose XML text is the given one.
inline marvesta::PresetBytes presetFileBytesWithXml (const juce::String& xmlText)
{
    return sealWithBuildKey (marvesta::compressPresetText (xmlText));
}

inline bool writeBytes (const juce::File& file, const marvesta::PresetBytes& bytes)
{
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (bytes.data(), bytes.size());
}

inline marvesta::PresetBytes readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        return {};
    const auto* begin = static_cast<const std::uint8_t*> (block.getData());
    return marvesta::PresetBytes (begin, begin + block.getSize());
}

inline juce::String presetXml (const juce::String& attributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MarvestaPreset " + attributes + "/>\r\n";
}
