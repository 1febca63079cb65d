#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The sealed container that holds a preset file's compressed payload:
//
//   offset 0       4 bytes  magic "QSPK"
//   offset 4       2 bytes  version, little-endian, 1
//   offset 6       4 bytes  product tag ("MRVS" for this product)
//   offset 10     24 bytes  nonce, fresh for every file
//   offset 34      n bytes  payload encrypted with XChaCha20
//   offset 34 + n 16 bytes  Poly1305 tag
//
// The 34 header bytes are the associated data, so every byte of the file is
// covered by the tag.
namespace marvesta
{
    using PresetBytes = std::vector<std::uint8_t>;

    inline constexpr std::size_t presetKeySize = 32;
    inline constexpr std::size_t presetProductTagSize = 4;
    inline constexpr std::size_t presetNonceSize = 24;
    inline constexpr std::size_t presetTagSize = 16;
    inline constexpr std::size_t presetHeaderSize = 34;
    inline constexpr std::size_t presetContainerOverhead = presetHeaderSize + presetTagSize;
    inline constexpr std::uint16_t presetContainerVersion = 1;

    // The product tag of MARVESTA's preset files.
    inline constexpr std::uint8_t marvestaProductTag[presetProductTagSize] = { 'M', 'R', 'V', 'S' };

    // Results of openPresetContainer.
    enum PresetContainerResult : int
    {
        presetContainerOpened = 0,
        presetContainerNotAContainer = 1,   // shorter than 50 bytes, or wrong magic
        presetContainerWrongProduct = 2,
        presetContainerWrongVersion = 3,
        presetContainerTagMismatch = 4      // altered, or sealed under another key
    };

    // Writes the preset key into the buffer. The caller wipes it
    // (sodium_memzero) as soon as the container is sealed or opened.
    void buildPresetKey (std::uint8_t (&key)[presetKeySize]) noexcept;

    // Seals the payload into a complete container with a fresh nonce.
    // Throws std::runtime_error ("BCryptGenRandom failed") when the system's
    // random generator fails.
    PresetBytes sealPresetContainer (const std::uint8_t (&productTag)[presetProductTagSize],
                                     const std::uint8_t (&key)[presetKeySize],
                                     const PresetBytes& payload);

    // Opens a container and returns a PresetContainerResult. Only on success
    // (0) is payload replaced by the decrypted bytes; otherwise it is left
    // as it was.
    int openPresetContainer (const std::uint8_t (&productTag)[presetProductTagSize],
                             const std::uint8_t (&key)[presetKeySize],
                             const PresetBytes& container,
                             PresetBytes& payload);
}
