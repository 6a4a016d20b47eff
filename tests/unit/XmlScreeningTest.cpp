/*
 * Tests XmlScreening::isPlainDocument through the screens helper. Everything JUCE's writer
 * produces, plus a list of hand-written variants, must be accepted, and JUCE's parser must also
 * read each hand-written one. Malformed input and constructs such as text content, comments,
 * DOCTYPE, CDATA, stray processing instructions, bad references and bad UTF-8 must be refused.
 * Each limit in XmlScreening::ourFiles must accept input exactly at the limit and refuse input one
 * past it.
 */
#include <gtest/gtest.h>

#include "XmlScreening.h"

#include <juce_core/juce_core.h>

#include <string>

namespace
{
bool screens (const std::string& text)
{
    // The length is passed explicitly, so bytes after an embedded NUL still reach the screener.
    return XmlScreening::isPlainDocument (text.data(), text.size());
}

std::string repeated (const std::string& s, int times)
{
    std::string result;

    for (int i = 0; i < times; ++i)
        result += s;

    return result;
}
} // namespace

TEST (XmlScreening, takesWhatJucesWriterWrites)
{
    // Every kind of content that JUCE's XML writer produces, in both of our layouts.
    juce::XmlElement root ("TolvaneDelay");
    root.setAttribute ("uiTint", 0.37);
    // Covers characters the writer has to escape, a control character, and UTF-8 sequences of two,
    // three and four bytes.
    root.setAttribute ("odd", juce::String::fromUTF8 ("<&>\"'\t\r\n\x01 é 日本 😀"));
    auto* child = root.createNewChildElement ("PARAM");
    child->setAttribute ("id", "mix");
    child->setAttribute ("value", 0.5);
    // Adds nesting three deep, an empty value, and a name that uses underscore, colon, hyphen, dot
    // and digit.
    root.createNewChildElement ("Group")->createNewChildElement ("Inner")->setAttribute ("_x:y-z.1", "");

    // Checks both the single-line format and the default multi-line one.
    for (const auto& format : { juce::XmlElement::TextFormat().singleLine(), juce::XmlElement::TextFormat() })
    {
        const auto text = root.toString (format).toStdString();
        EXPECT_TRUE (screens (text)) << text;
    }

    const std::string accepted[] {
        "<a/>",
        "<a></a>",
        " \r\n\t<a/>\r\n",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>",
        "<?xml version='1.0'?>\n\n<a  x = 'single'\n y=\"double\" />",
        "<a x=\"&amp;&lt;&gt;&quot;&apos;&#1;&#10;&#x10FFFF;&#xd7ff;&#233;&#x1F600;\">\r\n\t <b/> </a>",
        "<TolvaneDelay uiTint=\"\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\"/>",
    };

    // ...and JUCE's parser reads each of them.
    for (const auto& text : accepted)
    {
        EXPECT_TRUE (screens (text)) << text;
        // Confirms that each accepted case is also something JUCE reads, so the screener stays
        // within the parser's language.
        EXPECT_NE (juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size())), nullptr) << text;
    }
}

TEST (XmlScreening, refusesWhatNoWriterOfOursProduces)
{
    const std::string refused[] {
        "",
        "   ",
        "text",
        "<a>",
        "<a",
        "<a x=\"1\"",
        "<a></b>",
        "<a><b></a></b>",
        "</a>",
        "<a/><b/>",
        "<a>text</a>",
        "<a>&#233;</a>",
        "<a><b/>text</a>",
        "<1a/>",
        "<-a/>",
        "<a 1x=\"\"/>",
        "<a .x=\"\"/>",
        "<a/>text",
        "text<a/>",
        "<?xml version=\"1.0\"?><?pi x?><a/>",
        "<?pi x?><a/>",
        "<a><?pi x?>text</a>",
        "<?xml-stylesheet href=\"x\"?><a/>",
        "<?xml version=\"1.0\"<a/>",
        "<!DOCTYPE a><a/>",
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a x=\"&e;\"/>",
        "<a><!-- note --></a>",
        "<a><![CDATA[x]]></a>",
        "<a x=\"&e;\"/>",
        "<a x=\"&AMP;\"/>",
        "<a x=\"&amp\"/>",
        "<a x=\"&#0;\"/>",
        "<a x=\"&#xD800;\"/>",
        "<a x=\"&#x110000;\"/>",
        "<a x=\"&#99999999999999;\"/>",
        "<a x=\"&#;\"/>",
        "<a x=\"&#x;\"/>",
        "<a x=\"<\"/>",
        "<a x=\"1\" x=\"2\"/>",
        "<a x=\"1\"y=\"2\"/>",
        "<a x=1/>",
        "<a x/>",
        "< a/>",
        "<a x=\"&unknown;\"/>",
        "<\xff/>",
        "<a x=\"\xc3\"/>",
        "<a x=\"\xc0\xaf\"/>",
        "<a x=\"\xed\xa0\x80\"/>",
        "<a x=\"\xf4\x90\x80\x80\"/>",
        "<a x=\"\xe2\x82\"/>",
        "\xef\xbb\xbf<a/>",
        "<\xc3\xa9l/>",
    };

    for (const auto& text : refused)
        EXPECT_FALSE (screens (text)) << text;

    // Five bytes: a complete document followed by a NUL, which must be refused.
    EXPECT_FALSE (screens (std::string ("<a/>\0", 5)));
}

TEST (XmlScreening, limitsAreInclusive)
{
    const auto& limits = XmlScreening::ourFiles;

    // For example, depth 2 gives "<a><a></a></a>".
    const auto nested = [] (int depth) { return repeated ("<a>", depth) + repeated ("</a>", depth); };
    EXPECT_TRUE (screens (nested (limits.maxDepth)));
    EXPECT_FALSE (screens (nested (limits.maxDepth + 1)));

    const auto attributes = [] (int count) {
        std::string xml = "<a";

        for (int i = 0; i < count; ++i)
            xml += " n" + std::to_string (i) + "=\"\"";

        return xml + "/>";
    };
    EXPECT_TRUE (screens (attributes (limits.maxAttributesPerElement)));
    EXPECT_FALSE (screens (attributes (limits.maxAttributesPerElement + 1)));

    const auto attributesInAll = [] (int count) {
        std::string xml = "<a>";

        for (int i = 0; i < count; ++i)
            xml += (i % 64 == 0 ? "<b" : "") + std::string (" n") + std::to_string (i % 64) + "=\"\"" + (i % 64 == 63 || i == count - 1 ? "/>" : "");

        return xml + "</a>";
    };
    EXPECT_TRUE (screens (attributesInAll (limits.maxAttributes)));
    EXPECT_FALSE (screens (attributesInAll (limits.maxAttributes + 1)));

    // The root counts as an element, so count 3 gives "<a><b/><b/></a>".
    const auto elements = [] (int count) { return "<a>" + repeated ("<b/>", count - 1) + "</a>"; };
    EXPECT_TRUE (screens (elements (limits.maxElements)));
    EXPECT_FALSE (screens (elements (limits.maxElements + 1)));

    // The fixed text around the filler is 9 bytes, six before it and three after, so the result is
    // exactly size bytes. The size must be at least 9.
    const auto sized = [] (size_t size) { return "<a x=\"" + std::string (size - 9, 'x') + "\"/>"; };
    ASSERT_EQ (sized (limits.maxBytes).size(), limits.maxBytes);
    EXPECT_TRUE (screens (sized (limits.maxBytes)));
    EXPECT_FALSE (screens (sized (limits.maxBytes + 1)));
}
