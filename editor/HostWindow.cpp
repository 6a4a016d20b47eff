// The framework's X11 declarations (its display connection and Xlib entry points); they come
// only on the systems that have them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "HostWindow.h"

#include <algorithm>
#include <optional>

#if JUCE_LINUX || JUCE_BSD

namespace
{
struct X11Window
{
    ::Display* display;
    ::Window window;
};

std::optional<X11Window> nativeWindowOf (const juce::Component& editor)
{
    auto* peer = editor.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (peer == nullptr || display == nullptr)
        return std::nullopt;

    return X11Window { display, (::Window) peer->getNativeHandle() };
}

::Window parentOf (X11Window w, ::Window& root)
{
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;

    if (juce::X11Symbols::getInstance()->xQueryTree (w.display, w.window, &root, &parent, &children, &numChildren) == 0)
        return 0;

    if (children != nullptr)
        juce::X11Symbols::getInstance()->xFree (children);

    return parent;
}

// Whether the window lists `protocol` in its WM_PROTOCOLS.
bool takesProtocol (X11Window w, const char* protocol)
{
    auto* x11 = juce::X11Symbols::getInstance();
    const auto protocols = x11->xInternAtom (w.display, "WM_PROTOCOLS", True);
    const auto wanted = x11->xInternAtom (w.display, protocol, True);

    if (protocols == None || wanted == None)
        return false;

    const juce::XWindowSystemUtilities::GetXProperty property (w.display, w.window, protocols, 0, 32, false, XA_ATOM);

    if (! property.success || property.actualType != XA_ATOM || property.actualFormat != 32)
        return false;

    const auto* atoms = reinterpret_cast<const unsigned long*> (property.data);
    return std::find (atoms, atoms + property.numItems, (unsigned long) wanted) != atoms + property.numItems;
}

// Gives the window the keyboard as the window manager does, with WM_TAKE_FOCUS: its toolkit
// then puts it where it wants it (GTK keeps it on a small focus window of its own inside the
// top-level, where every key reaches GTK wherever the pointer is).
void sendTakeFocus (X11Window w)
{
    auto* x11 = juce::X11Symbols::getInstance();

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = w.window;
    event.xclient.message_type = x11->xInternAtom (w.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) x11->xInternAtom (w.display, "WM_TAKE_FOCUS", False);
    event.xclient.data.l[1] = CurrentTime;
    x11->xSendEvent (w.display, w.window, False, NoEventMask, &event);
}

// A window that the window manager handles as a program's own window carries WM_STATE.
bool isManagedTopLevel (X11Window w)
{
    auto* x11 = juce::X11Symbols::getInstance();
    const auto wmState = x11->xInternAtom (w.display, "WM_STATE", True);

    if (wmState == None)
        return false;

    const juce::XWindowSystemUtilities::GetXProperty property (w.display, w.window, wmState, 0, 1, false, wmState);
    return property.success && property.actualType == wmState;
}
} // namespace

bool HostWindow::isOnScreen (const juce::Component& editor)
{
    if (! editor.isShowing())
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto native = nativeWindowOf (editor);

    if (! native.has_value())
        return true;

    // Unviewable when the window or any window around it is unmapped.
    XWindowAttributes attributes {};
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (native->display, native->window, &attributes) == 0
           || attributes.map_state == IsViewable;
}

void HostWindow::giveKeyboardToHost (const juce::Component& editor)
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto native = nativeWindowOf (editor);

    if (! native.has_value() || isManagedTopLevel (*native))
        return;

    ::Window root = 0;
    auto parent = parentOf (*native, root);

    if (parent == 0 || parent == root)
        return;

    // The host's own window: the first one up that the window manager handles, or, with no
    // window manager, the one right below the root.
    X11Window host { native->display, parent };

    while (! isManagedTopLevel (host))
    {
        const auto next = parentOf (host, root);

        if (next == 0 || next == root)
            break;

        host.window = next;
    }

    XWindowAttributes attributes {};

    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (host.display, host.window, &attributes) == 0
        || attributes.map_state != IsViewable)
        return;

    if (takesProtocol (host, "WM_TAKE_FOCUS"))
        sendTakeFocus (host);
    else
        juce::X11Symbols::getInstance()->xSetInputFocus (host.display, host.window, RevertToParent, CurrentTime);

    juce::X11Symbols::getInstance()->xFlush (host.display);
}

#else

bool HostWindow::isOnScreen (const juce::Component& editor)
{
    return editor.isShowing();
}

void HostWindow::giveKeyboardToHost (const juce::Component&)
{
    // Elsewhere the keys that the editor leaves go on to the host's window by themselves.
}

#endif
