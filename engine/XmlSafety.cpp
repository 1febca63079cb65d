#include "engine/XmlSafety.h"

#include <cstdint>
#include <string_view>

namespace marvesta
{
namespace
{
    // Walks the text as JUCE's XML parser reads it. In UTF-8 of the shortest
    // form, every ASCII byte is the character the parser sees there, and the
    // bytes of other characters never take part in the markup.
    class Scan
    {
    public:
        Scan (std::string_view t, int limit) : text (t), maxDepth (limit) {}

        bool isSafe()
        {
            if (! skipProlog())
                return false;
            if (atEnd())
                return true; // no element: the parser finds nothing to read
            return readElements();
        }

    private:
        bool atEnd() const noexcept { return pos >= text.size(); }
        char at (size_t offset = 0) const noexcept { return pos + offset < text.size() ? text[pos + offset] : '\0'; }
        bool startsWith (std::string_view literal) const noexcept { return text.compare (pos, literal.size(), literal) == 0; }

        // The parser's white space (juce::CharacterFunctions::isWhitespace of
        // a char).
        static bool isSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

        // The ASCII characters of JUCE's XML names. The parser also takes
        // letters beyond ASCII, as the locale classes them; this check does
        // not follow it there and refuses them.
        static bool isNameChar (char c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                   || c == '_' || c == '-' || c == ':' || c == '.';
        }

        void skipSpace() noexcept
        {
            while (isSpace (at()))
                ++pos;
        }

        // Moves past the next occurrence of the literal, or to the end of the
        // text when there is none (the parser then runs out of text).
        void skipPast (size_t from, std::string_view literal) noexcept
        {
            const auto found = text.find (literal, from);
            pos = found == std::string_view::npos ? text.size() : found + literal.size();
        }

        // Before the first element the parser skips white space, comments and
        // processing instructions (the XML declaration among them) and reads
        // a document type declaration. Anything else there is refused.
        bool skipProlog()
        {
            for (;;)
            {
                skipSpace();
                if (atEnd())
                    return true;
                if (startsWith ("<!--"))
                    skipPast (pos + 4, "-->");
                else if (startsWith ("<?"))
                    skipPast (pos + 2, "?>");
                else
                    return at() == '<' && at (1) != '!';
            }
        }

        // From the '<' of the first element to the end of that element.
        bool readElements()
        {
            int depth = 0;
            for (;;)
            {
                // At the '<' of a start tag.
                bool opened = false;
                if (! readStartTag (opened))
                    return false;
                if (atEnd())
                    return true;
                if (opened && ++depth > maxDepth)
                    return false;
                if (depth == 0)
                    return true; // an empty first element: the parser is done

                // The content of the innermost open element, up to the next
                // start tag or the end of the first element.
                for (;;)
                {
                    if (atEnd())
                        return true;

                    const char c = at();
                    if (c == '&')
                    {
                        if (! skipReference())
                            return false;
                        continue;
                    }
                    if (c != '<')
                    {
                        ++pos;
                        continue;
                    }

                    if (startsWith ("<!--"))
                    {
                        skipPast (pos + 4, "-->");
                    }
                    else if (startsWith ("<![CDATA["))
                    {
                        skipPast (pos + 9, "]]>");
                    }
                    else if (at (1) == '/')
                    {
                        // The parser ends the element at the next '>',
                        // whatever the name.
                        skipPast (pos + 2, ">");
                        if (--depth == 0)
                            return true;
                    }
                    else if (at (1) == '?')
                    {
                        return false; // a processing instruction inside an element
                    }
                    else
                    {
                        break; // a child element
                    }
                }
            }
        }

        // A start tag: '<', a name, then name="value" or name='value'
        // attributes, each with optional white space around the '=', up to
        // "/>" (opened stays false) or ">" (opened becomes true).
        bool readStartTag (bool& opened)
        {
            ++pos;
            if (! isNameChar (at()))
                return atEnd();
            while (isNameChar (at()))
                ++pos;

            for (;;)
            {
                skipSpace();
                if (atEnd())
                    return true;
                if (startsWith ("/>"))
                {
                    pos += 2;
                    return true;
                }
                if (at() == '>')
                {
                    ++pos;
                    opened = true;
                    return true;
                }
                if (! isNameChar (at()))
                    return false;
                while (isNameChar (at()))
                    ++pos;

                skipSpace();
                if (atEnd())
                    return true;
                if (at() != '=')
                    return false;
                ++pos;
                skipSpace();
                if (atEnd())
                    return true;

                const char quote = at();
                if (quote != '"' && quote != '\'')
                    return false;
                ++pos;

                // The value: the parser reads references in it, and nothing
                // else (no comments, no markup) up to the closing quote.
                for (;;)
                {
                    if (atEnd())
                        return true;
                    if (at() == quote)
                    {
                        ++pos;
                        break;
                    }
                    if (at() == '&')
                    {
                        if (! skipReference())
                            return false;
                        continue;
                    }
                    ++pos;
                }
            }
        }

        // At an '&': moves past a complete reference, one of the five named
        // entities or a character number of a valid code point, each closed
        // by ';'. Well-formed XML without a document type needs nothing else.
        bool skipReference()
        {
            const auto rest = text.substr (pos + 1);
            for (std::string_view entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            {
                if (rest.substr (0, entity.size()) == entity)
                {
                    pos += 1 + entity.size();
                    return true;
                }
            }

            if (rest.empty() || rest[0] != '#')
                return false;

            const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            size_t k = hex ? 2 : 1;
            const size_t firstDigit = k;
            std::uint32_t code = 0;
            while (k < rest.size() && k - firstDigit < 8)
            {
                const char c = rest[k];
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                if (digit < 0)
                    break;
                code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t> (digit);
                ++k;
            }

            const bool closed = k > firstDigit && k < rest.size() && rest[k] == ';';
            const bool validCodePoint = code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
            if (! closed || ! validCodePoint)
                return false;

            pos += 1 + k + 1;
            return true;
        }

        const std::string_view text;
        const int maxDepth;
        size_t pos = 0;
    };

    // Whether the bytes are UTF-8 with every character in its shortest form.
    // The parser reads characters with juce::CharPointer_UTF8, which decodes
    // malformed bytes to characters of their own (a lone 0xbc, or 0xc0 0xbc,
    // reads as '<') and steps over the bytes a lead byte announces, even
    // over the end of the text. Only in this form are the text's ASCII bytes
    // exactly the parser's ASCII characters.
    bool isShortestFormUtf8 (const char* bytes, size_t size)
    {
        if (! juce::CharPointer_UTF8::isValidString (bytes, static_cast<int> (size)))
            return false;

        for (juce::CharPointer_UTF8 p (bytes); ! p.isEmpty();)
        {
            const auto* start = p.getAddress();
            const auto c = p.getAndAdvance();
            const auto used = static_cast<size_t> (p.getAddress() - start);
            if (c == 0 || c > 0x10ffff || used != juce::CharPointer_UTF8::getBytesRequiredFor (c))
                return false;
        }
        return true;
    }
}

bool isXmlSafeToParse (const juce::String& text, int maxDepth)
{
    const auto* utf8 = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();
    return isShortestFormUtf8 (utf8, size) && Scan (std::string_view (utf8, size), maxDepth).isSafe();
}
}
