#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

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

    // A condition for e2e::waitFor: the web view at `viewOnScreen` shows the page as the
    // measured editor showed it once ready (its fonts loaded, its layout final, its state in),
    // but for 1 % of its pixels. A page that shows while its fonts still load has its text
    // hidden and its controls some pixels from where they end up.
    std::function<bool()> showsTheReadyPage (std::function<juce::Rectangle<int>()> viewOnScreen) const;

    // The element's box in the web view, scaled to a web view of `viewSize`.
    juce::Rectangle<int> boxOf (const juce::String& selector, juce::Rectangle<int> viewOnScreen) const;

private:
    juce::Rectangle<int> view;
    juce::var boxes;
    juce::Image readyPage;
};
