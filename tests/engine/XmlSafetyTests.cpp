// The check that stands between outside XML (state blocks, preset files) and
// JUCE's XML parser. Every text it accepts is also handed to the parser here:
// under the sanitizers that shows the parser takes it without reading past
// its end, and a hang would stop the run.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/XmlSafety.h"

namespace
{
constexpr int limit = 32;

juce::String nested (int levels, const juce::String& open = "<a>")
{
    juce::String s;
    for (int i = 0; i < levels; ++i)
        s << open;
    for (int i = 0; i < levels; ++i)
        s << "</a>";
    return s;
}

// A string holding exactly these bytes, as the readers make it from a
// block's or a file's text.
juce::String fromBytes (const char* bytes) { return juce::String::fromUTF8 (bytes, (int) std::strlen (bytes)); }

enum class Parser { reads, fails };

struct Case
{
    const char* what;
    juce::String text;
    bool accepted;
    Parser parser = Parser::reads; // for accepted texts: what juce::parseXML makes of them
};
}

TEST (XmlSafety, AcceptsWhatTheParserTakesSafelyAndRefusesTheRestWithItsReason)
{
    const juce::String declaration ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");

    const Case cases[] = {
        // Accepted: comments and CDATA are skipped, as the parser skips them.
        { "accepted: a state block as the processor writes it",
          declaration + "<MARVESTA qsPresetFile=\"/a &amp; b.mrvspreset\"><PARAM id=\"gain\" value=\"1.5\"/></MARVESTA>", true },
        { "accepted: '&' in a comment", "<r><!-- a & b --></r>", true },
        { "accepted: '&' and an unfinished reference in CDATA", "<r><![CDATA[a & b &#x]]></r>", true },
        { "accepted: '<?' in a comment", "<r><!-- <?pi?> text --></r>", true },
        { "accepted: '<?' in CDATA", "<r><![CDATA[<?pi?>text]]></r>", true },
        { "accepted: a document type in a comment", "<!-- <!DOCTYPE r [<!ENTITY a \"b\">]> --><r/>", true },
        { "accepted: comments and processing instructions before the first element",
          "<?xml version=\"1.0\"?>\r\n<!-- & <?x?> --><?other x?>\n<r/>", true },
        { "accepted: a comment holding a quote, between elements", "<r><!-- \" ' --><a x=\"1\"/></r>", true },
        { "accepted: references of every kind", "<r a=\"&#65;&#x42;\">&lt;&gt;&amp;&quot;&apos;&#x10FFFF;</r>", true },
        { "accepted: nesting up to the limit", nested (limit), true },
        { "accepted: characters beyond ASCII in text, values and comments",
          fromBytes ("<r a=\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5\">\xe6\x97\xa5<!-- \xc3\xa9 --></r>"), true },
        // Accepted, though not XML: the parser reads attribute values up to
        // the closing quote without looking at markup in them, and never
        // reads past the first element.
        { "accepted: markup characters in attribute values", "<r a=\"<?pi?>x\" b='<!-- \"' c=\"]]> &amp;\"/>", true },
        { "accepted: anything after the first element", "<r/><?pi?>text &bogus; <!DOCTYPE x> &#x", true },
        // Accepted: text that runs out in the middle; the parser stops at
        // its end and reports an error.
        { "accepted: an unterminated comment", "<r><!-- & <?pi?>text &#x", true, Parser::fails },
        { "accepted: an unterminated comment before the first element", "<!-- <r>", true, Parser::fails },
        { "accepted: an unterminated CDATA section", "<r><![CDATA[ <?pi?>text &#x", true, Parser::fails },
        { "accepted: an unterminated attribute value", "<r a=\"<?pi?>text", true, Parser::fails },
        { "accepted: an unterminated element", "<r><a>text", true, Parser::fails },

        // Refused: the parser loops forever on text after a processing
        // instruction inside an element.
        { "refused: a processing instruction inside an element", "<r><?pi?>text</r>", false },
        { "refused: a processing instruction after a comment inside an element", "<r><!-- c --><?pi?>text</r>", false },
        { "refused: a processing instruction after CDATA", "<r><![CDATA[x]]><?pi?>text</r>", false },
        // Refused: the parser reads past the end of its text on an
        // unfinished hexadecimal reference; other incomplete references are
        // no XML.
        { "refused: an unfinished reference at the end of the text", "<r>&#x", false },
        { "refused: an unfinished reference at the end of an attribute value", "<r a=\"&#x1F", false },
        { "refused: a bare '&'", "<r>a & b</r>", false },
        { "refused: an unknown entity", "<r>&bogus;</r>", false },
        { "refused: a reference to no character", "<r>&#xD800;&#0;</r>", false },
        // Refused: the parser makes markup characters of malformed UTF-8
        // and can step past the end of the text on it.
        { "refused: a lone continuation byte, which the parser reads as '<'", fromBytes ("<r>\xbc?pi?>text</r>"), false },
        { "refused: '<' written in two bytes", fromBytes ("<r>\xc0\xbc?pi?>text</r>"), false },
        { "refused: a lead byte without its continuation bytes at the end", fromBytes ("<r>text\xe1"), false },
        // Refused: a document type brings entity definitions, which the
        // parser expands without bounds.
        { "refused: a document type", "<!DOCTYPE r [<!ENTITY a \"&a;&a;\">]><r>&a;</r>", false },
        { "refused: a document type after a comment, in lower case", "<!-- x --><!doctype r><r/>", false },
        // Refused: the parser recurses once per level.
        { "refused: nesting beyond the limit", nested (limit + 1), false },
        { "refused: nesting hidden behind \"/>\" in attribute values", nested (limit + 1, "<a x=\"/>\">"), false },
        // Refused: markup that the parser reads a way of its own (it looks
        // past white space, comments and processing instructions for a tag
        // name or an attribute, ends an element early at a character it does
        // not take, and classes letters beyond ASCII by the locale), so that
        // what follows could be read as text where this check sees a value.
        { "refused: a tag without a name", "<r>< a/></r>", false },
        { "refused: an attribute without a quoted value", "<s><r a=1><?pi?>text</r></s>", false },
        { "refused: an attribute without a value", "<r a><?pi?>text</r>", false },
        { "refused: a comment inside a tag", "<r <!-- c --> a=\"1\"/>", false },
        { "refused: a processing instruction inside a tag", "<r <?pi?> a=\"1\"/>", false },
        { "refused: a name with a letter beyond ASCII", juce::String::fromUTF8 ("<r \xc3\xa9=\"<?pi?>text\"/>"), false },
        { "refused: text before the first element", "x<r/>", false },
        { "refused: an end tag first", "</r><r/>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (marvesta::isXmlSafeToParse (c.text, limit), c.accepted);
        if (c.accepted)
        {
            juce::XmlDocument document (c.text);
            const auto xml = document.getDocumentElement();
            EXPECT_EQ (xml != nullptr, c.parser == Parser::reads) << document.getLastParseError();
        }
    }
}
