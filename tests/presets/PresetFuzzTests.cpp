// Seeded mutation runs over the preset readers. A file chosen by the user can
// be anything: no input may crash, hang, read as a preset unless it is an
// unaltered sealed file, or put a value into a parameter that is not a finite
// number inside its range.
//
// The number of inputs per run can be raised with MARVESTA_PRESET_FUZZ_INPUTS
// (inputs per stage; the default keeps the run short under the sanitizers).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>

#include "engine/presets/FactoryPresets.h"
#include "engine/MarvestaProcessor.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/ProcessorTestAccess.h"

using namespace marvesta;

namespace
{
int inputsPerStage()
{
    if (const char* text = std::getenv ("MARVESTA_PRESET_FUZZ_INPUTS"))
        if (const int n = std::atoi (text); n > 0)
            return n;
    return 100000;
}

// Ends the run with the input at hand when one input takes longer than the
// limit, so that a hang shows the input that causes it instead of a test
// timeout.
class HangWatchdog
{
public:
    explicit HangWatchdog (const char* stageName) : stage (stageName), thread ([this] { watch(); }) {}

    ~HangWatchdog()
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            finished = true;
        }
        wake.notify_all();
        thread.join();
    }

    void starting (const PresetBytes& input)
    {
        std::lock_guard<std::mutex> guard (lock);
        current = input;
        ++inputsStarted;
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> guard (lock);
        auto seen = inputsStarted;
        while (! wake.wait_for (guard, limit, [this] { return finished; }))
        {
            if (inputsStarted == seen)
            {
                std::cerr << "input " << seen << " of stage \"" << stage << "\" takes longer than "
                          << limit.count() << " s; its bytes:\n"
                          << juce::String::toHexString (current.data(), (int) current.size()) << std::endl;
                std::abort();
            }
            seen = inputsStarted;
        }
    }

    static constexpr std::chrono::seconds limit { 20 };
    const char* stage;
    std::mutex lock;
    std::condition_variable wake;
    PresetBytes current;
    long inputsStarted = 0;
    bool finished = false;
    std::thread thread;
};

class Mutator
{
public:
    explicit Mutator (std::uint32_t seed) : random (seed) {}

    int below (int n) { return std::uniform_int_distribution<int> (0, std::max (0, n - 1)) (random); }
    std::uint8_t byte() { return (std::uint8_t) below (256); }

    PresetBytes randomBytes (int maxLength)
    {
        PresetBytes bytes ((size_t) below (maxLength + 1));
        for (auto& b : bytes)
            b = byte();
        return bytes;
    }

    // One to four edits of the kinds that break parsers: bit flips, byte
    // overwrites with boundary values, insertions, deletions, truncation,
    // duplicated runs, and splices of the given tokens.
    PresetBytes mutate (PresetBytes bytes, const std::vector<std::string>& tokens = {})
    {
        const int edits = 1 + below (4);
        for (int e = 0; e < edits; ++e)
        {
            const int size = (int) bytes.size();
            switch (below (tokens.empty() ? 7 : 8))
            {
                case 0: if (size > 0) bytes[(size_t) below (size)] ^= (std::uint8_t) (1u << below (8)); break;
                case 1: if (size > 0) bytes[(size_t) below (size)] = interesting[(size_t) below ((int) std::size (interesting))]; break;
                case 2: bytes.insert (bytes.begin() + below (size + 1), (size_t) (1 + below (8)), byte()); break;
                case 3: if (size > 0) { const int at = below (size); bytes.erase (bytes.begin() + at, bytes.begin() + std::min (size, at + 1 + below (16))); } break;
                case 4: bytes.resize ((size_t) below (size + 1)); break;
                case 5: if (size > 0) { const int at = below (size); const int len = 1 + below (std::min (32, size - at));
                                        PresetBytes run (bytes.begin() + at, bytes.begin() + at + len);
                                        bytes.insert (bytes.begin() + below (size + 1), run.begin(), run.end()); } break;
                case 6: if (size > 0) bytes[(size_t) below (size)] = byte(); break;
                case 7: { const auto& t = tokens[(size_t) below ((int) tokens.size())];
                          bytes.insert (bytes.begin() + below (size + 1), t.begin(), t.end()); } break;
                default: break;
            }
        }
        return bytes;
    }

private:
    static constexpr std::uint8_t interesting[] = { 0x00, 0x01, 0x7f, 0x80, 0xff, 0xfe, '<', '>', '"', '&', '/', 0xc3, 0xf0 };
    std::mt19937 random;
};

