#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// GoogleTest prints JUCE's texts as texts, not as their addresses.
namespace juce
{
inline void PrintTo (const String& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo (const StringArray& a, std::ostream* os) { *os << "{ " << a.joinIntoString (", ").toStdString() << " }"; }
} // namespace juce
