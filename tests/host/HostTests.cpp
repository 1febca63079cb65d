/*
 * Loads the built plug-in bundle through a host and checks what hosts see of it: its identity, its
 * ten parameters with their texts, its one program, the channel layouts it accepts, its latency
 * per sample rate, and a saved state that carries every parameter to a second instance. Other
 * tests drive it at odd rates, block sizes and channel counts, with random parameter changes and a
 * state round trip while running, and require every output sample to stay finite. On Windows the
 * module's version resource is read back through the Win32 version API. Each test loads its own
 * instance with loadBundle() and stops at once if that returns null.
 */
#include <gtest/gtest.h>

#include <vector>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include "tests/host/BundleUnderTest.h"
#include "host/PluginHost.h"
#include "host/TestSignal.h"

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace
{
// One row per parameter, in the order the plug-in lists them; each row is compared with the host's
// parameter at the same index, so the rows must keep that order.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* minimum;
    const char* maximum;
    const char* defaultText;
    // The unit text shown with the value, empty where the parameter has none.
    const char* label;
    bool isBoolean;
};

// The texts are the plug-in's own value texts, read back through VST3.
const ExpectedParameter expectedParameters[] = {
    { "mode", "MODE", "MIX", "MASTER", "MASTER", "", false },
    { "gain", "GAIN", "-12.0", "24.0", "0.0", "dB", false },
    { "ceiling", "CEILING", "-3.0", "0.0", "-1.0", "dBTP", false },
    { "weight", "WEIGHT", "0", "100", "50", "", false },
    { "release", "RELEASE", "0", "100", "50", "", false },
    { "targetLufs", "TARGET", "-20.0", "-6.0", "-14.0", "LUFS", false },
    { "targetGr", "AMOUNT", "1.0", "10.0", "3.0", "dB", false },
    { "delta", "DELTA", "Off", "On", "Off", "", true },
    { "matchLevel", "MATCH", "Off", "On", "Off", "", true },
    { "bypass", "BYPASS", "Off", "On", "Off", "", true },
};
}

