// Hover help: the help keys of components and zones, the texts in both
// languages, and the panel turning mouse moves into help keys.
#include "tests/editor/EditorTestSupport.h"

#include "editor/HoverHelp.h"
#include "kit/theme/InterfaceLanguage.h"

namespace
{
using namespace marvesta::ui;

// One row per help key: the key and its exact text in each language, compared byte for byte after
// UTF-8 decoding.
struct ExpectedText { const char* key; const char* english; const char* japanese; };

// The texts as the window must show them, byte for byte.
const ExpectedText expectedTexts[] = {
    { "gain",
      u8"GAIN - How hard the limiter is driven. More is louder and reduces more. LEARN sets it for you",
      u8"GAIN ― リミッターへの入力ゲインです。上げるほど音圧が上がり、リダクション量も増えます。LEARN で自動的に決まります" },
    { "learn",
      u8"LEARN - Play, press, press again: sets the GAIN that meets the TARGET (stopping playback also ends it)",
      u8"LEARN ― 曲を再生して押し、もう一度押すと、TARGET に合う GAIN を決めます（再生を止めても終わります）" },
    { "delta",
      u8"DELTA - Listen to only what is taken away",
      u8"DELTA ― リダクション成分（差分）だけを聴きます" },
    { "match",
      u8"MATCH - Lowers the output to the input's loudness to compare the sound alone",
      u8"MATCH ― 出力を入力と同じラウドネスに下げて、音の違いだけを聴き比べます" },
    { "bypass",
      u8"BYPASS - Hear the original sound without MARVESTA, in time. Switch with MATCH on to compare",
      u8"BYPASS ― MARVESTA を通さない元の音を、同じタイミングで聴きます。MATCH と切り替えて聴き比べます" },
    { "mode",
      u8"MODE - MASTER learns to a loudness (LUFS), MIX to an amount of reduction (dB)",
      u8"MODE ― MASTER はラウドネス（LUFS）、MIX はリダクション量（dB）を目標に LEARN します" },
    { "target",
      u8"TARGET - The LEARN goal: MASTER a loudness (LUFS), MIX the reduction at the loud parts (dB)",
      u8"TARGET ― LEARN の目標。MASTER はラウドネス（LUFS）、MIX は大きい部分でのリダクション量（dB）" },
    { "quick",
      u8"Quick MASTER targets: -14 for streaming, -11 and -9 louder",
      u8"MASTER の目標をすぐ選びます。-14 はストリーミング向け、-11・-9 はより高音圧に" },
    { "ceiling",
      u8"CEILING - The output never goes above this (true peak, dBTP)",
      u8"CEILING ― 出力がこれを超えないようにします（トゥルーピーク dBTP）" },
    { "weight",
      u8"WEIGHT - Adds harmonics to the low mids for a thicker, fuller sound",
      u8"WEIGHT ― 中低域に倍音を足して、音を太く・ふくよかにします" },
    { "release",
      u8"RELEASE - How fast it recovers after reducing. 0 is slow, 100 is fast",
      u8"RELEASE ― リリースタイム（リダクションから戻る速さ）。0 は遅く、100 は速く" },
    { "meterIn",
      u8"IN - Input loudness (Momentary LUFS). The number above is Short-term",
      u8"IN ― 入力のラウドネス（Momentary LUFS）。上の数字は Short-term" },
    { "meterOut",
      u8"OUT - Output loudness (Momentary LUFS). The green line is the MASTER target",
      u8"OUT ― 出力のラウドネス（Momentary LUFS）。緑の線が MASTER の目標" },
    { "meterGr",
      u8"GR - How much is being reduced now (dB). Past the red 12 dB mark is too much",
      u8"GR ― 現在のリダクション量（dB）。赤い目盛りの 12 dB を超えると過度なリダクションです" },
    { "integrated",
      u8"Output Integrated loudness and highest true peak. They restart when a setting changes",
      u8"出力の Integrated と最大トゥルーピーク。設定を変えると再計測されます" },
    { "presetBar",
      u8"Presets - Pick settings for the job. GAIN is left as it is",
      u8"プリセット ― 用途に合わせた設定を選びます。GAIN は変えません" },
    { "uiSize",
      u8"Chooses the window size (this computer opens it at this size from now on).",
      u8"ウィンドウサイズを選びます（このパソコンで次からもこの大きさで開きます）" },
    { "manual",
      u8"Opens the manual in your browser.",
      u8"マニュアルをブラウザで開きます" },
    { "feedback",
      u8"Opens the feedback form in your browser.",
      u8"ご意見・不具合の報告フォームをブラウザで開きます" },
};

// The u8 literals hold UTF-8 bytes, so every expectation is decoded explicitly through this helper
// before it is compared with a juce::String.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// The text shown when no part is hovered, checked in this process and in the probe processes
// below.
const char* const defaultEnglish = u8"Choose MODE and TARGET, play the song and press LEARN. Hover over a part to see what it does.";
const char* const defaultJapanese = u8"まず MODE と TARGET を選び、曲を再生して LEARN を押します。各部にマウスカーソルを合わせると説明が出ます";

TEST (HoverHelpTexts, BothLanguagesExactlyAsWritten)
{
    // The key count must equal the table size. Together with the per-row contains check, this
    // makes the key list match the table exactly, as long as the table has no duplicate keys.
    ASSERT_EQ (allHelpKeys().size(), (int) std::size (expectedTexts));
    for (const auto& t : expectedTexts)
    {
        // The second argument selects English when true and Japanese when false.
        EXPECT_EQ (helpTextForKeyInLanguage (t.key, true), utf8 (t.english)) << t.key;
        EXPECT_EQ (helpTextForKeyInLanguage (t.key, false), utf8 (t.japanese)) << t.key;
        EXPECT_TRUE (allHelpKeys().contains (t.key)) << t.key;
        // Japanese texts use U+2015 and full-width parentheses, never their ASCII look-alikes.
        EXPECT_FALSE (utf8 (t.japanese).contains (" - ")) << t.key;
        // ASCII parentheses in any Japanese text fail this check; full-width ones pass.
        EXPECT_FALSE (utf8 (t.japanese).containsAnyOf ("()")) << t.key;
    }
    EXPECT_EQ (defaultHelpTextInLanguage (true), utf8 (defaultEnglish));
    EXPECT_EQ (defaultHelpTextInLanguage (false), utf8 (defaultJapanese));
    // U+2015 is the horizontal bar that follows each Japanese label, as in "GAIN ―".
    EXPECT_TRUE (helpTextForKeyInLanguage ("gain", false).containsChar ((juce::juce_wchar) 0x2015));
    // U+FF08 is the full-width left parenthesis in the Japanese LEARN text.
    EXPECT_TRUE (helpTextForKeyInLanguage ("learn", false).containsChar ((juce::juce_wchar) 0xff08));
}

TEST (HoverHelpTexts, UnknownKeysAndTheProviders)
{
    // Key lookup is exact and case-sensitive: an empty key, "Gain" and a component id all yield an
    // empty string in either language.
    EXPECT_EQ (helpTextForKeyInLanguage ("", true), "");
    EXPECT_EQ (helpTextForKeyInLanguage ("Gain", true), "");
    EXPECT_EQ (helpTextForKeyInLanguage ("lblTarget", false), "");
    // With no text in either language, the result is empty.
    EXPECT_EQ (pickLanguageText (nullptr, nullptr), "");

    // This process speaks the language of its environment (English in the
    // test runs; the Japanese process is checked through the probe below).
    const bool english = quillsong::useEnglishText();
    // The providers are bound to this process's language, so their results are compared with the
    // explicit-language functions called with the same flag.
    auto providers = makeHelpProviders();
    EXPECT_EQ (providers.helpTextForKey ("mode"), helpTextForKeyInLanguage ("mode", english));
    EXPECT_EQ (providers.defaultHelpText(), defaultHelpTextInLanguage (english));
    // Turning help off shows an empty string.
    EXPECT_EQ (providers.helpOffText(), "");
    // The Japanese text comes first and the English second; "en" is expected exactly when the
    // process uses English.
    EXPECT_EQ (pickLanguageText ("ja", "en"), english ? "en" : "ja");
}

TEST (HoverHelpKeys, ComponentIdsMapToKeys)
{
    // Maps a component id to its help key. An empty key means the component has no help.
    struct Case { const char* id; const char* key; };
    const Case cases[] = {
        { "knobGain", "gain" }, { "btnLearn", "learn" }, { "btnDelta", "delta" }, { "btnMatch", "match" },
        { "btnBypass", "bypass" }, { "btnMix", "mode" }, { "btnMaster", "mode" }, { "knobTarget", "target" },
        { "btnQuick0", "quick" }, { "btnQuick1", "quick" }, { "btnQuick2", "quick" }, { "btnQuickAnything", "quick" },
        { "knobCeiling", "ceiling" }, { "knobWeight", "weight" }, { "knobRelease", "release" },
        { "meterIn", "meterIn" }, { "meterOut", "meterOut" }, { "meterGr", "meterGr" }, { "presetBar", "presetBar" },
        { "uiSize", "uiSize" }, { "manual", "manual" }, { "feedback", "feedback" },
        { "lblTarget", "" }, { "infoBar", "" }, { "learnStatusLine1", "" }, { "knobgain", "" }, { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (helpKeyForComponentId (c.id), c.key) << c.id;
}

TEST (HoverHelpKeys, ZonesAreHalfOpen)
{
    struct Case { int x, y; const char* key; };
    // Each zone is checked at both inclusive corners and one step past its right or bottom edge.
    // For example, meterIn covers x 286 to 415 and y from 100 to 143, so (416,120), (286,144) and
    // (285,120) all miss.
    const Case cases[] = {
        { 286, 100, "meterIn" }, { 415, 143, "meterIn" }, { 416, 120, "" }, { 286, 144, "" }, { 285, 120, "" },
        { 544, 100, "meterOut" }, { 673, 143, "meterOut" }, { 674, 120, "" },
        { 420, 100, "meterGr" }, { 539, 143, "meterGr" }, { 540, 120, "" }, { 544, 120, "meterOut" }, { 418, 120, "" },
        { 286, 558, "integrated" }, { 475, 579, "integrated" }, { 476, 570, "" }, { 480, 570, "" },
        { 484, 558, "integrated" }, { 673, 579, "integrated" }, { 674, 570, "" }, { 300, 580, "" }, { 300, 557, "" },
        { 10, 10, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (helpKeyForZone ({ c.x, c.y }), c.key) << c.x << ", " << c.y;
}

TEST (HoverHelpLanguage, JapaneseInAJapaneseProcess)
{
    // One probe process is started per locale, so the language is chosen at that process's
    // start-up rather than in this one.
    for (const char* lang : { "ja_JP.UTF-8", "en_US.UTF-8" })
    {
        juce::ChildProcess probe;
        // LC_ALL and LC_MESSAGES are unset by env because under POSIX locale precedence either
        // would override LANG.
        const auto env = juce::String ("LANG=") + lang;
        // The probe reads the language from its environment: run it through env.
        ASSERT_TRUE (probe.start (juce::StringArray { "/usr/bin/env", "-u", "LC_ALL", "-u", "LC_MESSAGES", env,
                                                      MARVESTA_HELP_PROBE }));
        // The probe output is decoded as UTF-8 so that Japanese text compares equal to the utf8()
        // expectations.
        const auto output = juce::String::fromUTF8 (probe.readAllProcessOutput().toRawUTF8());
        const bool japanese = juce::String (lang).startsWith ("ja");
        EXPECT_TRUE (output.contains (japanese ? utf8 (defaultJapanese) : utf8 (defaultEnglish))) << output;
        // The first table row, "gain", must also appear in the probe's language, not only the
        // default text.
        EXPECT_TRUE (output.contains (utf8 (japanese ? expectedTexts[0].japanese : expectedTexts[0].english))) << output;
    }
}
}
