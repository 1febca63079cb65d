/*
 * Builds the maker's web addresses from one site root set at build time. Every function starts
 * from siteRoot and picks an English or default branch with a flag. makeManualUrl builds on
 * makeSiteUrl, and makeFeedbackUrlForThisSystem fills makeFeedbackUrl's language and system
 * arguments from the running program.
 */
#include "kit/widgets/WebAddresses.h"

#include "kit/theme/InterfaceLanguage.h"
#include "kit/KitSiteRoot.h"

namespace quillsong::hardware
{
// The value comes from the QUILLSONG_KIT_SITE_ROOT macro, so it is fixed when the module is
// compiled.
const char* const siteRoot = QUILLSONG_KIT_SITE_ROOT;

juce::URL makeSiteUrl (const juce::String& path, bool english)
{
    // The path is added unencoded, so with slug "x" the manual address becomes siteRoot +
    // "go/x-manual".
    return juce::URL (juce::String (siteRoot) + (english ? "en/go/" : "go/") + path);
}

juce::URL makeManualUrl (const ProductInfo& info, bool english)
{
    return makeSiteUrl (info.slug + "-manual", english);
}

juce::URL makeFeedbackUrl (const ProductInfo& info, bool english,
                           const juce::String& osName, const juce::String& hostName)
{
    // Each withParameter returns a new URL with one more query pair, so the pairs come out in call
    // order.
    return juce::URL (juce::String (siteRoot) + (english ? "en/feedback/" : "feedback/"))
        .withParameter ("p", info.slug)
        .withParameter ("v", info.version)
        .withParameter ("ed", info.edition)
        .withParameter ("os", osName)
        .withParameter ("host", hostName);
}

juce::URL makeFeedbackUrlForThisSystem (const ProductInfo& info, const juce::String& hostName)
{
    // The language follows the interface setting, not a flag from the caller.
    return makeFeedbackUrl (info, quillsong::useEnglishText(),
                            juce::SystemStats::getOperatingSystemName(), hostName);
}
}
