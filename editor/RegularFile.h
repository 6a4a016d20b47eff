#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reads small files that anyone could have put in place of ours: only a regular file (a link is
// followed, and its target must be one), opened without blocking, so a pipe or a device is
// never waited on or read without end, and never more than a size cap.
namespace RegularFile
{
// The file's bytes, or nothing when it is not a regular file, is larger than maxBytes or
// cannot be read.
std::optional<juce::MemoryBlock> read (const juce::File& file, juce::int64 maxBytes);
}
