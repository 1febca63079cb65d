#pragma once

#include "kit/widgets/ProductInfo.h"

namespace quillsong::hardware
{
    // The maker's web-site root: a secure address ending in "/", chosen
    // when the build is configured.
    extern const char* const siteRoot;

    // siteRoot + "en/go/" (English) or "go/", then the path.
    juce::URL makeSiteUrl (const juce::String& path, bool english);

    // The product's manual page: the site page slug + "-manual".
    juce::URL makeManualUrl (const ProductInfo& info, bool english);

    // The feedback form, siteRoot + "en/feedback/" or "feedback/", with the
    // query p, v, ed, os and host, always all five and in that order.
    juce::URL makeFeedbackUrl (const ProductInfo& info, bool english,
                               const juce::String& osName, const juce::String& hostName);

    // The feedback form in the interface language, for this operating system.
    juce::URL makeFeedbackUrlForThisSystem (const ProductInfo& info, const juce::String& hostName);
}