const std::vector<std::string> xmlTokens = {
    "<", ">", "/>", "</", "\"", "'", "=", "&", "&amp;", "&#x0;", "&#99999999;", "&lt;", "<!--", "-->", "<![CDATA[", "]]>",
    "<?", "?>", "<!DOCTYPE", "<a>", "<a/>", "</a>", " ceiling=\"", " weight=\"-1e400\"", " mode=\"nan\"", " release=\"1e39\"",
    " targetGr=\"-0\"", " targetLufs=\"0x7f\"", "MarvestaPreset", "\xc3\xa9", "\xef\xbb\xbf", "\xff\xfe", " ", "\r\n", "\0",
    "999999999999999999999999999", "-", ".", "e", "E+308", "e-99999999999", "1e99999999999", "&#99999999999999;",
    "&#xFFFFFFFFFF;", "&#xD800;", "-2147483648",
    // Bytes that the XML parser decodes as '<' (a lone continuation byte,
    // overlong forms), one of them making a processing instruction.
    "\xbc", "\xc0\xbc?x?>t", "\xe0\x80\xbc"
};

struct PresetFuzzTest : ::testing::Test
{
    void SetUp() override
    {
        // Sealed inputs get their nonces from a seeded generator, so that every
        // run tries the very same inputs.
        nonces = std::make_unique<ScopedRandomSource> ([generator = std::mt19937 (0x5eed0000)] (void* out, std::size_t n) mutable {
            auto* bytes = static_cast<std::uint8_t*> (out);
            for (std::size_t i = 0; i < n; ++i)
                bytes[i] = (std::uint8_t) generator();
            return true;
        });

        // Seeds: the defaults, every preset value changed, and hand-made texts.
        seedTexts.push_back (createPresetXmlText (processor.parameters));
        setParameter (processor, "mode", 0.0f);
        setParameter (processor, "ceiling", -0.3f);
        setParameter (processor, "weight", 7.0f);
        setParameter (processor, "targetGr", 9.9f);
        seedTexts.push_back (createPresetXmlText (processor.parameters));
        seedTexts.push_back (presetXml ("ceiling=\"-2.5\""));
        seedTexts.push_back ("<MarvestaPreset weight=\"5\"><!-- x --><a b=\"c\"><![CDATA[<d>]]></a></MarvestaPreset>");

        for (const auto& text : seedTexts)
        {
            seedPayloads.push_back (compressPresetText (text));
            seedFiles.push_back (sealWithBuildKey (seedPayloads.back()));
        }
    }

    // Applies what was read to a processor: every parameter stays a finite
    // number inside its range.
    void checkApplied (const PresetValues& values)
    {
        for (const auto& [id, value] : values)
        {
            ASSERT_TRUE (getPresetParameterIds().contains (id)) << id;
            ASSERT_TRUE (std::isfinite (value)) << id;
        }
        processor.getPresetManager().applyPresetValues (values);
        for (auto* parameter : processor.getParameters())
        {
            const float v = parameter->getValue();
            ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f);
        }
    }

    void report (const char* stage, int inputs, int read, double seconds)
    {
        std::cout << "[ fuzz     ] " << stage << ": " << inputs << " inputs, " << read << " read as presets, "
                  << seconds << " s" << std::endl;
        RecordProperty (stage, inputs);
    }

    std::unique_ptr<ScopedRandomSource> nonces;
    testsupport::TemporaryHome home;
    MarvestaProcessor processor;
    std::vector<juce::String> seedTexts;
    std::vector<PresetBytes> seedPayloads, seedFiles;
};

using Clock = std::chrono::steady_clock;
double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }
}

