#pragma once

#include <juce_core/juce_core.h>

// The longest start of `text` whose UTF-8 takes at most maxBytes, cut between two characters:
// file systems limit a name's bytes, not its characters.
inline juce::String utf8PrefixWithin (const juce::String& text, size_t maxBytes)
{
    size_t bytes = 0;
    int characters = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++characters)
        if ((bytes += juce::CharPointer_UTF8::getBytesRequiredFor (p.getAndAdvance())) > maxBytes)
            return text.substring (0, characters);

    return text;
}
