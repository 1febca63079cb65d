/*
 * Checks the preset container: first libsodium's XChaCha20-Poly1305 against a known answer, then
 * sealPresetContainer and openPresetContainer. The offsets the tests check show the layout. A
 * 34-byte header comes first: four magic bytes, two version bytes, four product bytes and the
 * 24-byte nonce. The ciphertext and a 16-byte tag follow, and the whole header is the associated
 * data. Opening returns 0 on success, 1 for a short input or wrong magic, 2 for another product, 3
 * for another version and 4 when the tag does not verify. A failed open leaves the output buffer
 * as it was, and random draws go through a source that tests can fix or make fail.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <stdexcept>

#include "engine/presets/PresetContainer.h"
#include "tests/presets/PresetTestSupport.h"

using namespace marvesta;

namespace
{
// Reads two hex digits at a time, stopping when either character of a pair is the terminator, so a
// trailing odd digit is dropped; "13b52e" gives three bytes.
PresetBytes fromHex (const char* hex)
{
    PresetBytes bytes;
    for (size_t i = 0; hex[i] != 0 && hex[i + 1] != 0; i += 2)
        bytes.push_back ((std::uint8_t) std::stoi (std::string (hex + i, 2), nullptr, 16));
    return bytes;
}

// Fails the test, returning before the copy, unless the hex holds exactly N bytes, e.g. 64 digits
// for a 32-byte key.
template <size_t N>
void copyHex (std::uint8_t (&out)[N], const char* hex)
{
    const auto bytes = fromHex (hex);
    ASSERT_EQ (bytes.size(), N);
    std::memcpy (out, bytes.data(), N);
}

const char* const vectorKey = "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f";
const char* const vectorNonce = "404142434445464748494a4b4c4d4e4f5051525354555657";
const char* const vectorAd = "50515253c0c1c2c3c4c5c6c7";
const char* const vectorPlaintext = "Ladies and Gentlemen of the class of '99: If I could offer you only one tip "
                                    "for the future, sunscreen would be it.";

// Seals with a nonce of the caller's choice, the way the container does it.
ScopedRandomSource fixedNonce (const PresetBytes& nonce)
{
    // Answers only a request for exactly as many bytes as the given nonce and reports failure for
    // any other length, so the seal can take these bytes only as one whole nonce.
    return ScopedRandomSource ([nonce] (void* out, std::size_t n) {
        if (n != nonce.size())
            return false;
        std::memcpy (out, nonce.data(), n);
        return true;
    });
}

// A container sealed by hand with any header bytes: the tag is valid for
// exactly this header.
PresetBytes sealWithHeader (const std::uint8_t (&header)[presetHeaderSize], const std::uint8_t (&key)[presetKeySize],
                            const PresetBytes& payload)
{
    // The payload size plus presetContainerOverhead; the 24-byte fixture payload gives 74 bytes.
    PresetBytes container (payload.size() + presetContainerOverhead);
    std::memcpy (container.data(), header, presetHeaderSize);
    // Ciphertext goes right after the header and the tag right after the ciphertext. The
    // associated data is the header just copied and the nonce is read from header offset 10, so
    // the tag covers every header byte, the nonce included.
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached (container.data() + presetHeaderSize,
                                                         container.data() + presetHeaderSize + payload.size(), nullptr,
                                                         payload.data(), payload.size(), container.data(), presetHeaderSize,
                                                         nullptr, container.data() + 10, key);
    return container;
}

// Each test builds the key afresh and has it zeroed afterwards; payload is what gets sealed, and
// untouched is what an output buffer holds before an open that must fail.
struct ContainerTest : ::testing::Test
{
    void SetUp() override
    {
        // sodium_init returns a negative value only on failure, so any non-negative result lets
        // the test go on.
        ASSERT_GE (sodium_init(), 0);
        buildPresetKey (key);
    }
    void TearDown() override { sodium_memzero (key, sizeof (key)); }

    std::uint8_t key[presetKeySize];
    const PresetBytes payload = bytesOf ("a payload of a few bytes");
    const PresetBytes untouched = bytesOf ("left alone");
};
}

// Pins the cipher itself, so that a later container failure cannot come from the library: the
// first 16 and last 3 ciphertext bytes and the whole tag must match.
TEST (PresetCipher, LibsodiumReproducesTheXChaCha20Poly1305KnownAnswer)
{
    ASSERT_GE (sodium_init(), 0);
    std::uint8_t key[32], nonce[24];
    copyHex (key, vectorKey);
    copyHex (nonce, vectorNonce);
    const auto ad = fromHex (vectorAd);
    const auto plaintextLength = std::strlen (vectorPlaintext);
    // Guards the constant: the three expected end bytes sit at offsets 111 to 113 only for 114
    // bytes of plaintext.
    ASSERT_EQ (plaintextLength, 114u);

    PresetBytes ciphertext (plaintextLength);
    std::uint8_t tag[16];
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached (ciphertext.data(), tag, nullptr,
                                                         reinterpret_cast<const std::uint8_t*> (vectorPlaintext), plaintextLength,
                                                         ad.data(), ad.size(), nullptr, nonce, key);
    EXPECT_EQ (PresetBytes (ciphertext.begin(), ciphertext.begin() + 16), fromHex ("bd6d179d3e83d43b9576579493c0e939"));
    EXPECT_EQ (PresetBytes (ciphertext.end() - 3, ciphertext.end()), fromHex ("13b52e"));
    EXPECT_EQ (PresetBytes (tag, tag + 16), fromHex ("c0875924c1c7987947deafd8780acf49"));
}

TEST (PresetCipher, ContainerEncryptsWithTheVectorsKeystreamAndNonceAtOffsetTen)
{
    // The keystream depends only on key and nonce, so the container's
    // ciphertext of the vector's plaintext is the vector's ciphertext; only
    // the tag differs, as the associated data is the container header.
    std::uint8_t key[32];
    copyHex (key, vectorKey);
    const auto nonce = fromHex (vectorNonce);
    const PresetBytes plaintext (vectorPlaintext, vectorPlaintext + std::strlen (vectorPlaintext));

    PresetBytes container;
    {
        // The fixed source lives only inside this block, so its nonce serves this seal alone.
        auto source = fixedNonce (nonce);
        container = sealPresetContainer (marvestaProductTag, key, plaintext);
    }

    // 114 plaintext bytes plus 34 header bytes and 16 tag bytes make 164.
    ASSERT_EQ (container.size(), plaintext.size() + 50);
    EXPECT_EQ (PresetBytes (container.begin(), container.begin() + 10), fromHex ("5153504b01004d525653")); // QSPK 1 MRVS
    EXPECT_EQ (PresetBytes (container.begin() + 10, container.begin() + 34), nonce);
    EXPECT_EQ (PresetBytes (container.begin() + 34, container.begin() + 50), fromHex ("bd6d179d3e83d43b9576579493c0e939"));
    // Plaintext offsets 111 to 113 land at container offsets 145 to 147, after the 34 header
    // bytes.
    EXPECT_EQ (PresetBytes (container.begin() + 34 + 111, container.begin() + 34 + 114), fromHex ("13b52e"));

    PresetBytes opened;
    EXPECT_EQ (openPresetContainer (marvestaProductTag, key, container, opened), 0);
    EXPECT_EQ (opened, plaintext);
}

TEST (PresetCipher, BuiltKeyIsTheConfiguredKey)
{
    std::uint8_t built[presetKeySize];
    buildPresetKey (built);
    std::uint8_t configured[presetKeySize];
    // The configured key is a hex macro; copyHex fails the test unless it holds exactly
    // presetKeySize bytes.
    copyHex (configured, MARVESTA_CONFIGURED_PRESET_KEY);
    EXPECT_EQ (std::memcmp (built, configured, presetKeySize), 0);
}

TEST_F (ContainerTest, SealingTwiceDrawsTwoNoncesAndBothOpen)
{
    const auto first = sealPresetContainer (marvestaProductTag, key, payload);
    const auto second = sealPresetContainer (marvestaProductTag, key, payload);
    // Bytes 10 to 33 are the nonce; without a fixed source each seal draws its own.
    EXPECT_NE (PresetBytes (first.begin() + 10, first.begin() + 34), PresetBytes (second.begin() + 10, second.begin() + 34));

    for (const auto* container : { &first, &second })
    {
        PresetBytes opened;
        EXPECT_EQ (openPresetContainer (marvestaProductTag, key, *container, opened), 0);
        EXPECT_EQ (opened, payload);
    }
}

TEST_F (ContainerTest, FailuresLeaveThePayloadAloneAndReportTheirCode)
{
    const auto sealed = sealPresetContainer (marvestaProductTag, key, payload);

    std::uint8_t otherKey[presetKeySize];
    std::memcpy (otherKey, key, sizeof (otherKey));
    // Flipping one bit of byte 17 gives a key of the right size that cannot verify the tag, hence
    // code 4.
    otherKey[17] ^= 0x20;

    const std::uint8_t otherProduct[4] = { 'A', 'B', 'C', 'D' };
    // Sealed with the same key, so its tag is valid and only the product field can refuse it.
    const auto otherProductsFile = sealPresetContainer (otherProduct, key, payload);

    // Version 2 with a tag that is valid for that header: only the version
    // is wrong.
    std::uint8_t header[presetHeaderSize];
    std::memcpy (header, sealed.data(), presetHeaderSize);
    header[4] = 2;
    const auto version2 = sealWithHeader (header, key, payload);

    PresetBytes wrongMagic = sealed;
    // The magic is also part of the associated data, so this tag fails too; expecting 1 rather
    // than 4 shows the header is checked before the tag.
    wrongMagic[0] = 'X';

    // keyUsed points to a whole key array, so both key and otherKey fit one field.
    struct Case { const char* what; const PresetBytes* container; const std::uint8_t (*keyUsed)[presetKeySize]; int expected; };
    const Case cases[] = {
        { "another key", &sealed, &otherKey, 4 },
        { "another product", &otherProductsFile, &key, 2 },
        { "another version", &version2, &key, 3 },
        { "wrong magic", &wrongMagic, &key, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetBytes out = untouched;
        EXPECT_EQ (openPresetContainer (marvestaProductTag, *c.keyUsed, *c.container, out), c.expected);
        // Each failure must leave the caller's buffer exactly as it was.
        EXPECT_EQ (out, untouched);
    }
}

TEST_F (ContainerTest, AnythingShorterThanFiftyBytesIsNoContainerAndFiftyBytesHoldAnEmptyPayload)
{
    const auto sealed = sealPresetContainer (marvestaProductTag, key, payload);
    // Every prefix shorter than 50 bytes, the empty one included, gets the same code as wrong
    // magic.
    for (size_t size = 0; size < 50; ++size)
    {
        PresetBytes out = untouched;
        EXPECT_EQ (openPresetContainer (marvestaProductTag, key, PresetBytes (sealed.begin(), sealed.begin() + (long) size), out), 1) << size;
        EXPECT_EQ (out, untouched);
    }

    const auto empty = sealPresetContainer (marvestaProductTag, key, {});
    ASSERT_EQ (empty.size(), 50u);
    PresetBytes out = untouched;
    EXPECT_EQ (openPresetContainer (marvestaProductTag, key, empty, out), 0);
    // A successful open replaces the output even with zero bytes, so the earlier content is gone.
    EXPECT_TRUE (out.empty());

    // Fifty bytes whose tag does not match the empty ciphertext.
    auto forged = empty;
    // Byte 49 is the last tag byte of a 50-byte container.
    forged[49] ^= 1;
    out = untouched;
    EXPECT_EQ (openPresetContainer (marvestaProductTag, key, forged, out), 4);
    EXPECT_EQ (out, untouched);
}

TEST_F (ContainerTest, FailingRandomGeneratorThrowsBeforeSealing)
{
    auto source = failingRandomGenerator();
    try
    {
        (void) sealPresetContainer (marvestaProductTag, key, payload);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        // The exact message text is part of what is checked.
        EXPECT_STREQ (e.what(), "BCryptGenRandom failed");
    }
}
