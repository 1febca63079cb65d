#pragma once

#include <juce_core/juce_core.h>

namespace marvesta
{
    // Whether XML text from outside (a preset file, a host's state block) is
    // safe to hand to JUCE's XML parser (juce::parseXML of this very string).
    //
    // Text that is not UTF-8 with every character in its shortest form is
    // refused: the parser makes markup characters of malformed bytes (a lone
    // 0xbc reads as '<') and can step past the end of the text on them.
    //
    // The check follows the parser's own reading of the text, so that
    // comments, CDATA sections and quoted attribute values are skipped exactly
    // where the parser skips them, and refuses what would harm it:
    // - a processing instruction inside an element (the parser loops forever
    //   when text follows one);
    // - nesting deeper than maxDepth (the parser recurses once per level);
    // - an '&' that does not start a complete reference to a character or
    //   one of the five named entities (the parser reads past the end of its
    //   text on an unfinished "&#x");
    // - a document type declaration (its entities have no business in our
    //   files, and the parser expands them without bounds);
    // - markup the parser would read in a way of its own: a tag that is not a
    //   name followed by name="value" attributes, and anything but white
    //   space, comments and processing instructions before the first element.
    // What comes after the first element is never read by the parser and is
    // not looked at. Text that runs out in the middle (an unterminated
    // comment, CDATA section, quote or element) is safe: the parser stops
    // there.
    bool isXmlSafeToParse (const juce::String& text, int maxDepth);
}
