// The framework's X11 declarations (its display connection and Xlib entry points); they come
// only on the systems that have them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "CornerInputWindow.h"

CornerInputWindow::CornerInputWindow (juce::AudioProcessorEditor& editorWithCorner)
    : juce::ComponentMovementWatcher (&editorWithCorner), editor (editorWithCorner)
{
    update();
}

CornerInputWindow::~CornerInputWindow()
{
    cancelPendingUpdate();
    destroyNativeWindow();
}

void CornerInputWindow::componentMovedOrResized (bool, bool)
{
    update();
}

void CornerInputWindow::componentPeerChanged()
{
    destroyNativeWindow();
    update();

    // The web view's window joins the new peer in the same change, perhaps after this, and a
    // window that joins goes on top: come back on top once that is done.
    triggerAsyncUpdate();
}

void CornerInputWindow::componentVisibilityChanged()
{
    update();
}

void CornerInputWindow::handleAsyncUpdate()
{
    update();
}

#if JUCE_LINUX || JUCE_BSD

void CornerInputWindow::update()
{
    auto* peer = editor.getPeer();
    auto* corner = editor.resizableCorner.get();

    // Hidden with the editor, so that it never takes the presses of what shows in its place.
    if (peer != nativeParent || corner == nullptr || ! editor.isShowing())
        destroyNativeWindow();

    if (peer == nullptr || corner == nullptr || ! editor.isShowing())
        return;

    // The corner's own place is set by the framework after this may run; its size is fixed.
    const juce::Rectangle<int> cornerArea (editor.getWidth() - corner->getWidth(), editor.getHeight() - corner->getHeight(),
                                           corner->getWidth(), corner->getHeight());
    const auto area = peer->getComponent().getLocalArea (&editor, cornerArea)
                      * peer->getPlatformScaleFactor() * peer->getComponent().getDesktopScaleFactor();

    if (area.isEmpty())
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return;

    if (nativeWindow == 0)
    {
        // No event mask: everything that happens over it is reported to the editor's window.
        XSetWindowAttributes attributes {};
        nativeWindow = x11->xCreateWindow (display, (::Window) peer->getNativeHandle(),
                                           area.getX(), area.getY(),
                                           (unsigned int) area.getWidth(), (unsigned int) area.getHeight(),
                                           0, 0, InputOnly, nullptr, 0, &attributes);
        nativeParent = peer;
    }
    else
    {
        x11->xMoveResizeWindow (display, nativeWindow, area.getX(), area.getY(),
                                (unsigned int) area.getWidth(), (unsigned int) area.getHeight());
    }

    // Also raises it above the web view's window.
    x11->xMapRaised (display, nativeWindow);
    x11->xFlush (display);
}

void CornerInputWindow::destroyNativeWindow()
{
    if (nativeWindow != 0)
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        // A window whose parent has gone went with it; the server then only reports an error,
        // which the framework ignores.
        if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
        {
            juce::X11Symbols::getInstance()->xDestroyWindow (display, nativeWindow);
            juce::X11Symbols::getInstance()->xFlush (display);
        }
    }

    nativeWindow = 0;
    nativeParent = nullptr;
}

#else

void CornerInputWindow::update()
{
}

void CornerInputWindow::destroyNativeWindow()
{
    juce::ignoreUnused (nativeWindow, nativeParent);
}

#endif