#if JUCE_WINDOWS
// Windows shows a module's version resource in its file properties, and
// hosts log it; JUCE writes none for a plug-in, so the build adds it.
TEST (Bundle, ModuleCarriesItsVersionResource)
{
    const auto bundle = juce::File (MARVESTA_BUNDLE_PATH);
    // The Windows module sits inside the bundle's Contents folder for the 64-bit platform.
    const auto module = bundle.getChildFile ("Contents\\x86_64-win\\MARVESTA.vst3");
    ASSERT_TRUE (module.existsAsFile()) << module.getFullPathName();
    const auto path = module.getFullPathName().toWideCharPointer();

    DWORD unused = 0;
    // A size of zero means the module has no version resource, so the assertion stops the test
    // before an empty buffer is read.
    const DWORD size = GetFileVersionInfoSizeW (path, &unused);
    ASSERT_GT (size, 0u);
    std::vector<char> data (size);
    ASSERT_TRUE (GetFileVersionInfoW (path, 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root key yields the fixed-size block that holds the numeric versions and the file type.
    ASSERT_TRUE (VerQueryValueW (data.data(), L"\\", reinterpret_cast<void**> (&fixed), &length));
    ASSERT_NE (fixed, nullptr);
    EXPECT_EQ (fixed->dwSignature, 0xfeef04bdu);
    // MAKELONG puts its first argument in the low word, so the high (major) word is 0 and the low
    // (minor) word is 1.
    EXPECT_EQ (fixed->dwFileVersionMS, (DWORD) MAKELONG (1, 0));   // 0.1
    EXPECT_EQ (fixed->dwFileVersionLS, 0u);                        // .0.0
    EXPECT_EQ (fixed->dwFileType, (DWORD) VFT_DLL);

    // Reads one string from the resource's string table under the language block named in the key;
    // a missing key gives an empty string, so the check below fails showing that value instead of
    // reading through a null pointer.
    const auto text = [&] (const wchar_t* name) -> juce::String
    {
        wchar_t* value = nullptr;
        UINT chars = 0;
        const auto key = juce::String ("\\StringFileInfo\\040904b0\\") + juce::String (name);
        if (! VerQueryValueW (data.data(), key.toWideCharPointer(), reinterpret_cast<void**> (&value), &chars) || value == nullptr)
            return {};
        return juce::String (value);
    };
    EXPECT_EQ (text (L"ProductName"), "MARVESTA");
    EXPECT_EQ (text (L"CompanyName"), "Quillsong Varno");
    EXPECT_EQ (text (L"FileVersion"), "0.1.0");
    EXPECT_EQ (text (L"OriginalFilename"), "MARVESTA.vst3");
}
#endif

TEST (Bundle, ReportsItsIdentity)
{
    auto host = loadBundle();
    ASSERT_NE (host, nullptr);
    const auto& d = host->getDescription();
    EXPECT_EQ (d.name, "MARVESTA");
    EXPECT_EQ (d.manufacturerName, "Quillsong Varno");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
    // Zero tail seconds and no MIDI in either direction, as for an effect with audio only.
    EXPECT_EQ (host->getInstance().getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (host->getInstance().acceptsMidi());
    EXPECT_FALSE (host->getInstance().producesMidi());
}

TEST (Bundle, ListsTheTenParametersInOrder)
{
    auto host = loadBundle();
    ASSERT_NE (host, nullptr);
    const auto params = host->getParameters();
    // ASSERT rather than EXPECT: the loop below indexes expectedParameters by the host's count, so
    // a count other than ten must stop the test first.
    ASSERT_EQ (params.size(), 10u);

    for (size_t i = 0; i < params.size(); ++i)
    {
        const auto& e = expectedParameters[i];
        const auto& p = params[i];
        // Labels every failure in this iteration with the parameter's id.
        SCOPED_TRACE (e.id);
        EXPECT_EQ (p.id, e.id);
        EXPECT_EQ (p.name, e.name);
        EXPECT_EQ (p.minimumText, e.minimum);
        EXPECT_EQ (p.maximumText, e.maximum);
        EXPECT_EQ (p.defaultText, e.defaultText);
        EXPECT_EQ (p.label, e.label);
        // Only the parameter with id "bypass" may be flagged as the host's bypass parameter.
        EXPECT_EQ (p.isBypass, juce::String (e.id) == "bypass");
    }

    // Switches and the choice are stepped; JUCE's wrapper reports float
    // parameters as continuous.
    EXPECT_EQ (params[0].numSteps, 2);
    // Indices 7 to 9 are delta, matchLevel and bypass, each with two steps; index 0 is mode, with
    // its two choices MIX and MASTER.
    for (size_t i = 7; i < 10; ++i)
        EXPECT_EQ (params[i].numSteps, 2);
}

// JUCE's wrapper lists the plug-in's one program in a VST3 program list, and
// hosts and validators ask that list for each program's name. JUCE's own
// host keeps one-program lists to itself, so the list is read through the
// plug-in's VST3 interface.
TEST (Bundle, NamesItsOneProgramInTheProgramList)
{
    auto host = loadBundle();
    ASSERT_NE (host, nullptr);

    struct ComponentOf : juce::ExtensionsVisitor
    {
        // JUCE calls this for a VST3 instance, so a null component afterwards means the host did
        // not wrap one.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    host->getInstance().getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    // On success queryInterface adds a reference, which the release() at the end gives back.
    ASSERT_EQ (visitor.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)),
               Steinberg::kResultOk);
    ASSERT_NE (units, nullptr);

    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    // List 0 is the only one; getProgramName is then addressed by the list's id, not by that
    // index.
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    EXPECT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name {};
    EXPECT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    // String128 holds UTF-16 code units, so the name is read as UTF-16 up to its terminator; the
    // zeroed buffer reads as empty if nothing was written.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
               "Default");
    units->release();
}

TEST (Bundle, AcceptsEqualMonoOrStereoLayoutsOnly)
{
    auto host = loadBundle();
    ASSERT_NE (host, nullptr);
    using S = juce::AudioChannelSet;
    // Input set first, output set second: only matching mono or stereo pairs pass, and no set
    // wider than stereo does.
    EXPECT_TRUE (host->supportsLayout (S::mono(), S::mono()));
    EXPECT_TRUE (host->supportsLayout (S::stereo(), S::stereo()));
    EXPECT_FALSE (host->supportsLayout (S::mono(), S::stereo()));
    EXPECT_FALSE (host->supportsLayout (S::stereo(), S::mono()));
    EXPECT_FALSE (host->supportsLayout (S::createLCR(), S::createLCR()));
    EXPECT_FALSE (host->supportsLayout (S::quadraphonic(), S::quadraphonic()));
    EXPECT_FALSE (host->supportsLayout (S::create5point1(), S::create5point1()));
    EXPECT_FALSE (host->supportsLayout (S::create7point1(), S::create7point1()));
}

TEST (Bundle, ReportsTheLatencyForTheSampleRate)
{
    auto host = loadBundle();
    ASSERT_NE (host, nullptr);
    struct Row { double rate; int latency; };
    // The last row goes back to 48 kHz after 96 kHz, so the reported latency must follow the
    // current rate rather than keep the value from an earlier prepare.
    for (const auto row : { Row { 44100.0, 76 }, Row { 48000.0, 82 }, Row { 96000.0, 154 }, Row { 48000.0, 82 } })
    {
        SCOPED_TRACE (row.rate);
        EXPECT_EQ (host->prepare (row.rate, 512), row.latency);
    }
}

TEST (Bundle, StateWithEveryParameterChangedRestoresInASecondInstance)
{
    auto first = loadBundle();
    ASSERT_NE (first, nullptr);
    // Every value differs from that parameter's default in expectedParameters, e.g. gain 7.5
    // against 0.0, which the check on the fresh second instance relies on.
    const std::pair<const char*, const char*> changes[] = {
        { "mode", "MIX" }, { "gain", "7.5" }, { "ceiling", "-0.3" }, { "weight", "12" }, { "release", "88" },
        { "targetLufs", "-9.0" }, { "targetGr", "6.4" }, { "delta", "On" }, { "matchLevel", "On" }, { "bypass", "On" },
    };
    for (const auto& [id, text] : changes)
        ASSERT_TRUE (first->setParameterText (id, text)) << id;
    PluginHost::pumpMessages (20);
    for (const auto& [id, text] : changes)
        EXPECT_EQ (first->getParameterText (id), text) << id;

    const auto state = first->saveState();
    ASSERT_GT (state.getSize(), 0u);

    auto second = loadBundle();
    ASSERT_NE (second, nullptr);
    for (const auto& [id, text] : changes)
        EXPECT_NE (second->getParameterText (id), text) << id;
    second->loadState (state);
    for (const auto& [id, text] : changes)
        EXPECT_EQ (second->getParameterText (id), text) << id;
}

TEST (Bundle, SurvivesRepeatedPrepareAndReleaseAtOddRatesAndBlocks)
{
    auto host = loadBundle();
    ASSERT_NE (host, nullptr);
    struct Row { double rate; int block, channels; };
    // Block sizes as small as 1 and as odd as 17 and 999, rates from 8 kHz to 192 kHz, and mono
    // rows between stereo ones, so successive prepares change rate, block size and channel count.
    const Row rows[] = { { 44100.0, 1, 2 }, { 48000.0, 17, 1 }, { 22050.0, 4096, 2 }, { 192000.0, 999, 2 },
                         { 8000.0, 64, 1 }, { 96000.0, 512, 2 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        host->prepare (row.rate, row.block, row.channels);
        TestSignal::Settings s;
        s.sampleRate = row.rate;
        // Fifty milliseconds: at 22050 Hz about 1102 samples, fewer than one 4096-sample block,
        // and at 8000 Hz 400 samples, six blocks of 64 and a partial block of 16.
        s.seconds = 0.05;
        s.channels = row.channels;
        auto audio = TestSignal::generate (s);
        host->process (audio, row.block);
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (c, i)));
        // Released before the next row prepares, so every row goes through a full prepare and
        // release.
        host->release();
    }
}

