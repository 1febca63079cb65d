#include "XmlSafety.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include <juce_core/juce_core.h>

namespace marvesta
{
namespace
{
    bool startsWith (std::string_view text, size_t at, std::string_view literal)
    {
        return text.compare (at, literal.size(), literal) == 0;
    }

    size_t indexAfter (std::string_view text, size_t from, std::string_view literal)
    {
        const auto found = text.find (literal, from);
        return found == std::string_view::npos ? text.size() : found + literal.size();
    }

    // An upper bound of the element nesting that the XML parser would reach,
    // following its rules for comments, CDATA, processing instructions and
    // quoted attribute values.
    bool nestingWithinLimit (std::string_view text, int limit)
    {
        int depth = 0;
        size_t i = 0;
        while (i < text.size())
        {
            if (text[i] != '<')
            {
                ++i;
                continue;
            }

            if (startsWith (text, i, "<!--"))        { i = indexAfter (text, i + 4, "-->"); continue; }
            if (startsWith (text, i, "<![CDATA["))   { i = indexAfter (text, i + 9, "]]>"); continue; }
            if (startsWith (text, i, "<?"))          { i = indexAfter (text, i + 2, "?>"); continue; }
            if (startsWith (text, i, "</"))
            {
                depth = std::max (0, depth - 1);
                i = indexAfter (text, i + 2, ">");
                continue;
            }

            char quote = 0;
            size_t j = i + 1;
            bool selfClosing = false;
            for (; j < text.size(); ++j)
            {
                const char c = text[j];
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    selfClosing = text[j - 1] == '/';
                    break;
                }
            }

            if (! selfClosing && ++depth > limit)
                return false;
            i = j + 1;
        }
        return true;
    }

    bool containsIgnoringCase (std::string_view text, std::string_view lowerCaseLiteral)
    {
        if (lowerCaseLiteral.size() > text.size())
            return false;
        for (size_t i = 0; i + lowerCaseLiteral.size() <= text.size(); ++i)
        {
            size_t k = 0;
            while (k < lowerCaseLiteral.size()
                   && std::tolower (static_cast<unsigned char> (text[i + k])) == lowerCaseLiteral[k])
                ++k;
            if (k == lowerCaseLiteral.size())
                return true;
        }
        return false;
    }

    // Whether every '&' starts a complete reference: one of the five named
    // entities, or a character number of a valid code point, each closed by
    // ';'. Well-formed XML needs nothing else, and the XML parser reads past
    // the end of its text on an unfinished "&#x" reference.
    bool referencesComplete (std::string_view text)
    {
        for (size_t i = text.find ('&'); i != std::string_view::npos; i = text.find ('&', i + 1))
        {
            const auto rest = text.substr (i + 1);
            bool named = false;
            for (std::string_view entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
                named = named || rest.substr (0, entity.size()) == entity;
            if (named)
                continue;

            if (rest.empty() || rest[0] != '#')
                return false;

            const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            size_t k = hex ? 2 : 1;
            const size_t firstDigit = k;
            std::uint32_t code = 0;
            while (k < rest.size() && k - firstDigit < 8)
            {
                const int digit = hex ? juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (rest[k]))
                                      : (std::isdigit (static_cast<unsigned char> (rest[k])) ? rest[k] - '0' : -1);
                if (digit < 0)
                    break;
                code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t> (digit);
                ++k;
            }

            const bool closed = k > firstDigit && k < rest.size() && rest[k] == ';';
            const bool validCodePoint = code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
            if (! closed || ! validCodePoint)
                return false;
        }
        return true;
    }

    // Whether "<?" appears only where the XML declaration stands, at the
    // start. The XML parser loops forever on a processing instruction that is
    // followed by text inside an element.
    bool processingInstructionOnlyAtStart (std::string_view text)
    {
        const auto first = text.find ("<?");
        if (first == std::string_view::npos)
            return true;
        if (text.find_first_not_of (" \t\r\n") != first)
            return false;
        return text.find ("<?", first + 2) == std::string_view::npos;
    }


}

bool isXmlSafeToParse (std::string_view text, int maxDepth)
{
    return ! containsIgnoringCase (text, "<!doctype")
           && processingInstructionOnlyAtStart (text)
           && referencesComplete (text)
           && nestingWithinLimit (text, maxDepth);
}
}
