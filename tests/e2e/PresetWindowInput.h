#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <functional>

// The page's preset window worked with real input only, at the places that PageLayout
// measured, for a page that can only be reached from outside (the plug-in in the test host,
// the standalone program). Each step waits until the screen shows that the page took it.
class PresetWindowInput
{
public:
    // `viewOnScreen`: where the web view is now.
    explicit PresetWindowInput (std::function<juce::Rectangle<int>()> viewOnScreen);

    // Clicks "Save / Load"; succeeds once the window has opened.
    testing::AssertionResult open();

    // Types the name into the name field and presses Enter; fails when the field never
    // showed it.
    testing::AssertionResult saveAs (const juce::String& name);

    // Clicks the one preset of the user's in the list (scrolled to its end first).
    testing::AssertionResult pickUsersPreset();

    // Clicks the row's ✕, waits until it asks "Delete?", and clicks again; fails when it
    // never armed.
    testing::AssertionResult deleteUsersPreset();

    // Clicks "Load preset file…" and picks `file` in the file dialog; succeeds once the page
    // notes that it loaded it.
    testing::AssertionResult loadFile (const juce::File& file);

private:
    juce::Rectangle<int> box (const juce::String& selector);
    testing::AssertionResult scrollListToItsEnd();

    std::function<juce::Rectangle<int>()> view;
};
