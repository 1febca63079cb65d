/*
 * Tests preset files as savePresetFile writes them: a container sealed with the build key whose
 * payload is gzip of the XML text plus one NUL. Each layer is checked on its own,
 * openPresetContainer on the raw bytes and readPresetPayload on a payload, and again through
 * readPresetFile. The payload reader must refuse text past a size limit, invalid encodings,
 * entities and deep nesting. Every reader is expected to fill the PresetValues map only on
 * success, so each check starts from a sentinel map and a refusal must leave it as it was. Each
 * test gets a temporary home folder and a fresh processor.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <stdexcept>

#if ! defined(_WIN32)
 #include <sys/resource.h>
#endif
#include <sys/stat.h>

#include "engine/presets/FactoryPresets.h"
#include "engine/MarvestaProcessor.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/ProcessorTestAccess.h"

using namespace marvesta;

namespace
{
// Holds a single weight of 12, a map that no readable case below expects, so finding it afterwards
// shows that a refused read wrote nothing.
const PresetValues sentinel { { "weight", 12.0f } };

// Reads the raw value of every preset parameter id; a read-back of a saved file must equal this
// map exactly.
PresetValues rawPresetValuesOf (MarvestaProcessor& p)
{
    PresetValues values;
    for (const auto& id : getPresetParameterIds())
        values[id] = rawParameter (p, id);
    return values;
}

// home supplies the folder for the test's files; processor is declared after it, so it is built
// after home and destroyed before it.
struct PresetFileTest : ::testing::Test
{
    juce::File fileNamed (const juce::String& name) const { return home.getFolder().getChildFile (name); }

    testsupport::TemporaryHome home;
    MarvestaProcessor processor;
};
}

TEST_F (PresetFileTest, TwoSavesOfTheSameSettingsDifferAndReadBackToTheSixValues)
{
    setParameter (processor, "mode", 0.0f);
    setParameter (processor, "targetLufs", -9.5f);
    setParameter (processor, "targetGr", 6.4f);
    setParameter (processor, "ceiling", -0.3f);
    setParameter (processor, "weight", 12.0f);
    setParameter (processor, "release", 88.0f);
    // gain is set as well, but it is not among the preset ids, so it must not come back in the map
    // read from the files.
    setParameter (processor, "gain", 5.0f);

    const auto a = fileNamed ("a.mrvspreset"), b = fileNamed ("b.mrvspreset");
    ASSERT_TRUE (savePresetFile (processor.parameters, a));
    ASSERT_TRUE (savePresetFile (processor.parameters, b));
    // Each save seals anew, and as the container tests show, each seal draws its own nonce, so
    // equal settings still give different bytes.
    EXPECT_NE (readBytes (a), readBytes (b));

    // Taken after the settings, so the expected values are the processor's own stored floats, not
    // the literals above.
    const auto expected = rawPresetValuesOf (processor);
    for (const auto& file : { a, b })
    {
        PresetValues values = sentinel;
        ASSERT_TRUE (readPresetFile (file, values));
        // Exact: -0.3 and 6.4 come back as the very same floats.
        EXPECT_EQ (values, expected);
    }
}

// With default settings the payload must start with the gzip magic and decompress to text with
// exactly one trailing NUL, an XML declaration ending in CRLF and a MarvestaPreset element.
TEST_F (PresetFileTest, PayloadIsGzipOfTheXmlTextAndOneNul)
{
    const auto file = fileNamed ("p.mrvspreset");
    ASSERT_TRUE (savePresetFile (processor.parameters, file));

    std::uint8_t key[presetKeySize];
    buildPresetKey (key);
    PresetBytes payload;
    ASSERT_EQ (openPresetContainer (marvestaProductTag, key, readBytes (file), payload), 0);
    ASSERT_GT (payload.size(), 3u);
    EXPECT_EQ (payload[0], 0x1f); // gzip member
    EXPECT_EQ (payload[1], 0x8b);

    juce::MemoryInputStream source (payload.data(), payload.size(), false);
    juce::GZIPDecompressorInputStream gzip (&source, false, juce::GZIPDecompressorInputStream::gzipFormat);
    juce::MemoryBlock text;
    gzip.readIntoMemoryBlock (text);
    ASSERT_GT (text.getSize(), 1u);
    const auto* chars = static_cast<const char*> (text.getData());
    EXPECT_EQ (chars[text.getSize() - 1], 0);
    // strlen equal to the size minus one means the final NUL is the only NUL in the text.
    EXPECT_EQ (std::strlen (chars), text.getSize() - 1);

    const auto xml = juce::String::fromUTF8 (chars);
    EXPECT_TRUE (xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    int previous = xml.indexOf ("<MarvestaPreset ");
    // Greater than 0 because the declaration comes first.
    ASSERT_GT (previous, 0);
    // Each default attribute must come after the previous one, which fixes the written order of
    // all six.
    for (const auto* attribute : { "mode=\"1.0\"", "targetLufs=\"-14.0\"", "targetGr=\"3.0\"",
                                   "ceiling=\"-1.0\"", "weight=\"50.0\"", "release=\"50.0\"" })
    {
        const int at = xml.indexOf (attribute);
        EXPECT_GT (at, previous) << attribute;
        previous = at;
    }
    EXPECT_FALSE (xml.contains ("gain"));
}

TEST_F (PresetFileTest, ChangingAnyByteMakesTheFileUnreadableWithTheCodeOfItsField)
{
    const auto file = fileNamed ("p.mrvspreset");
    ASSERT_TRUE (savePresetFile (processor.parameters, file));
    const auto original = readBytes (file);
    ASSERT_GT (original.size(), 50u);

    std::uint8_t key[presetKeySize];
    buildPresetKey (key);
    const auto damaged = fileNamed ("damaged.mrvspreset");

    for (size_t offset = 0; offset < original.size(); ++offset)
    {
        // Bytes 0 to 3 are the magic (1), 4 and 5 the version (3), 6 to 9 the product (2); a
        // change anywhere in the nonce, ciphertext or tag only breaks the tag (4). E.g. offset 5
        // gives 3, offset 10 gives 4.
        const int expected = offset < 4 ? 1 : offset < 6 ? 3 : offset < 10 ? 2 : 4;
        // The lowest bit, the highest bit and all bits of each byte.
        for (const std::uint8_t flip : { 0x01, 0x80, 0xff })
        {
            auto bytes = original;
            bytes[offset] ^= flip;
            // One byte of value 7, which every failed open must leave in place.
            PresetBytes payload { 7 };
            EXPECT_EQ (openPresetContainer (marvestaProductTag, key, bytes, payload), expected) << "offset " << offset;
            EXPECT_EQ (payload, PresetBytes { 7 });

            // Only one flip per offset also goes through a written file, keeping the file writes
            // to one per byte.
            if (flip == 0x01)
            {
                ASSERT_TRUE (writeBytes (damaged, bytes));
                PresetValues values = sentinel;
                EXPECT_FALSE (readPresetFile (damaged, values)) << "offset " << offset;
                EXPECT_EQ (values, sentinel);
            }
        }
    }
}

TEST_F (PresetFileTest, PayloadsAreReadOnlyWhenTheyAreGzipOfAMarvestaPresetElement)
{
    // Well-formed nesting, so that only the nesting check can refuse it.
    const auto deep = [] (int levels) {
        return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
    };

    // The XML without its NUL, then 100000 spaces and a NUL: it compresses to little but inflates
    // past the size limit.
    PresetBytes bomb = bytesOf (presetXml ("ceiling=\"-2.0\""), false);
    bomb.insert (bomb.end(), 100000, ' ');
    bomb.push_back (0);

    // A lead byte of a two-byte sequence followed by a quote.
    auto invalidUtf8 = bytesOf (presetXml ("ceiling=\"-2.0\" note=\"#\""));
    *std::find (invalidUtf8.begin(), invalidUtf8.end(), '#') = 0xc3;

    // '<' written in two bytes: well-formed in its structure, but the XML
    // parser reads it as '<' and so meets a processing instruction.
    auto overlongLessThan = bytesOf ("<MarvestaPreset weight=\"5\"><a>##?pi?>text</a></MarvestaPreset>");
    // search_n finds the first "##", and copy_n overwrites those two bytes; the literal's
    // terminator is not copied.
    std::copy_n ("\xc0\xbc", 2, std::search_n (overlongLessThan.begin(), overlongLessThan.end(), 2, '#'));

    // reads is the result the reader must give, and expected is the map a readable case yields; a
    // refused case must keep sentinel instead.
    struct Case
    {
        const char* what;
        PresetBytes payload;
        bool reads;
        PresetValues expected;
    };
    // Worked values from the cases: 1e39 exceeds the largest float and is dropped, 2e-99999999999
    // underflows to 0, 1e99999999999 overflows and is dropped, 5e-00000000000000001 is 0.5, and
    // &#53;&#x30; spell 50. The second argument of gzipBytes follows zlib's window bits: 31 for a
    // gzip member, 15 for a zlib stream.
    const Case cases[] = {
        { "only ceiling", compressPresetText (presetXml ("ceiling=\"-2.5\"")), true, { { "ceiling", -2.5f } } },
        { "other names only", compressPresetText (presetXml ("gain=\"3.0\" colour=\"red\"")), false, {} },
        { "text that is no number reads as 0", compressPresetText (presetXml ("weight=\"heavy\"")), true, { { "weight", 0.0f } } },
        { "values that are no finite float are left out",
          compressPresetText (presetXml ("mode=\"nan\" targetLufs=\"inf\" targetGr=\"1e39\" ceiling=\"-inf\" release=\"70\"")),
          true, { { "release", 70.0f } } },
        { "exponents of any length",
          compressPresetText (presetXml ("ceiling=\"2e-99999999999\" weight=\"1e99999999999\" release=\"5e-00000000000000001\"")),
          true, { { "ceiling", 0.0f }, { "release", 0.5f } } },
        { "nothing but non-finite values", compressPresetText (presetXml ("ceiling=\"nan\"")), false, {} },
        { "children and other attributes are ignored",
          compressPresetText ("<MarvestaPreset colour=\"red\" weight=\"5\"><Child weight=\"99\"/><more/></MarvestaPreset>"),
          true, { { "weight", 5.0f } } },
        { "another root type", compressPresetText ("<OtherPreset weight=\"5\"/>"), false, {} },
        { "root type in other letter case", compressPresetText ("<marvestapreset weight=\"5\"/>"), false, {} },
        { "no XML", compressPresetText ("weight=5"), false, {} },
        { "empty text", compressPresetText (""), false, {} },
        { "empty payload", {}, false, {} },
        { "no compression", bytesOf (presetXml ("weight=\"5\"")), false, {} },
        { "zlib instead of gzip", gzipBytes (bytesOf (presetXml ("weight=\"5\"")), 15), false, {} },
        { "truncated gzip", [] { auto p = compressPresetText (presetXml ("weight=\"5\"")); p.resize (p.size() / 2); return p; }(), false, {} },
        { "text without the NUL still reads", gzipBytes (bytesOf (presetXml ("weight=\"5\""), false), 31), true, { { "weight", 5.0f } } },
        { "invalid UTF-8", gzipBytes (invalidUtf8, 31), false, {} },
        { "decompresses beyond the size limit", gzipBytes (bomb, 31), false, {} },
        { "document type with entities",
          compressPresetText ("<!DOCTYPE p [<!ENTITY a \"&a;&a;\">]><MarvestaPreset weight=\"&a;\"/>"), false, {} },
        { "character references", compressPresetText (presetXml ("weight=\"&#53;&#x30;\" note=\"&lt;&amp;&gt;&quot;&apos;\"")),
          true, { { "weight", 50.0f } } },
        { "an unfinished reference at the end of the text", compressPresetText ("<MarvestaPreset weight=\"5\"><a>&#x"), false, {} },
        { "an unknown entity", compressPresetText (presetXml ("weight=\"5\" note=\"&bogus;\"")), false, {} },
        { "a reference to no character", compressPresetText (presetXml ("weight=\"5\" note=\"&#xD800;&#0;\"")), false, {} },
        { "a processing instruction after the start", compressPresetText ("<MarvestaPreset weight=\"5\"><?pi?>text</MarvestaPreset>"), false, {} },
        { "refused: '<' written in two bytes, a processing instruction to the parser", gzipBytes (overlongLessThan, 31), false, {} },
        { "accepted: '&' and '<?' in a comment",
          compressPresetText ("<MarvestaPreset weight=\"5\"><!-- a & b <?pi?>text --></MarvestaPreset>"), true, { { "weight", 5.0f } } },
        { "accepted: '&', '<?' and an unfinished reference in CDATA",
          compressPresetText ("<MarvestaPreset weight=\"5\"><a><![CDATA[a & b <?pi?>text &#x]]></a></MarvestaPreset>"),
          true, { { "weight", 5.0f } } },
        { "accepted: markup characters in an attribute value, read up to its quote",
          compressPresetText (presetXml ("weight=\"5\" note=\"<?pi?>text\"")), true, { { "weight", 5.0f } } },
        { "nesting too deep to parse", compressPresetText ("<MarvestaPreset weight=\"5\">" + deep (5000) + "</MarvestaPreset>"), false, {} },
        { "nesting hidden in attribute values is counted",
          compressPresetText ("<MarvestaPreset weight=\"5\">" + deep (40).replace ("<a>", "<a x=\"/>\">") + "</MarvestaPreset>"), false, {} },
        { "modest nesting is fine",
          compressPresetText ("<MarvestaPreset weight=\"5\"><!-- <a><a><a> --><a><b><c/></b></a></MarvestaPreset>"),
          true, { { "weight", 5.0f } } },
    };

    // Each case is checked on the bare payload and again through a file sealed with the build key,
    // so the file reader must reach the same verdict and the same values.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetValues values = sentinel;
        EXPECT_EQ (readPresetPayload (c.payload, values), c.reads);
        EXPECT_EQ (values, c.reads ? c.expected : sentinel);

        // And the same through a file.
        const auto file = fileNamed ("case.mrvspreset");
        // The same file name is overwritten for each case.
        ASSERT_TRUE (writeBytes (file, sealWithBuildKey (c.payload)));
        values = sentinel;
        EXPECT_EQ (readPresetFile (file, values), c.reads);
        EXPECT_EQ (values, c.reads ? c.expected : sentinel);
    }
}

// Missing files, folders, named pipes and files one byte over maxPresetFileSize are all refused,
// and none of them may change the values.
TEST_F (PresetFileTest, OnlyRegularFilesOfAPlausibleSizeAreRead)
{
    PresetValues values = sentinel;
    EXPECT_FALSE (readPresetFile (fileNamed ("missing.mrvspreset"), values));

    const auto folder = fileNamed ("folder.mrvspreset");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_FALSE (readPresetFile (folder, values));

   #if ! defined(_WIN32) // a named pipe is a POSIX file
    // A pipe would block a reader that opens it.
    const auto pipe = fileNamed ("pipe.mrvspreset");
    // mkfifo returns 0 on success, and 0600 gives only the owner read and write access.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (readPresetFile (pipe, values));
   #endif

    // A valid file padded beyond the size limit.
    const auto big = fileNamed ("big.mrvspreset");
    auto padded = presetFileBytesWithXml (presetXml ("weight=\"5\"" + juce::String::repeatedString (" ", 100)));
    // resize pads with zero bytes up to one byte past the limit.
    padded.resize ((size_t) maxPresetFileSize + 1);
    ASSERT_TRUE (writeBytes (big, padded));
    EXPECT_FALSE (readPresetFile (big, values));

    // One map is reused across every refusal above, so this single check covers them all.
    EXPECT_EQ (values, sentinel);
}

TEST_F (PresetFileTest, FailedWriteLeavesAnExistingFileAsItWas)
{
    const auto file = fileNamed ("keep.mrvspreset");
    ASSERT_TRUE (savePresetFile (processor.parameters, file));
    const auto before = readBytes (file);
    setParameter (processor, "weight", 99.0f);

   #if ! defined(_WIN32) // no file-size limit to set on Windows
    // A file-size limit below a preset file's size makes every write come
    // up short, which works even for root (who ignores read-only folders).
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process; the old limit is kept so it can be restored.
    rlimit oldLimit {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &oldLimit), 0);
    rlimit small = oldLimit;
    // Only the soft limit drops, to 20 bytes, below the 50 bytes that even an empty container
    // takes.
    small.rlim_cur = 20;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);
    const bool saved = savePresetFile (processor.parameters, file);
    // Limit and handler are restored straight after the save, before any check, so nothing else in
    // the process runs under the 20-byte limit.
    setrlimit (RLIMIT_FSIZE, &oldLimit);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (saved);
    EXPECT_EQ (readBytes (file), before);
    // Only keep.mrvspreset may remain, so any partly written temporary file must have been
    // removed.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary file left
   #endif

    // A folder that cannot be created.
    const auto notAFolder = fileNamed ("plain-file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    // The target's parent is a plain file, so its folder cannot be created and the save must
    // report false.
    EXPECT_FALSE (savePresetFile (processor.parameters, notAFolder.getChildFile ("p.mrvspreset")));
}

// Covers both an existing file and one in an absent folder: the random draw must fail before the
// file is replaced or the folder is made.
TEST_F (PresetFileTest, FailingRandomGeneratorThrowsBeforeAnyFileIsTouched)
{
    const auto existing = fileNamed ("existing.mrvspreset");
    ASSERT_TRUE (savePresetFile (processor.parameters, existing));
    const auto before = readBytes (existing);
    const auto absent = fileNamed ("new-folder/absent.mrvspreset");

    auto source = failingRandomGenerator();
    for (const auto& file : { existing, absent })
        EXPECT_THROW (savePresetFile (processor.parameters, file), std::runtime_error);

    EXPECT_EQ (readBytes (existing), before);
    // The folder that would hold absent must not have been created.
    EXPECT_FALSE (absent.getParentDirectory().exists());
}
