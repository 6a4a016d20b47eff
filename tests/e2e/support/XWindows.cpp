/*
 * Answers questions about the X window tree with plain Xlib calls, each opening its own display
 * connection. All but rootWindow and focusWindow also swap in an error handler that drops X errors
 * for as long as the call runs. describe turns a window ID into a Window with its size,
 * root-relative position, viewability and raw WM_NAME bytes, and children lists a window's direct
 * children. windowsNamed walks the whole tree, childrenOf goes one level down, and hasFocusWithin
 * walks upward from the focus.
 */
#include "XWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <memory>

namespace e2e::windows
{
namespace
{
// A connection of its own for each question, so that a window that goes meanwhile raises
// its error here, where it is ignored, and nowhere else.
struct Connection
{
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display;
};

int ignoreErrors (Display*, XErrorEvent*)
{
    return 0;
}

struct ErrorsIgnored
{
    // Xlib's error handler is process-wide; the previous one is put back on destruction.
    ErrorsIgnored() : previous (XSetErrorHandler (ignoreErrors)) {}
    ~ErrorsIgnored() { XSetErrorHandler (previous); }

    int (*previous) (Display*, XErrorEvent*);
};

Window describe (Display* display, ::Window id)
{
    XWindowAttributes attributes {};

    // A window that is already gone fails here; callers drop results whose id is 0.
    if (XGetWindowAttributes (display, id, &attributes) == 0)
        return {};

    Window w;
    w.id = id;
    w.width = attributes.width;
    w.height = attributes.height;
    w.viewable = attributes.map_state == IsViewable;

    ::Window child = 0;
    // Gives the window's top-left corner in root coordinates, so nested windows report screen
    // positions.
    XTranslateCoordinates (display, id, DefaultRootWindow (display), 0, 0, &w.x, &w.y, &child);

    // WM_NAME as its bytes, whatever its encoding (JUCE writes it as UTF8_STRING, which
    // XFetchName does not return).
    XTextProperty name {};

    if (XGetWMName (display, id, &name) != 0 && name.value != nullptr)
    {
        // Copied by nitems bytes, not up to a terminator.
        w.name.assign (reinterpret_cast<const char*> (name.value), name.nitems);
        XFree (name.value);
    }

    return w;
}

std::vector<::Window> children (Display* display, ::Window id)
{
    ::Window root = 0, parent = 0;
    ::Window* list = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, id, &root, &parent, &list, &count) == 0)
        return {};

    std::vector<::Window> result (list, list + count);

    if (list != nullptr)
        XFree (list);

    return result;
}
} // namespace

std::vector<Window> windowsNamed (const std::string& text)
{
    // Declared before the Connection, so the connection is closed, and any errors that closing
    // flushes are handled, while errors are still ignored.
    const ErrorsIgnored ignored;
    const Connection c;
    std::vector<Window> result;

    if (c.display == nullptr)
        return result;

    // The std::function lets the lambda call itself. The walk is depth-first and goes into every
    // child, whether it matched or not and whether it is viewable or not; names match as plain
    // substrings.
    const std::function<void (::Window)> visit = [&] (::Window id) {
        for (const auto child : children (c.display, id))
        {
            const auto w = describe (c.display, child);

            if (w.id != 0 && w.name.find (text) != std::string::npos)
                result.push_back (w);

            visit (child);
        }
    };

    visit (DefaultRootWindow (c.display));
    return result;
}

std::vector<Window> childrenOf (unsigned long window)
{
    const ErrorsIgnored ignored;
    const Connection c;
    std::vector<Window> result;

    if (c.display == nullptr)
        return result;

    for (const auto child : children (c.display, window))
        if (const auto w = describe (c.display, child); w.id != 0)
            result.push_back (w);

    return result;
}

Window windowNow (unsigned long window)
{
    const ErrorsIgnored ignored;
    const Connection c;
    return c.display != nullptr ? describe (c.display, window) : Window {};
}

unsigned long rootWindow()
{
    const Connection c;
    return c.display != nullptr ? DefaultRootWindow (c.display) : 0;
}

bool hasFocusWithin (unsigned long window)
{
    const ErrorsIgnored ignored;
    const Connection c;
    ::Window focus = 0;
    int revert = 0;

    if (c.display == nullptr)
        return false;

    XGetInputFocus (c.display, &focus, &revert);

    // Walks from the focus window up through its parents. The walk ends at a top-level window
    // (whose parent is the root), at None (0) or PointerRoot, or when a window in the chain has
    // gone. A focus in a grandchild of `window` reaches `window` in two steps, and a top-level
    // `window` is still matched because the test comes before the parent check.
    for (auto w = focus; w != 0 && w != PointerRoot;)
    {
        if (w == window)
            return true;

        ::Window root = 0, parent = 0;
        ::Window* list = nullptr;
        unsigned int count = 0;

        if (XQueryTree (c.display, w, &root, &parent, &list, &count) == 0)
            return false;

        if (list != nullptr)
            XFree (list);

        w = parent == root ? 0 : parent;
    }

    return false;
}

unsigned long focusWindow()
{
    const Connection c;
    ::Window focus = 0;
    int revert = 0;

    if (c.display != nullptr)
        XGetInputFocus (c.display, &focus, &revert);

    // The raw focus value: 0 also when the display cannot be opened, and it may be PointerRoot
    // rather than a window.
    return focus;
}
} // namespace e2e::windows
