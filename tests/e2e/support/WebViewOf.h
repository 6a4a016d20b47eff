#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace e2e
{
// The web view among an editor window's content's children, or null while there is none.
inline juce::WebBrowserComponent* webViewOf (juce::DocumentWindow* window)
{
    if (window != nullptr)
        if (auto* editor = window->getContentComponent())
            for (auto* child : editor->getChildren())
                if (auto* webView = dynamic_cast<juce::WebBrowserComponent*> (child))
                    return webView;

    return nullptr;
}
} // namespace e2e
