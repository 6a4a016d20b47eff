#pragma once
#include <juce_core/juce_core.h>

#include <filesystem>

// One user preset file: a JSON object, written by JUCE's JSON writer in UTF-8 without a
// byte-order mark, every line ending in CR LF and no line end after the last line.
namespace PresetFile
{
// A preset is about 600 bytes; anything past this is not a preset and is not read whole.
constexpr juce::int64 maxBytes = 1024 * 1024;

// JUCE's JSON parser recurses once per level, so a file of a million "[" would overflow
// the stack. Presets are flat objects.
constexpr int maxNesting = 64;

// The file's path for the standard library's file functions.
std::filesystem::path toPath (const juce::File& file);

// Only a JSON object holds preset values. (var::isObject() is also true for arrays.)
bool isPresetValues (const juce::var& value);

// The file's JSON value, or void when it is not a regular file, is larger than maxBytes,
// cannot be read, is not JSON or nests deeper than maxNesting.
juce::var read (const juce::File& file);

// The exact bytes of a preset file holding the value.
juce::MemoryBlock toBytes (const juce::var& value);

// Writes the value to a hidden file beside the target and moves that into the target's
// place only when every byte reached it, so a failed write leaves an earlier file intact.
bool write (const juce::File& target, const juce::var& value);
}
