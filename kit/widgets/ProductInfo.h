#pragma once

#include <juce_core/juce_core.h>

namespace quillsong::hardware
{
    // What the maker's web pages need to know about a product.
    struct ProductInfo
    {
        juce::String slug;      // the product's short name in web addresses, e.g. "marvesta"
        juce::String version;   // the version text as shown to the user
        juce::String edition;   // e.g. "free"
    };
}
