/*
 * Screens outside XML text in one forward pass before JUCE's parser sees it. isPlainDocument first
 * refuses null, empty or oversized input and anything that is not strict UTF-8, then hands the
 * bytes to a Scanner. The Scanner walks a single pointer through an optional declaration, one root
 * element and trailing white space. It keeps the nesting depth, a fixed stack of open tag names as
 * views into the text, and running counts of elements and attributes checked against the Limits it
 * was given. Each helper moves p past what it accepts and returns false at the first thing it
 * refuses, which ends the scan.
 */
#include "XmlScreening.h"

#include <array>
#include <cstring>
#include <string_view>

namespace XmlScreening
{
namespace
{
bool isContinuation (unsigned char c) { return (c & 0xc0) == 0x80; }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no zero byte.
bool isValidUtf8 (const unsigned char* p, size_t n)
{
    for (size_t i = 0; i < n;)
    {
        const auto c = p[i];

        if (c == 0)
            return false;

        if (c < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        unsigned char low = 0x80, high = 0xbf; // the allowed range of the second byte

        // Lead bytes C0, C1 and F5 to FF fall to the final else and are refused. The narrowed
        // second-byte ranges below exclude overlong three- and four-byte forms (E0, F0),
        // surrogates (ED) and code points above U+10FFFF (F4).
        if (c >= 0xc2 && c <= 0xdf)
            extra = 1;
        else if (c == 0xe0)
        {
            extra = 2;
            low = 0xa0;
        }
        else if (c == 0xed)
        {
            extra = 2;
            high = 0x9f;
        }
        else if (c >= 0xe1 && c <= 0xef)
            extra = 2;
        else if (c == 0xf0)
        {
            extra = 3;
            low = 0x90;
        }
        else if (c >= 0xf1 && c <= 0xf3)
            extra = 3;
        else if (c == 0xf4)
        {
            extra = 3;
            high = 0x8f;
        }
        else
            return false;

        // n - i <= extra means fewer continuation bytes remain than the lead byte announces. For
        // example, E2 as the second-last byte gives n - i = 2 with extra 2, so it is refused
        // before p[i + 2] is read past the end.
        if (n - i <= extra || p[i + 1] < low || p[i + 1] > high)
            return false;

        for (size_t k = 2; k <= extra; ++k)
            if (! isContinuation (p[i + k]))
                return false;

        i += extra + 1;
    }

    return true;
}

bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Names as JUCE's parser reads them and as its XML classes take them: an ASCII letter, "_" or
// ":", then also digits, "-" and ".".
bool isNameStartByte (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameByte (char c)
{
    return isNameStartByte (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isAllowedCharacter (long code)
{
    return (code >= 1 && code <= 0xd7ff) || (code >= 0xe000 && code <= 0x10ffff);
}

class Scanner
{
public:
    Scanner (const char* text, size_t numBytes, const Limits& l) : p (text), end (text + numBytes), limits (l) {}

    bool scan()
    {
        skipSpace();

        // The declaration counts only when "<?xml" is followed by white space or '?'. Something
        // like "<?xml-foo" is left to markup(), which refuses it as a processing instruction, and
        // end - p > 5 makes p[5] readable.
        if (startsWith ("<?xml") && end - p > 5 && (isSpace (p[5]) || p[5] == '?') && ! skipDeclaration())
            return false;

        skipSpace();

        if (p == end || *p != '<')
            return false;

        // One root element, its content, and then only white space.
        do
        {
            // The loop runs until the root closes and depth returns to 0. A self-closing root
            // never raises depth, so it ends after one pass.
            if (! (*p == '<' ? markup() : characterData()))
                return false;
        } while (depth > 0 && p != end);

        if (depth > 0)
            return false;

        skipSpace();
        return p == end;
    }

private:
    bool startsWith (std::string_view s) const
    {
        return (size_t) (end - p) >= s.size() && std::memcmp (p, s.data(), s.size()) == 0;
    }

    void skipSpace()
    {
        while (p != end && isSpace (*p))
            ++p;
    }

    std::string_view name()
    {
        const auto* start = p;

        if (p == end || ! isNameStartByte (*p))
            return {};

        while (p != end && isNameByte (*p))
            ++p;

        return { start, (size_t) (p - start) };
    }

    bool skipDeclaration()
    {
        // Starting past "<?xml", the scan stops at '<' or '>'. A declaration without "?>"
        // therefore fails at the first tag instead of swallowing the document.
        for (p += 5; p != end && *p != '<' && *p != '>'; ++p)
            if (*p == '?' && p + 1 != end && p[1] == '>')
            {
                p += 2;
                return true;
            }

        return false;
    }

    // At '&': only the predefined entities and character references that name a character.
    bool reference()
    {
        ++p;

        for (const auto* known : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (startsWith (known))
            {
                p += std::strlen (known);
                return true;
            }

        // This is reached only when no predefined entity matched, so the reference must be a
        // character reference. *p++ steps past the '#'.
        if (p == end || *p++ != '#')
            return false;

        // Only a lowercase 'x' marks hex, so "&#X41;" fails on the 'X' as a non-digit.
        const bool hex = p != end && *p == 'x';
        p += hex ? 1 : 0;

        long code = 0;
        int digits = 0;

        for (; p != end && *p != ';'; ++p)
        {
            const auto c = *p;
            const int value = (c >= '0' && c <= '9')          ? c - '0'
                              : (hex && c >= 'a' && c <= 'f') ? c - 'a' + 10
                              : (hex && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                              : -1;

            // The parser reads at most 8 hex or 12 decimal digits.
            if (value < 0 || ++digits > (hex ? 8 : 12))
                return false;

            code = code * (hex ? 16 : 10) + value;

            // The check after every digit keeps code at most 0x10ffff * 16 + 15 before refusal, so
            // long cannot overflow.
            if (code > 0x10ffff)
                return false;
        }

        // digits == 0 refuses "&#;" and "&#x;", and isAllowedCharacter refuses code 0 and the
        // surrogate range.
        if (p == end || digits == 0 || ! isAllowedCharacter (code))
            return false;

        ++p;
        return true;
    }

    // Between elements only white space: we write no text, and JUCE's value trees cannot hold it.
    bool characterData()
    {
        skipSpace();
        return p == end || *p == '<';
    }

    bool markup()
    {
        ++p;

        if (p == end)
            return false;

        if (*p == '/')
            return endTag();

        // Processing instructions, DOCTYPE, entity declarations, comments, CDATA.
        if (*p == '?' || *p == '!')
            return false;

        return startTag();
    }

    bool endTag()
    {
        ++p;
        const auto tag = name();
        skipSpace();

        // An empty name from "</>" never matches an open tag, which is never empty, and names
        // compare byte for byte, so case must match.
        if (depth == 0 || tag != openTags[(size_t) depth - 1] || p == end || *p != '>')
            return false;

        ++p;
        --depth;
        return true;
    }

    bool startTag()
    {
        if (++elements > limits.maxElements)
            return false;

        const auto tag = name();

        if (tag.empty())
            return false;

        // Fixed storage caps each element at 64 attributes whatever limits.maxAttributesPerElement
        // allows.
        std::array<std::string_view, 64> attributeNames {};
        int numAttributes = 0;

        for (;;)
        {
            const auto* beforeSpace = p;
            skipSpace();

            if (p == end)
                return false;

            if (*p == '/')
            {
                if (++p == end || *p != '>')
                    return false;

                ++p;
                return true;
            }

            if (*p == '>')
            {
                ++p;

                // openTags has 16 slots, so the effective depth bound is the smaller of
                // limits.maxDepth and 16. Self-closing elements never push and so never count
                // toward depth.
                if (depth >= limits.maxDepth || depth >= (int) openTags.size())
                    return false;

                openTags[(size_t) depth++] = tag;
                return true;
            }

            // Each attribute must follow white space. For example, <a b="1"c="2"> reaches here
            // with p still at 'c' and is refused.
            if (p == beforeSpace)
                return false;

            const auto attribute = name();

            if (attribute.empty() || ++numAttributes > limits.maxAttributesPerElement
                || numAttributes > (int) attributeNames.size() || ++attributes > limits.maxAttributes)
                return false;

            // Repeated names make a document ill-formed, but JUCE's parser keeps them all.
            // At most 64 names an element, so this stays linear in the text.
            for (int i = 0; i < numAttributes - 1; ++i)
                if (attributeNames[(size_t) i] == attribute)
                    return false;

            attributeNames[(size_t) numAttributes - 1] = attribute;

            skipSpace();

            if (p == end || *p++ != '=')
                return false;

            skipSpace();

            if (p == end || (*p != '"' && *p != '\''))
                return false;

            const auto quote = *p++;

            // Inside a value, '>' and any other byte pass, '<' is refused, and each '&' must form
            // a whole reference.
            while (p != end && *p != quote)
            {
                if (*p == '<')
                    return false;

                if (*p == '&')
                {
                    if (! reference())
                        return false;
                }
                else
                {
                    ++p;
                }
            }

            if (p == end)
                return false;

            ++p;
        }
    }

    const char* p;
    const char* const end;
    const Limits& limits;
    int depth = 0, elements = 0, attributes = 0;
    std::array<std::string_view, 16> openTags {};
};
} // namespace

bool isPlainDocument (const char* text, size_t numBytes, const Limits& limits)
{
    // The UTF-8 check runs over every byte before any structure is read, so the Scanner only ever
    // sees valid sequences.
    if (text == nullptr || numBytes == 0 || numBytes > limits.maxBytes
        || ! isValidUtf8 (reinterpret_cast<const unsigned char*> (text), numBytes))
        return false;

    return Scanner (text, numBytes, limits).scan();
}
} // namespace XmlScreening
