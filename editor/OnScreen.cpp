// The framework's X11 declarations (its display connection and Xlib entry points); they come
// only on the systems that have them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "OnScreen.h"

bool isOnScreen (const juce::Component& component)
{
    if (! component.isShowing())
        return false;

#if JUCE_LINUX || JUCE_BSD
    auto* peer = component.getPeer();

    if (peer == nullptr)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    XWindowAttributes attributes {};

    // A window the server cannot tell about: JUCE's answer stands.
    if (display == nullptr
        || juce::X11Symbols::getInstance()->xGetWindowAttributes (display, (::Window) peer->getNativeHandle(), &attributes) == 0)
        return true;

    return attributes.map_state == IsViewable;
#else
    return true;
#endif
}
