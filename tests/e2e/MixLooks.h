#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <functional>

// How the page shows Mix at a host's 0.4 (its default) and 0.9, pictured once, so that the
// screen tells later which of the two the page shows: the value that a host set reaching a page
// that came back (a process of the web view died, the window was closed and opened again).
class MixLooks
{
public:
    // `view`: where the web view is now; `setMix`: sets Mix as a host does (normalised).
    MixLooks (std::function<juce::Rectangle<int>()> view, std::function<void (float)> setMix);

    // Sets Mix to 0.4 and to 0.9 and pictures each; Mix ends at 0.4.
    testing::AssertionResult picture();
    bool isPictured() const { return at04.isValid() && at09.isValid(); }

    // Whether the page shows Mix as it did at 0.4, or at 0.9 (the one nearer `mix`).
    bool shows (float mix) const;

private:
    juce::Rectangle<int> area() const;

    std::function<juce::Rectangle<int>()> view;
    std::function<void (float)> setMix;
    juce::Image at04, at09;
};
