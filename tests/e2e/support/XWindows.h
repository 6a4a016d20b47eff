#pragma once

#include <string>
#include <vector>

// Other programs' windows as the X server knows them: where they are, whether they show, which
// holds the keyboard. Kept apart from JUCE's headers, whose names Xlib's macros would clash with.
namespace e2e::windows
{
struct Window
{
    unsigned long id = 0;
    std::string name; // WM_NAME, empty when it has none
    int x = 0, y = 0, width = 0, height = 0; // on the screen
    bool viewable = false; // mapped, with every window around it
};

// Every window on the screen whose name contains `text`, in the X server's stacking order.
std::vector<Window> windowsNamed (const std::string& text);

// The window's children, bottom first; nothing when the window has gone.
std::vector<Window> childrenOf (unsigned long window);

// The window itself, as it is now; an empty one (id 0) when it has gone.
Window windowNow (unsigned long window);

// The screen's root window.
unsigned long rootWindow();

// The window that has the keyboard focus.
unsigned long focusWindow();

// Whether the keyboard focus is on `window` or on a window inside it.
bool hasFocusWithin (unsigned long window);
} // namespace e2e::windows
