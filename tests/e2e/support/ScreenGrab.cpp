#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <mutex>

namespace e2e::x
{
bool grabScreen (int x, int y, int width, int height, std::vector<std::uint32_t>& argb)
{
    // A connection of the test thread's own, kept for the whole run.
    static std::mutex lock;
    static Display* const display = XOpenDisplay (nullptr);
    const std::scoped_lock l (lock);

    // Asking for pixels off the screen would be an X error, which ends the program.
    if (display == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0
        || x + width > DisplayWidth (display, DefaultScreen (display)) || y + height > DisplayHeight (display, DefaultScreen (display)))
        return false;

    const auto destroy = [] (XImage* i) { XDestroyImage (i); };
    const std::unique_ptr<XImage, decltype (destroy)> image (
        XGetImage (display, DefaultRootWindow (display), x, y, static_cast<unsigned int> (width), static_cast<unsigned int> (height),
                   AllPlanes, ZPixmap),
        destroy);

    if (image == nullptr)
        return false;

    // The masks say where each channel lies in a pixel (TrueColor: 8 bits each).
    const auto channel = [] (unsigned long pixel, unsigned long mask) {
        if (mask == 0)
            return 0u;

        int shift = 0;

        while (((mask >> shift) & 1) == 0)
            ++shift;

        return static_cast<unsigned int> (((pixel & mask) >> shift) * 255 / (mask >> shift));
    };

    argb.resize (static_cast<size_t> (width) * static_cast<size_t> (height));

    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const auto pixel = XGetPixel (image.get(), column, row);
            argb[static_cast<size_t> (row * width + column)] = 0xff000000u | (channel (pixel, image->red_mask) << 16)
                                                               | (channel (pixel, image->green_mask) << 8)
                                                               | channel (pixel, image->blue_mask);
        }

    return true;
}
} // namespace e2e::x
