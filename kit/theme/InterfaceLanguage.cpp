/*
 * Reads the platform's display language once and classifies it.
 */
#include "kit/theme/InterfaceLanguage.h"

#include "platform/Platform.h"

namespace quillsong
{
bool isJapaneseDisplayLanguage (const juce::String& displayLanguage)
{
    const auto tag = displayLanguage.trim().toLowerCase();
    // " JA_jp" trims and lowers to "ja_jp" and counts as Japanese; "jav" does not.
    return tag == "ja" || tag.startsWith ("ja-") || tag.startsWith ("ja_");
}

bool useEnglishText()
{
    static const bool english =
        ! isJapaneseDisplayLanguage (juce::String::fromUTF8 (marvesta::platform::displayLanguage().c_str()));
    return english;
}
}
