#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the page's elements are in a fresh editor's web view, for tests that can only reach
// the page from outside (the plug-in in the test host, the standalone program). The editor
// test program measures them in the real web view (its --layout mode); a fresh editor opens
// at the same size everywhere, so the same boxes hold in any host.
class PageLayout
{
public:
    // Measured once per run; an empty layout when the measuring failed.
    static const PageLayout& get();

    bool isValid() const { return view.getWidth() > 0; }

    juce::Rectangle<int> getView() const { return view; }

    // The element's box in the web view, scaled to a web view of `viewSize`.
    juce::Rectangle<int> boxOf (const juce::String& selector, juce::Rectangle<int> viewOnScreen) const;

private:
    juce::Rectangle<int> view;
    juce::var boxes;
};
