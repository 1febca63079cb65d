/*
 * Seals a compressed preset payload into the fixed-layout container and opens it again, using
 * libsodium's XChaCha20-Poly1305 AEAD. buildPresetKey assembles the 32-byte key in a caller's
 * buffer. sealPresetContainer draws a fresh nonce, writes the header and encrypts the payload with
 * the header as associated data. openPresetContainer checks length, magic, product tag and version
 * before it verifies and decrypts. Both call ensureSodium before using libsodium.
 */
#include "engine/presets/PresetContainer.h"

#include <algorithm>
#include <stdexcept>

#include <sodium.h>

#include "engine/presets/PresetKeyTables.h"
#include "platform/Platform.h"

namespace marvesta
{
namespace
{
    constexpr std::uint8_t containerMagic[4] = { 'Q', 'S', 'P', 'K' };
    constexpr std::size_t versionOffset = 4;
    constexpr std::size_t productTagOffset = 6;
    constexpr std::size_t nonceOffset = 10;

    // The layout constants must equal libsodium's sizes for this cipher; any mismatch stops the
    // build.
    static_assert (crypto_aead_xchacha20poly1305_ietf_KEYBYTES == presetKeySize);
    static_assert (crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == presetNonceSize);
    static_assert (crypto_aead_xchacha20poly1305_ietf_ABYTES == presetTagSize);
    static_assert (nonceOffset + presetNonceSize == presetHeaderSize);

    // libsodium picks its fastest implementations in sodium_init (thread-safe,
    // and cheap after the first call). Its result only concerns libsodium's
    // own random generator, which is not used here: the AEAD functions work
    // either way.
    void ensureSodium() noexcept
    {
        // A function-local static, so sodium_init runs once per module, however many threads get
        // here.
        static const int initialised = sodium_init();
        (void) initialised;
    }

    void xorHalves (std::uint8_t* out, const volatile unsigned char* a, const volatile unsigned char* b) noexcept
    {
        for (int i = 0; i < 8; ++i)
            out[i] = static_cast<std::uint8_t> (a[i] ^ b[i]);
    }
}

void buildPresetKey (std::uint8_t (&key)[presetKeySize]) noexcept
{
    using namespace presetkey;
    // Each 8-byte quarter of the key is the XOR of the first half of one table with the second
    // half of another; across the four quarters each table's two halves are used once.
    xorHalves (key + 0,  table0 + 0, table2 + 8);
    xorHalves (key + 8,  table3 + 0, table1 + 8);
    xorHalves (key + 16, table1 + 0, table3 + 8);
    xorHalves (key + 24, table2 + 0, table0 + 8);
}

PresetBytes sealPresetContainer (const std::uint8_t (&productTag)[presetProductTagSize],
                                 const std::uint8_t (&key)[presetKeySize],
                                 const PresetBytes& payload)
{
    std::uint8_t nonce[presetNonceSize];
    // The nonce is drawn first, so a failing generator throws before anything is built.
    if (! platform::fillRandomBytes (nonce, sizeof (nonce)))
        throw std::runtime_error ("BCryptGenRandom failed");

    ensureSodium();

    const std::size_t n = payload.size();
    // Zero-filled at payload size plus 50; a 100-byte payload gives 150 bytes, with ciphertext at
    // 34 to 133 and the tag at 134 to 149.
    PresetBytes container (n + presetContainerOverhead, 0);
    std::copy (std::begin (containerMagic), std::end (containerMagic), container.begin());
    container[versionOffset] = static_cast<std::uint8_t> (presetContainerVersion & 0xff);
    container[versionOffset + 1] = static_cast<std::uint8_t> (presetContainerVersion >> 8);
    std::copy (std::begin (productTag), std::end (productTag), container.begin() + productTagOffset);
    std::copy (std::begin (nonce), std::end (nonce), container.begin() + nonceOffset);

    // An empty payload still needs a valid pointer for the message.
    const std::uint8_t emptyMessage = 0;
    // The header must be complete before this call, because its 34 bytes are the associated data
    // the tag covers; ciphertext and tag go straight into the container.
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached (container.data() + presetHeaderSize,
                                                         container.data() + presetHeaderSize + n,
                                                         nullptr,
                                                         n > 0 ? payload.data() : &emptyMessage, n,
                                                         container.data(), presetHeaderSize,
                                                         nullptr,
                                                         container.data() + nonceOffset,
                                                         key);
    return container;
}

int openPresetContainer (const std::uint8_t (&productTag)[presetProductTagSize],
                         const std::uint8_t (&key)[presetKeySize],
                         const PresetBytes& container,
                         PresetBytes& payload)
{
    // The length test comes first so every later header read stays in bounds; 50 bytes, an empty
    // payload, is the minimum.
    if (container.size() < presetContainerOverhead
        || ! std::equal (std::begin (containerMagic), std::end (containerMagic), container.begin()))
        return presetContainerNotAContainer;

    if (! std::equal (std::begin (productTag), std::end (productTag), container.begin() + productTagOffset))
        return presetContainerWrongProduct;

    const auto version = static_cast<std::uint16_t> (container[versionOffset] | (container[versionOffset + 1] << 8));
    if (version != presetContainerVersion)
        return presetContainerWrongVersion;

    ensureSodium();

    const std::size_t n = container.size() - presetContainerOverhead;
    // At least one byte so data() is a valid pointer when n is 0; on success it is cut back to n.
    PresetBytes plain (std::max<std::size_t> (n, 1), 0);
    const std::uint8_t emptyCiphertext = 0;
    const int failed = crypto_aead_xchacha20poly1305_ietf_decrypt_detached (plain.data(),
                                                                            nullptr,
                                                                            n > 0 ? container.data() + presetHeaderSize : &emptyCiphertext, n,
                                                                            container.data() + presetHeaderSize + n,
                                                                            container.data(), presetHeaderSize,
                                                                            container.data() + nonceOffset,
                                                                            key);
    if (failed != 0)
    {
        // The buffer is wiped before it is freed, and payload keeps its former contents.
        sodium_memzero (plain.data(), plain.size());
        return presetContainerTagMismatch;
    }

    plain.resize (n);
    // Swapping hands over the decrypted buffer without a copy; payload's former bytes leave with
    // plain.
    payload.swap (plain);
    return presetContainerOpened;
}
}
