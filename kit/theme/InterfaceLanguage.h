#pragma once

#include <juce_core/juce_core.h>

namespace quillsong
{
    // True when the interface speaks English, false for Japanese. Decided once
    // per process from the system's display language; a later change of the
    // system setting shows in a new process only.
    bool useEnglishText();

    // The rule behind useEnglishText: Japanese is "ja", or a tag that starts
    // with "ja-" or "ja_", ignoring case and surrounding white space.
    bool isJapaneseDisplayLanguage (const juce::String& displayLanguage);
}
