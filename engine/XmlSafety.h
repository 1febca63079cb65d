#pragma once

#include <string_view>

namespace marvesta
{
    // Whether XML text from outside (a preset file, a host's state block) is
    // safe to hand to JUCE's XML parser, which crashes on deep nesting, loops
    // forever on a processing instruction inside an element and reads past
    // its text on an unfinished character reference. Refused as well: any
    // document type declaration (entity definitions have no business in our
    // files) and nesting deeper than maxDepth.
    bool isXmlSafeToParse (std::string_view text, int maxDepth);
}
