#include "WebViewWindowFollower.h"

WebViewWindowFollower::WebViewWindowFollower (juce::WebBrowserComponent& webViewToFollow)
    : juce::ComponentMovementWatcher (&webViewToFollow), webView (webViewToFollow)
{
}

void WebViewWindowFollower::componentMovedOrResized (bool wasMoved, bool)
{
#if JUCE_LINUX || JUCE_BSD
    if (! wasMoved)
        return;

    // The framework's Linux web view holds its native window in one child component.
    for (auto* child : webView.getChildren())
        if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (child))
            embedded->updateEmbeddedBounds();
#else
    juce::ignoreUnused (wasMoved, webView);
#endif
}
