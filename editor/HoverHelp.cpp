/*
 * Maps what the mouse is over to a help key, and a key to the help bar's sentence in English or
 * Japanese. A component ID goes through helpKeyForComponentId; a spot of the panel's own painting
 * goes through helpKeyForZone. Either key is then looked up in the constant table helpTexts by a
 * linear search. The language comes from quillsong::useEnglishText unless the caller chooses it.
 * makeHelpProviders wraps these lookups in lambdas for the help bar, and an unknown or empty key
 * gives an empty string at each step.
 */
#include "editor/HoverHelp.h"
#include "editor/PanelLayout.h"

#include "kit/theme/InterfaceLanguage.h"

#include <array>

namespace marvesta::ui
{
namespace
{
    // One row of the help table: its key must equal a key that helpKeyForComponentId or
    // helpKeyForZone returns, or hovering never shows the row.
    struct HelpText
    {
        // Compared with a juce::String by operator==, so a key matches only exactly, case
        // included.
        const char* key;
        // Raw UTF-8 literals; they become juce::String only through textOf, which decodes them.
        const char* english;
        const char* japanese;
    };

    // The help bar's sentences. UTF-8; the Japanese ones use U+2015 in " ― "
    // and full-width parentheses, the English ones the ASCII hyphen.
    constexpr std::array<HelpText, 19> helpTexts {{
        { "gain",
          "GAIN - How hard the limiter is driven. More is louder and reduces more. LEARN sets it for you",
          "GAIN ― リミッターへの入力ゲインです。上げるほど音圧が上がり、リダクション量も増えます。LEARN で自動的に決まります" },
        { "learn",
          "LEARN - Play, press, press again: sets the GAIN that meets the TARGET (stopping playback also ends it)",
          "LEARN ― 曲を再生して押し、もう一度押すと、TARGET に合う GAIN を決めます（再生を止めても終わります）" },
        { "delta",
          "DELTA - Listen to only what is taken away",
          "DELTA ― リダクション成分（差分）だけを聴きます" },
        { "match",
          "MATCH - Lowers the output to the input's loudness to compare the sound alone",
          "MATCH ― 出力を入力と同じラウドネスに下げて、音の違いだけを聴き比べます" },
        { "bypass",
          "BYPASS - Hear the original sound without MARVESTA, in time. Switch with MATCH on to compare",
          "BYPASS ― MARVESTA を通さない元の音を、同じタイミングで聴きます。MATCH と切り替えて聴き比べます" },
        { "mode",
          "MODE - MASTER learns to a loudness (LUFS), MIX to an amount of reduction (dB)",
          "MODE ― MASTER はラウドネス（LUFS）、MIX はリダクション量（dB）を目標に LEARN します" },
        { "target",
          "TARGET - The LEARN goal: MASTER a loudness (LUFS), MIX the reduction at the loud parts (dB)",
          "TARGET ― LEARN の目標。MASTER はラウドネス（LUFS）、MIX は大きい部分でのリダクション量（dB）" },
        { "quick",
          "Quick MASTER targets: -14 for streaming, -11 and -9 louder",
          "MASTER の目標をすぐ選びます。-14 はストリーミング向け、-11・-9 はより高音圧に" },
        { "ceiling",
          "CEILING - The output never goes above this (true peak, dBTP)",
          "CEILING ― 出力がこれを超えないようにします（トゥルーピーク dBTP）" },
        { "weight",
          "WEIGHT - Adds harmonics to the low mids for a thicker, fuller sound",
          "WEIGHT ― 中低域に倍音を足して、音を太く・ふくよかにします" },
        { "release",
          "RELEASE - How fast it recovers after reducing. 0 is slow, 100 is fast",
          "RELEASE ― リリースタイム（リダクションから戻る速さ）。0 は遅く、100 は速く" },
        { "meterIn",
          "IN - Input loudness (Momentary LUFS). The number above is Short-term",
          "IN ― 入力のラウドネス（Momentary LUFS）。上の数字は Short-term" },
        { "meterOut",
          "OUT - Output loudness (Momentary LUFS). The green line is the MASTER target",
          "OUT ― 出力のラウドネス（Momentary LUFS）。緑の線が MASTER の目標" },
        { "meterGr",
          "GR - How much is being reduced now (dB). Past the red 12 dB mark is too much",
          "GR ― 現在のリダクション量（dB）。赤い目盛りの 12 dB を超えると過度なリダクションです" },
        { "integrated",
          "Output Integrated loudness and highest true peak. They restart when a setting changes",
          "出力の Integrated と最大トゥルーピーク。設定を変えると再計測されます" },
        { "presetBar",
          "Presets - Pick settings for the job. GAIN is left as it is",
          "プリセット ― 用途に合わせた設定を選びます。GAIN は変えません" },
        { "uiSize",
          "Chooses the window size (this computer opens it at this size from now on).",
          "ウィンドウサイズを選びます（このパソコンで次からもこの大きさで開きます）" },
        { "manual",
          "Opens the manual in your browser.",
          "マニュアルをブラウザで開きます" },
        { "feedback",
          "Opens the feedback form in your browser.",
          "ご意見・不具合の報告フォームをブラウザで開きます" },
    }};

