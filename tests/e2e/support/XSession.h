#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// Real input and screen captures on the X display, through xdotool and the X server's own
// pixels, as a user's mouse and keyboard and a screen capture would see the windows: what goes on inside
// another process's window (a plug-in's web view) is reached the same way as our own.
// Positions are screen pixels. Every call fails the running test when its tool fails.
namespace e2e::x
{
void moveTo (juce::Point<int> p);
void click (juce::Point<int> p);
void doubleClick (juce::Point<int> p);
void pressAt (juce::Point<int> p); // primary button down, held
void release(); // primary button up where the pointer is

// Primary button down at `from`, moved in `steps` steps to `to`, released there.
void drag (juce::Point<int> from, juce::Point<int> to, int steps = 10);

// Wheel steps at `p`: positive away from the user (up), negative towards.
void wheel (juce::Point<int> p, int steps);

void type (const juce::String& text);
void key (const juce::String& keyName); // an X key name: "Return", "space", "Escape", "ctrl+l"

// What a command-line tool (xwininfo, ...) prints; nothing when it fails, and then a failure
// of the test unless `mayFail`. Run the way every tool here is run: with no descriptor of ours
// but the standard ones.
std::optional<juce::String> outputOf (const juce::StringArray& command, bool mayFail = false);

// The shown windows whose title is exactly `title`, as X window IDs.
juce::StringArray windowsTitled (const juce::String& title);

// The process that shows `window` (from its _NET_WM_PID); 0 when it does not say.
int processOf (const juce::String& window);

// Gives `window` the keyboard focus (there is no window manager to do it).
void focus (const juce::String& window);

// Waits until the X window that has the keyboard has stayed the same for half a second: what
// a click starts (a window manager's focusing, a page asking for the keyboard or handing it
// back, the host's toolkit taking it its own way) is over then.
testing::AssertionResult keyboardSettles (int timeoutMs = 5000);

// The screen's pixels in `area`.
juce::Image capture (juce::Rectangle<int> area);

// Captures `area` until more than 40 of its pixels differ from `before`; a failure saying so
// when that does not happen within `timeoutMs`.
testing::AssertionResult waitForChange (juce::Rectangle<int> area, const juce::Image& before, int timeoutMs = 20000);

// Conditions for e2e::waitFor and steps: `area` differs from `before` in more than 40 pixels;
// `area` differs in no more than that from how it looked 300 ms before.
std::function<bool()> differsFrom (juce::Rectangle<int> area, const juce::Image& before);
std::function<bool()> holdsStill (juce::Rectangle<int> area);

// Where `window` is on the screen; empty when the X server does not know it.
juce::Rectangle<int> geometryOf (const juce::String& window);

// Saves `image` as <folder>/<name>.png, by default in <repo>/test-artifacts, and returns the file.
juce::File save (const juce::Image& image, const juce::String& name, const juce::File& folder = {});

// How many pixels of two images of one size differ by more than `tolerance` in any channel.
int countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance = 8);

// How many pixels of `image` pass `test`.
int countPixels (const juce::Image& image, std::function<bool (juce::Colour)> test);

// A condition for e2e::waitFor: `area` (asked each time: a window may move) is mostly neither
// the editor's background nor a blank view's white, and hardly differs from how it looked
// 300 ms before: the web view shows the page and holds still.
std::function<bool()> showsSettledPage (std::function<juce::Rectangle<int>()> area);
} // namespace e2e::x
