#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

// On Linux the web view shows the page in a native window of its own, which the framework
// moves only when the web view's own bounds change, not when the editor or a component around
// it moves inside the top-level window. The standalone program lays out its window (border,
// title bar, the input-muted bar) after the editor has joined it, so the page's window was
// first placed where the editor had been before that layout, over the program's bar and
// border, and could leave them unpainted. This moves the native window with every such move.
// Elsewhere the web view follows by itself and this does nothing.
class WebViewWindowFollower : private juce::ComponentMovementWatcher
{
public:
    explicit WebViewWindowFollower (juce::WebBrowserComponent& webViewToFollow);

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}

    juce::WebBrowserComponent& webView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebViewWindowFollower)
};