    // Returned by defaultHelpTextInLanguage whenever the pointer is over nothing that has a key.
    constexpr const char* defaultHintEnglish = "Choose MODE and TARGET, play the song and press LEARN. Hover over a part to see what it does.";
    constexpr const char* defaultHintJapanese = "まず MODE と TARGET を選び、曲を再生して LEARN を押します。各部にマウスカーソルを合わせると説明が出ます";

    // A linear search over the 19 rows where the first row with an equal key wins, so a duplicated
    // key would hide its later row. An unknown or empty key gives null.
    const HelpText* findHelpText (const juce::String& key)
    {
        for (const auto& entry : helpTexts)
            if (key == entry.key)
                return &entry;
        return nullptr;
    }

    // Decodes the bytes as UTF-8, which the multibyte Japanese texts need. A null pointer gives
    // the empty string and is never read.
    juce::String textOf (const char* utf8)
    {
        return utf8 != nullptr ? juce::String::fromUTF8 (utf8) : juce::String();
    }

    // The places over the readouts and the footer that the panel paints
    // itself: a readout with its caption speaks for its meter.
    struct HelpZone
    {
        // In panel coordinates, the same space as helpKeyForZone's point.
        juce::Rectangle<int> area;
        const char* key;
    };
}

// Exact IDs map to their keys, except that both mode buttons share "mode" and every ID starting
// with btnQuick (btnQuick0, btnQuick1, ...) shares "quick".
juce::String helpKeyForComponentId (const juce::String& id)
{
    if (id == "knobGain")       return "gain";
    if (id == "btnLearn")       return "learn";
    if (id == "btnDelta")       return "delta";
    if (id == "btnMatch")       return "match";
    if (id == "btnBypass")      return "bypass";
    if (id == "btnMix" || id == "btnMaster")
        return "mode";
    if (id == "knobTarget")     return "target";
    if (id.startsWith ("btnQuick"))
        return "quick";
    if (id == "knobCeiling")    return "ceiling";
    if (id == "knobWeight")     return "weight";
    if (id == "knobRelease")    return "release";

    // These components' IDs are their help keys, so the ID itself is returned.
    for (const char* own : { "meterIn", "meterOut", "meterGr", "presetBar", "uiSize", "manual", "feedback" })
        if (id == own)
            return id;

    // Any other ID, the empty one included, gives the empty key, which makes the panel try the
    // parent component and then the painted zones.
    return {};
}

juce::String helpKeyForZone (juce::Point<int> p)
{
    namespace layout = marvesta::ui::panelLayout;
    // Built from the layout on each call. Each caption is united with its readout, so hovering
    // either one shows its meter's help; the integrated and true-peak readouts share one key.
    const std::array<HelpZone, 5> helpZones {{
        { layout::inCaption.toRectangle().getUnion (layout::inReadout), "meterIn" },
        { layout::outCaption.toRectangle().getUnion (layout::outReadout), "meterOut" },
        { layout::grCaption.toRectangle().getUnion (layout::grReadout), "meterGr" },
        { layout::integratedReadout, "integrated" },
        { layout::truePeakReadout, "integrated" },
    }};
    // The first zone containing p wins; contains leaves out the right and bottom edges.
    for (const auto& zone : helpZones)
        if (zone.area.contains (p))
            return zone.key;
    return {};
}

// The arguments come Japanese first, then English, the reverse of the table's field order.
juce::String pickLanguageText (const char* japanese, const char* english)
{
    return textOf (quillsong::useEnglishText() ? english : japanese);
}

// Takes the language as an argument instead of reading the interface setting, so both languages
// can be asked for in one run.
juce::String helpTextForKeyInLanguage (const juce::String& key, bool english)
{
    if (const auto* entry = findHelpText (key))
        return textOf (english ? entry->english : entry->japanese);
    return {};
}

juce::String defaultHelpTextInLanguage (bool english)
{
    return textOf (english ? defaultHintEnglish : defaultHintJapanese);
}

juce::String helpTextForKey (const juce::String& key)
{
    return helpTextForKeyInLanguage (key, quillsong::useEnglishText());
}

juce::String defaultHelpText()
{
    return defaultHelpTextInLanguage (quillsong::useEnglishText());
}

// Always empty: with help switched off, the bar shows no text.
juce::String helpOffText()
{
    return {};
}

// Keys in table order. Every key that helpKeyForComponentId and helpKeyForZone return is in this
// list, and otherwise they return the empty key.
juce::StringArray allHelpKeys()
{
    juce::StringArray keys;
    for (const auto& entry : helpTexts)
        keys.add (entry.key);
    return keys;
}

// The lambdas hold no state and call the versions that read the interface language, so each
// request follows a language change made after the bar was built.
quillsong::InfoBar::Providers makeHelpProviders()
{
    quillsong::InfoBar::Providers providers;
    providers.helpTextForKey = [] (const juce::String& key) { return helpTextForKey (key); };
    providers.defaultHelpText = [] { return defaultHelpText(); };
    providers.helpOffText = [] { return helpOffText(); };
    return providers;
}
}
