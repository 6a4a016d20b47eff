#pragma once

#include <cstddef>

// A check of XML text that comes from outside (a host's state block, the editor's settings
// file) before JUCE's parser sees it. JUCE's parser recurses once per nesting level, loops
// for ever on some processing instructions, expands entities without limit and reads
// external entities from any path, and over-reads on broken UTF-8. This check is a single
// pass over the bytes, with no recursion and no allocation, and lets through only plain
// documents of the kind JUCE's XML writer produces.
namespace XmlScreening
{
struct Limits
{
    size_t maxBytes;
    int maxDepth;
    int maxAttributesPerElement;
    int maxAttributes;
    int maxElements;
};

// What we write is far smaller: a state block is about 1.4 KB, 21 elements, nesting depth 2,
// 3 attributes on its root and 43 in all; the settings file is one element with one attribute.
// These bounds leave wide room (from 4 to 700 times) for blocks of later versions and for the
// unknown attributes and children that a restore keeps, while keeping every accepted block's
// restore within a few milliseconds (the cost grows with the attributes in all) and JUCE's
// recursive parser within a few frames of stack.
constexpr Limits ourFiles { 1024 * 1024, 8, 64, 4096, 1000 };

// True when `numBytes` bytes at `text` are valid UTF-8 holding one complete XML document:
// optional white space, an optional XML declaration, exactly one root element that is
// closed, and nothing but white space after it. Refused are: any other processing
// instruction, a DOCTYPE (and so any entity declaration), comments and CDATA sections, text
// other than white space between elements, a reference to anything but the five predefined
// entities and characters, a '<' inside an attribute value, mismatched end tags, names that
// are not plain ASCII XML names, an attribute repeated within one element, a zero byte, and
// anything beyond the limits.
bool isPlainDocument (const char* text, size_t numBytes, const Limits& limits = ourFiles);
} // namespace XmlScreening
