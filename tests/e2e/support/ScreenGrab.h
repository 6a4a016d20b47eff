#pragma once

#include <cstdint>
#include <vector>

// The X display's pixels read straight from the X server: a capture costs one request, not a
// screenshot program and an image file, so waits that watch the screen load the machine (and
// the X server, which also carries the input) as little as they can. Kept apart from JUCE's
// headers, whose names Xlib's macros would clash with.
namespace e2e::x
{
// The pixels of the root window's area as 0xAARRGGBB, row by row; false when the display
// cannot be opened or the area is not wholly on it.
bool grabScreen (int x, int y, int width, int height, std::vector<std::uint32_t>& argb);
} // namespace e2e::x