// What a strict plug-in validator does besides the above: every parameter
// thrown around at random between blocks, at several rates and block sizes,
// state saved and restored while prepared. Nothing may crash or go non-finite.
TEST (Bundle, RandomParameterChangesWhileProcessingStayFinite)
{
    auto host = loadBundle();
    ASSERT_NE (host, nullptr);
    // A fixed seed gives the same sequence of changes on every run, so a failure repeats.
    juce::Random random (3341);
    struct Row { double rate; int block, channels; };
    for (const auto row : { Row { 44100.0, 128, 2 }, Row { 96000.0, 1024, 2 }, Row { 48000.0, 31, 1 } })
    {
        SCOPED_TRACE (row.rate);
        host->prepare (row.rate, row.block, row.channels);
        TestSignal::Settings s;
        s.sampleRate = row.rate;
        s.seconds = 1.0;
        s.levelDb = 0.0f;
        s.channels = row.channels;
        auto audio = TestSignal::generate (s);

        auto& params = host->getInstance().getParameters();
        host->process (audio, row.block, [&] (int block, int)
        {
            // On every third block, starting at block 0, one parameter picked at random gets a
            // random normalised value in [0, 1), reported to the host as well.
            if (block % 3 == 0)
                params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());
            // At block 40 the state is saved and loaded back while prepared and mid-stream; every
            // row reaches that block, e.g. 96000 samples in 1024-sample blocks give about 93
            // blocks.
            if (block == 40)
            {
                const auto state = host->saveState();
                host->loadState (state);
            }
        });

        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (c, i))) << c << " " << i;
        // DELTA at +24 dB may carry the gained input: bounded by 24 dB over full scale.
        EXPECT_LT (audio.getMagnitude (0, audio.getNumSamples()), 16.0f);
    }
}
