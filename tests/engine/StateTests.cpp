/*
 * Checks how the processor saves and restores its parameters. getStateInformation writes a block
 * made of a fixed four-byte magic, a little-endian length of the text, one line of UTF-8 XML with
 * the parameters as PARAM children, and a zero byte; setStateInformation reads such blocks back.
 * The helpers build blocks from any text and any length field, load them, and compare all ten raw
 * values as a map, so a test sees exactly which parameters a load changed. The tests cover round
 * trips, damaged or hostile blocks that must be refused with nothing changed, content beyond the
 * parameters that must survive, and how number texts are read in state blocks and preset files
 * alike.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "engine/MarvestaProcessor.h"
#include "engine/NumberText.h"
#include "engine/presets/PresetFile.h"
#include "tests/support/ProcessorTestAccess.h"

namespace
{
// The ten IDs in parameter order, used to read, compare and range-check every parameter.
const char* const allIds[] = { "mode", "gain", "ceiling", "weight", "release",
                               "targetLufs", "targetGr", "delta", "matchLevel", "bypass" };

juce::MemoryBlock stateOf (MarvestaProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A map keyed by ID, so comparing two of them ignores order and a failure prints both full sets of
// values.
std::map<std::string, float> valuesOf (MarvestaProcessor& p)
{
    std::map<std::string, float> values;
    for (const auto* id : allIds)
        values[id] = rawParameter (p, id);
    return values;
}

// Moves every parameter off its default (MODE from 1 to 0, GAIN from 0 to 7.5, the three switches
// on), so a load that restores or misses any of them shows up in valuesOf.
void setEveryParameter (MarvestaProcessor& p)
{
    setParameter (p, "mode", 0.0f);
    setParameter (p, "gain", 7.5f);
    setParameter (p, "ceiling", -0.3f);
    setParameter (p, "weight", 12.0f);
    setParameter (p, "release", 88.0f);
    setParameter (p, "targetLufs", -9.0f);
    setParameter (p, "targetGr", 6.4f);
    setParameter (p, "delta", 1.0f);
    setParameter (p, "matchLevel", 1.0f);
    setParameter (p, "bypass", 1.0f);
}

// Lays a block out as getStateInformation does: magic, length field, text, zero byte, for a size
// of the text's length plus 9. lengthField overrides the length that is written, so tests can give
// lengths that disagree with the text; writeInt writes little-endian, as the saved header is.
juce::MemoryBlock blockWithBytes (const std::string& text, std::optional<juce::uint32> lengthField = {})
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) lengthField.value_or ((juce::uint32) text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blockWithText (const juce::String& xmlText, std::optional<juce::uint32> lengthField = {})
{
    return blockWithBytes (xmlText.toStdString(), lengthField);
}

void load (MarvestaProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Drops the 8 header bytes and the trailing zero, so a block of size n gives n - 9 bytes of text.
// This holds only for blocks laid out as blockWithBytes lays them out.
juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}
}

TEST (State, FreshStateRoundTripsToDefaults)
{
    MarvestaProcessor first, second;
    const auto defaults = valuesOf (first);
    setEveryParameter (second);   // so that only the load can bring the defaults back
    second.setStateInformation (stateOf (first).getData(), (int) stateOf (first).getSize());
    EXPECT_EQ (valuesOf (second), defaults);
    EXPECT_FLOAT_EQ (defaults.at ("gain"), 0.0f);
    // MODE defaults to 1, which is MASTER, and GAIN to 0 dB.
    EXPECT_FLOAT_EQ (defaults.at ("mode"), 1.0f);
}

TEST (State, EveryParameterIsRestoredIncludingGainAndSwitches)
{
    MarvestaProcessor first, second;
    setEveryParameter (first);
    const auto block = stateOf (first);
    second.setStateInformation (block.getData(), (int) block.getSize());

    const auto expected = valuesOf (first);
    EXPECT_EQ (valuesOf (second), expected);
    // Confirms that the source really holds the set values, so the equality above is not between
    // two sets of defaults.
    EXPECT_FLOAT_EQ (expected.at ("gain"), 7.5f);
    EXPECT_FLOAT_EQ (expected.at ("bypass"), 1.0f);
    EXPECT_FLOAT_EQ (expected.at ("ceiling"), -0.3f);
}

TEST (State, BlockLayoutIsMagicLengthOneLineXmlAndTerminator)
{
    MarvestaProcessor processor;
    const auto block = stateOf (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);

    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The length counts the text alone, without the 8 header bytes or the terminating zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MARVESTA"));
    // The declaration and the root share one line, separated by a space, and no newline appears
    // anywhere in the text.
    EXPECT_FALSE (text.containsChar ('\n'));

    // A tree that was never loaded lists its parameters sorted by ID.
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // Every direct child must be a PARAM whose first two attributes are id and value; the IDs are
    // collected in document order for the check below.
    juce::StringArray order;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        order.add (child->getStringAttribute ("id"));
    }
    EXPECT_EQ (order, (juce::StringArray { "bypass", "ceiling", "delta", "gain", "matchLevel", "mode",
                                           "release", "targetGr", "targetLufs", "weight" }));
}

TEST (State, GetStateReplacesTheWholeMemoryBlock)
{
    MarvestaProcessor processor;
    // Starts from 100000 zero bytes. A result under 2000 bytes whose length field matches its own
    // size shows that the old content is replaced, not appended to.
    juce::MemoryBlock block (100000, true);
    processor.getStateInformation (block);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (block.getData()), 0x21324356u);
    EXPECT_LT (block.getSize(), 2000u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt ((const char*) block.getData() + 4), (juce::uint32) block.getSize() - 9);
}

TEST (State, AcceptanceTests)
{
    MarvestaProcessor source;
    setEveryParameter (source);
    const auto good = stateOf (source);
    const auto goodText = textOf (good);

    // Takes the block by value, so good is never changed, and overwrites its first four bytes with
    // another magic.
    auto withMagic = [] (juce::MemoryBlock b, juce::uint32 magic) { std::memcpy (b.getData(), &magic, 4); return b; };
    auto truncated = [] (const juce::MemoryBlock& b, size_t size) { return juce::MemoryBlock (b.getData(), size); };

    // Only the root's name differs from the good text: in case for the first, entirely for the
    // second.
    juce::String lowerRoot = goodText.replace ("<MARVESTA", "<marvesta").replace ("</MARVESTA>", "</marvesta>");
    juce::String otherRoot = goodText.replace ("<MARVESTA", "<OTHERPLUG").replace ("</MARVESTA>", "</OTHERPLUG>");

    struct Case { const char* name; juce::MemoryBlock block; bool accepted; };
    // A block must be refused when it is only a header, empty, has another magic, a length of 0 or
    // one with the top bit set (negative as an int), text that does not parse, or another root. A
    // length larger than the data and a lower-case root are still accepted.
    const Case cases[] = {
        { "valid block", good, true },
        { "only the magic and a length", truncated (good, 8), false },
        { "empty", juce::MemoryBlock(), false },
        { "wrong magic", withMagic (good, 0x21324357u), false },
        { "length 0", blockWithText (goodText, 0), false },
        { "length with the top bit set", blockWithText (goodText, 0x80000100u), false },
        { "length larger than the data", blockWithText (goodText, 0x7fffff00), true },
        { "text that is not XML", blockWithText ("not xml at all <<<"), false },
        { "root tag in lower case", blockWithText (lowerRoot), true },
        { "another product's root", blockWithText (otherRoot), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MarvestaProcessor target;
        const auto before = valuesOf (target);
        target.setStateInformation (c.block.getData(), (int) c.block.getSize());
        // A refused block must leave the target at its defaults; an accepted one must give it all
        // of the source's values.
        EXPECT_EQ (valuesOf (target), c.accepted ? valuesOf (source) : before);
    }
}

TEST (State, CurrentPresetPropertiesTravelWithTheBlock)
{
    MarvestaProcessor source;
    // A property on the tree's root is written as an attribute of the root element, so it shows up
    // in the text.
    source.parameters.state.setProperty ("qsPresetFile", "/tmp/gone/Deleted Preset.mrvspreset", nullptr);
    const auto block = stateOf (source);
    EXPECT_TRUE (textOf (block).contains ("qsPresetFile=\"/tmp/gone/Deleted Preset.mrvspreset\""));

    MarvestaProcessor target;
    // A property the incoming block does not carry; the load must drop it rather than keep it
    // alongside the loaded one.
    target.parameters.state.setProperty ("qsPresetFactory", 4, nullptr);
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (target.parameters.state.getProperty ("qsPresetFile").toString(), "/tmp/gone/Deleted Preset.mrvspreset");
    EXPECT_FALSE (target.parameters.state.hasProperty ("qsPresetFactory"));

    // A block that names no preset leaves none current.
    MarvestaProcessor plain;
    const auto plainBlock = stateOf (plain);
    // Loading a block that carries neither property leaves the target with neither, whatever it
    // held before.
    target.setStateInformation (plainBlock.getData(), (int) plainBlock.getSize());
    EXPECT_FALSE (target.parameters.state.hasProperty ("qsPresetFile"));
    EXPECT_FALSE (target.parameters.state.hasProperty ("qsPresetFactory"));
}

TEST (State, UnknownContentSurvivesALoadAndIsWrittenAgain)
{
    MarvestaProcessor source;
    // Adds an attribute on the root and a child element the processor does not know to an
    // otherwise fresh block.
    auto text = textOf (stateOf (source)).replace ("<MARVESTA", "<MARVESTA futureSetting=\"7\"")
                    .replace ("</MARVESTA>", "<EXTRA note=\"kept\"/></MARVESTA>");
    const auto block = blockWithText (text);

    MarvestaProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());
    const auto again = textOf (stateOf (target));
    // Both come back in the next save, so a load keeps unknown content rather than rebuilding the
    // tree from the parameters alone.
    EXPECT_TRUE (again.contains ("futureSetting=\"7\""));
    EXPECT_TRUE (again.contains ("<EXTRA note=\"kept\"/>"));
}

// Only the children whose "id" names a parameter hand a value to the
// parameters; everything else in a block is kept as it came, whatever its
// values look like, through a load and the next save, and the save after that.
TEST (State, ChildrenAndAttributesBeyondTheParametersKeepTheirValues)
{
    MarvestaProcessor source;
    const auto base = textOf (stateOf (source));
    // The exact form that a fresh save gives GAIN's child; the ASSERT makes sure the replace below
    // really finds it.
    const juce::String gainChild ("<PARAM id=\"gain\" value=\"0.0\"/>");
    ASSERT_TRUE (base.contains (gainChild));

    // Values that no parameter could hold (nan, huge exponents, text) sit in children that are not
    // parameters: another tag, an ID that differs from gain only in case, an ID no parameter has,
    // or a PARAM nested one level down. None may change a parameter, and each must be saved back
    // as written.
    const char* const children[] = {
        "<META id=\"author\" value=\"take 2\"/>",
        "<META id=\"take\" value=\"nan\"/>",
        "<META id=\"span\" value=\"1e99999999999\"/>",
        "<META id=\"Gain\" value=\"x9\"/>",
        "<NOTE value=\"v2 &amp; more\"/>",
        "<PARAM id=\"noSuchParameter\" value=\"-inf\"/>",
        // Only the tree's own children are parameters.
        "<GROUP><PARAM id=\"gain\" value=\"nan\"/><PARAM id=\"gain\" value=\"9\"/></GROUP>",
    };
    const juce::String root ("<MARVESTA futureSetting=\"1e99999\" note=\"take 2\"");
    // The real GAIN child carries an extra attribute: its value 2.5 must reach the parameter, and
    // the attribute must be saved back.
    const juce::String gainWithNote ("<PARAM id=\"gain\" value=\"2.5\" note=\"take 2\"/>");

    juce::String extra;
    for (const auto* child : children)
        extra << child;
    // The root's attributes go into the opening tag, GAIN's child is swapped, and the extra
    // children go just before the closing tag.
    const auto text = base.replace ("<MARVESTA", root).replace (gainChild, gainWithNote).replace ("</MARVESTA>", extra + "</MARVESTA>");

    MarvestaProcessor target;
    load (target, blockWithText (text));
    const auto saved = textOf (stateOf (target));
    juce::StringArray pieces (children, (int) std::size (children));
    pieces.add (root);
    pieces.add (gainWithNote);
    for (const auto& piece : pieces)
        EXPECT_TRUE (saved.contains (piece)) << piece << "\nin " << saved;
    EXPECT_FLOAT_EQ (rawParameter (target, "gain"), 2.5f);

    // A second load and save of that output must give the identical text and the same values, so
    // the kept content stays the same over repeated round trips.
    MarvestaProcessor again;
    load (again, stateOf (target));
    EXPECT_EQ (textOf (stateOf (again)), saved);
    EXPECT_EQ (valuesOf (again), valuesOf (target));
}

// A stored number means the same wherever it is stored: in a state block's
// parameter value and in a preset file's value. Exponents of any length are
// read for what they mean; what is no finite float never reaches a parameter
// (in a block the parameter stays as it was, in a preset file the value is
// left out).
TEST (State, NumberTextsMeanTheSameInStateBlocksAndPresetFiles)
{
    // A string of n copies of c, for the long runs of digits in the cases.
    const auto many = [] (char c, int n) { return std::string ((size_t) n, c); };
    struct Case { std::string text; std::optional<float> value; };
    // value is the float the text must read as, or empty where it has no finite reading. Leading
    // space, sign, leading zeros and long exponents read as written, e.g. 5e-00000000000000000001
    // is 5 × 10^-1 = 0.5. Reading stops where the number ends, so 12.5abc is 12.5, and a text with
    // no leading number reads as 0. An exponent far too small underflows to 0, while nan, inf and
    // anything past the float range (1e39, 3.5e38, a 1 followed by 400 zeros) have no value.
    const Case cases[] = {
        { "50", 50.0f }, { " 50", 50.0f }, { "+50", 50.0f }, { "5e1", 50.0f }, { "5E+1", 50.0f }, { "500e-1", 50.0f },
        { "0.5e2", 50.0f }, { many ('0', 30) + "50", 50.0f }, { "5" + many ('0', 30) + "e-29", 50.0f },
        { "50." + many ('0', 40) + "1", 50.0f }, { "12.5abc", 12.5f }, { "1e-45", 1e-45f },
        { "0e99999999999", 0.0f }, { "5e-99999999999", 0.0f }, { "5e-00000000000000000001", 0.5f },
        { "heavy", 0.0f }, { "abc1", 0.0f }, { "", 0.0f }, { "-", 0.0f }, { "e5", 0.0f },
        { "1e99999999999", {} }, { "+1e2147483648", {} }, { "nan", {} }, { "-NaN", {} }, { "inf", {} }, { "-Infinity", {} },
        { "1e39", {} }, { "3.5e38", {} }, { "1" + many ('0', 400), {} }, { "1" + many ('0', 4000), {} },
    };

    auto* weight = dynamic_cast<juce::RangedAudioParameter*> (MarvestaProcessor().parameters.getParameter ("weight"));
    ASSERT_NE (weight, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("\"" + c.text.substr (0, 60) + "\"");
        EXPECT_EQ (marvesta::readFiniteFloat (juce::String (c.text)), c.value);

        MarvestaProcessor target;
        // 33 is a legal WEIGHT that is not its default, so a parameter left alone can be told
        // apart from one reset to 50.
        setParameter (target, "weight", 33.0f);
        // A minimal block: no XML declaration, just the root and one PARAM.
        load (target, blockWithText ("<MARVESTA><PARAM id=\"weight\" value=\"" + juce::String (c.text) + "\"/></MARVESTA>"));
        // A readable value is clamped and snapped to WEIGHT's 0..100 range in steps of 1, so 1e-45
        // becomes 0; an unreadable one leaves 33.
        const float expected = c.value.has_value() ? target.parameters.getParameterRange ("weight").snapToLegalValue (*c.value) : 33.0f;
        EXPECT_EQ (rawParameter (target, "weight"), expected);

        marvesta::PresetValues values;
        // With WEIGHT as the only attribute, readPresetText reports success exactly when the text
        // has a finite reading, and it stores that value unsnapped.
        const bool read = marvesta::readPresetText ("<MarvestaPreset weight=\"" + c.text + "\"/>", values);
        EXPECT_EQ (read, c.value.has_value());
        if (read && c.value.has_value())
        {
            EXPECT_EQ (values.at ("weight"), *c.value);
        }
    }
}

TEST (State, ParametersAreFoundByIdNotPosition)
{
    // WEIGHT comes before GAIN, the reverse of the parameter order, and CEILING is left out.
    const auto text = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MARVESTA>"
                                    "<PARAM id=\"weight\" value=\"20\"/><PARAM id=\"gain\" value=\"-3.5\"/></MARVESTA>");
    const auto block = blockWithText (text);
    MarvestaProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (rawParameter (target, "weight"), 20.0f);
    EXPECT_FLOAT_EQ (rawParameter (target, "gain"), -3.5f);
    // A parameter that the block leaves out keeps its value, here the default -1.
    EXPECT_FLOAT_EQ (rawParameter (target, "ceiling"), -1.0f);
}

TEST (State, ValuesThatAreNotFiniteNumbersLeaveTheirParameterAlone)
{
    // Exponents past the float range in either sign, and nan, must all be rejected. RELEASE's 70
    // is the one value that changes a parameter; DELTA's text reads as 0, which it already holds,
    // and MODE's sits under another tag.
    const auto text = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MARVESTA>"
                                    "<PARAM id=\"gain\" value=\"1e999\"/><PARAM id=\"ceiling\" value=\"-1e999\"/>"
                                    "<PARAM id=\"weight\" value=\"nan\"/><PARAM id=\"release\" value=\"70\"/>"
                                    "<PARAM id=\"targetGr\" value=\"1e999995231\"/><PARAM id=\"targetLufs\" value=\"+1e99999999999\"/>"
                                    "<OTHER id=\"mode\" value=\"1e299999952\"/><PARAM id=\"delta\" value=\"0e29999999952\"/></MARVESTA>");
    const auto block = blockWithText (text);
    MarvestaProcessor target;
    // Set off its default, so that keeping 4 shows the rejected value was skipped rather than
    // replaced by the default.
    setParameter (target, "gain", 4.0f);
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (rawParameter (target, "gain"), 4.0f);
    EXPECT_FLOAT_EQ (rawParameter (target, "ceiling"), -1.0f);
    EXPECT_FLOAT_EQ (rawParameter (target, "weight"), 50.0f);
    EXPECT_FLOAT_EQ (rawParameter (target, "release"), 70.0f);
    EXPECT_FLOAT_EQ (rawParameter (target, "targetGr"), 3.0f);
    EXPECT_FLOAT_EQ (rawParameter (target, "targetLufs"), -14.0f);
    EXPECT_FLOAT_EQ (rawParameter (target, "mode"), 1.0f);
}

// Damaged blocks from a host: truncations, bit flips, inserted and deleted
// bytes, oversized and random blocks. None may crash, and every parameter must
// stay a legal value; a block with a broken header must change nothing.
TEST (State, DamagedBlocksNeverCrashOrLeaveIllegalValues)
{
    MarvestaProcessor source;
    setEveryParameter (source);
    const auto good = stateOf (source);
    const auto* goodBytes = static_cast<const juce::uint8*> (good.getData());

    // A fixed seed, so every run tries the same inputs and a failure repeats with the same input
    // number.
    std::mt19937 random (20261215u);
    // An index from 0 to n-1; max(1, n) keeps the modulo from dividing by zero when n is 0.
    auto pick = [&random] (int n) { return (int) (random() % (juce::uint32) std::max (1, n)); };

    // One target for every input, so each load starts from whatever the previous damaged block
    // left behind; before is read fresh each time.
    MarvestaProcessor target;
    int tried = 0;
    constexpr int iterations = 20000;

    for (int i = 0; i < iterations; ++i)
    {
        std::vector<juce::uint8> bytes (goodBytes, goodBytes + good.getSize());
        // Six kinds of damage in turn: truncation to a shorter length, 1 to 8 bit flips, 1 to 4
        // inserted random bytes, 1 to 4 erased bytes keeping at least one, 1000 to 100999 random
        // bytes appended, or a wholly random block under 2000 bytes, half of which get the good
        // 8-byte header when at least 8 long.
        switch (i % 6)
        {
            case 0: bytes.resize ((size_t) pick ((int) bytes.size())); break;
            case 1:
                for (int flips = 1 + pick (8); --flips >= 0;)
                    bytes[(size_t) pick ((int) bytes.size())] ^= (juce::uint8) (1u << pick (8));
                break;
            case 2:
                for (int edits = 1 + pick (4); --edits >= 0;)
                    bytes.insert (bytes.begin() + pick ((int) bytes.size()), (juce::uint8) pick (256));
                break;
            case 3:
                for (int edits = 1 + pick (4); --edits >= 0 && bytes.size() > 1;)
                    bytes.erase (bytes.begin() + pick ((int) bytes.size()));
                break;
            case 4:
                for (int extra = 1000 + pick (100000); --extra >= 0;)
                    bytes.push_back ((juce::uint8) pick (256));
                break;
            case 5:
                bytes.assign ((size_t) pick (2000), 0);
                for (auto& b : bytes)
                    b = (juce::uint8) pick (256);
                if (bytes.size() >= 8 && pick (2) == 0)
                    std::memcpy (bytes.data(), goodBytes, 8);
                break;
        }

        // Counted as broken only when the block is no longer than the header or its first four
        // bytes no longer match the magic; damage to the length alone is not counted.
        const bool brokenHeader = bytes.size() <= 8 || std::memcmp (bytes.data(), goodBytes, 4) != 0;
        const auto before = valuesOf (target);
        target.setStateInformation (bytes.data(), (int) bytes.size());
        ++tried;

        const auto after = valuesOf (target);
        if (brokenHeader)
        {
            ASSERT_EQ (after, before) << "input " << i;
        }

        // Whatever a load accepted, every value must be finite and inside its parameter's range.
        for (const auto* id : allIds)
        {
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (target.parameters.getParameter (id));
            const float v = after.at (id);
            ASSERT_TRUE (std::isfinite (v)) << id << " input " << i;
            ASSERT_GE (v, p->getNormalisableRange().start) << id;
            ASSERT_LE (v, p->getNormalisableRange().end) << id;
        }
    }

    // The processor still saves and restores after all of that.
    const auto block = stateOf (target);
    MarvestaProcessor check;
    check.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (valuesOf (check), valuesOf (target));
    // Reports how many inputs ran, both in the test's recorded properties and on the console.
    RecordProperty ("inputsTried", tried);
    std::cout << "[ state fuzz ] " << tried << " damaged blocks tried\n";
}

// The safety check before the XML parser, on whole blocks: well-formed
// blocks with anything in comments and CDATA load; blocks that would crash
// or hang the parser are refused, and nothing changes.
TEST (State, BlocksThatTheParserCannotTakeSafelyAreRefused)
{
    // Every case sets GAIN to 5, so an accepted load shows as GAIN 5 and a refusal as the default
    // 0.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MARVESTA><PARAM id=\"gain\" value=\"5\"/>";
    // Well-formed, so that only the nesting check stands between it and the parser.
    const auto deep = head + juce::String::repeatedString ("<a>", 5000).toStdString()
                      + juce::String::repeatedString ("</a>", 5000).toStdString() + "</MARVESTA>";

    struct Case { const char* what; std::string text; bool accepted; };
    // Comments and CDATA may hold '&' and '<?' and still load. 5000 levels of nesting, a
    // processing instruction inside the root, a reference cut off at the end, a document type and
    // the byte named below must all be refused.
    const Case cases[] = {
        { "'&' in a comment", head + "<!-- a & b --></MARVESTA>", true },
        { "'<?' in a comment", head + "<!-- <?x?>text --></MARVESTA>", true },
        { "'&' and '<?' in CDATA", head + "<![CDATA[a & b <?x?>text]]></MARVESTA>", true },
        { "deep nesting", deep, false },
        { "a processing instruction inside an element", head + "<?x?>text</MARVESTA>", false },
        { "an unfinished reference at the end", head + "&#x", false },
        { "a document type",
          "<?xml version=\"1.0\"?> <!DOCTYPE MARVESTA [<!ENTITY a \"b\">]><MARVESTA><PARAM id=\"gain\" value=\"5\"/></MARVESTA>", false },
        // The parser decodes a lone UTF-8 continuation byte as '<', and so
        // would meet a processing instruction.
        { "a byte that reads as '<'", head + "\xbc?x?>text</MARVESTA>", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MarvestaProcessor target;
        // blockWithBytes rather than blockWithText, so the raw byte in the last case reaches the
        // processor as written instead of passing through a juce::String.
        load (target, blockWithBytes (c.text));
        EXPECT_FLOAT_EQ (rawParameter (target, "gain"), c.accepted ? 5.0f : 0.0f);
    }
}
