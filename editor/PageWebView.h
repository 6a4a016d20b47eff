#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

// The editor's web view, which says when a process that shows its page has ended (on Linux:
// the web view's helper or WebKit's web process; see scripts/juce-patches/0021).
class PageWebView : public juce::WebBrowserComponent
{
public:
    PageWebView (const Options& options, std::function<void()> onProcessEnded)
        : juce::WebBrowserComponent (options), processEnded (std::move (onProcessEnded))
    {
    }

private:
    void pageProcessEnded() override { processEnded(); }

    std::function<void()> processEnded;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageWebView)
};