TEST_F (PresetFuzzTest, AlteredContainersNeverRead)
{
    Mutator m (0x5eed0001);
    HangWatchdog watchdog ("containers");
    std::uint8_t key[presetKeySize];
    buildPresetKey (key);
    const auto start = Clock::now();
    int inputs = 0, read = 0;

    // Every truncation of every seed.
    for (const auto& seed : seedFiles)
        for (size_t n = 0; n < seed.size(); ++n, ++inputs)
        {
            PresetValues values;
            ASSERT_FALSE (readPresetData (PresetBytes (seed.begin(), seed.begin() + (long) n), values)) << n;
        }

    // Random bytes, with and without a valid header in front.
    for (int i = 0; i < inputsPerStage() / 4; ++i, ++inputs)
    {
        auto bytes = m.randomBytes (300);
        if (i % 2 == 1 && bytes.size() >= 10)
            std::copy (seedFiles[0].begin(), seedFiles[0].begin() + 10, bytes.begin());
        watchdog.starting (bytes);
        PresetValues values;
        PresetBytes payload;
        (void) openPresetContainer (marvestaProductTag, key, bytes, payload);
        ASSERT_FALSE (readPresetData (bytes, values));
    }

    // Mutations of sealed files: only an unaltered file reads.
    for (int i = 0; i < inputsPerStage(); ++i, ++inputs)
    {
        const auto& seed = seedFiles[(size_t) m.below ((int) seedFiles.size())];
        const auto bytes = m.mutate (seed);
        watchdog.starting (bytes);
        PresetValues values;
        const bool ok = readPresetData (bytes, values);
        read += ok ? 1 : 0;
        ASSERT_EQ (ok, bytes == seed);
    }

    report ("containers", inputs, read, secondsSince (start));
}

TEST_F (PresetFuzzTest, DamagedCompressedPayloadsNeverCrashOrYieldBadValues)
{
    Mutator m (0x5eed0002);
    HangWatchdog watchdog ("compressed payloads");
    const auto start = Clock::now();
    int inputs = 0, read = 0;

    for (int i = 0; i < inputsPerStage(); ++i, ++inputs)
    {
        const auto payload = i % 10 == 0 ? m.randomBytes (200)
                                         : m.mutate (seedPayloads[(size_t) m.below ((int) seedPayloads.size())]);
        watchdog.starting (payload);
        PresetValues values;
        if (readPresetPayload (payload, values))
        {
            ++read;
            checkApplied (values);
        }
    }

    report ("compressed payloads", inputs, read, secondsSince (start));
}

TEST_F (PresetFuzzTest, DamagedXmlTextsNeverCrashOrYieldBadValues)
{
    Mutator m (0x5eed0003);
    HangWatchdog watchdog ("XML texts");
    const auto start = Clock::now();
    int inputs = 0, read = 0;

    for (int i = 0; i < inputsPerStage(); ++i, ++inputs)
    {
        const auto& seed = seedTexts[(size_t) m.below ((int) seedTexts.size())];
        const auto text = m.mutate (bytesOf (seed, false), xmlTokens);
        watchdog.starting (text);
        PresetValues values;
        if (readPresetText (std::string_view (reinterpret_cast<const char*> (text.data()), text.size()), values))
        {
            ++read;
            checkApplied (values);
        }
    }

    report ("XML texts", inputs, read, secondsSince (start));
}

TEST_F (PresetFuzzTest, DamagedFilesThroughTheFileReaderAndTheManager)
{
    Mutator m (0x5eed0004);
    HangWatchdog watchdog ("files imported");
    const auto start = Clock::now();
    const auto file = home.getFolder().getChildFile ("fuzz.mrvspreset");
    int inputs = 0, read = 0;

    for (int i = 0; i < std::max (1, inputsPerStage() / 200); ++i, ++inputs)
    {
        // Half of them sealed properly around a damaged text, so that they
        // get past the container.
        auto text = m.mutate (bytesOf (seedTexts[(size_t) m.below ((int) seedTexts.size())], false), xmlTokens);
        text.push_back (0);
        const auto bytes = i % 2 == 0 ? sealWithBuildKey (gzipBytes (text))
                                      : m.mutate (seedFiles[(size_t) m.below ((int) seedFiles.size())]);
        watchdog.starting (bytes);
        ASSERT_TRUE (writeBytes (file, bytes));

        const auto before = processor.parameters.copyState().createXml()->toString();
        if (processor.getPresetManager().importPresetFromFile (file))
        {
            ++read;
            for (auto* parameter : processor.getParameters())
                ASSERT_TRUE (std::isfinite (parameter->getValue()));
        }
        else
            EXPECT_EQ (processor.parameters.copyState().createXml()->toString(), before);
    }

    report ("files imported", inputs, read, secondsSince (start));
}
