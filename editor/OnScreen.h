#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Whether `component` shows on the screen. JUCE's isShowing() knows only its own windows, and a
// host that hides the window it put a plug-in's window in tells JUCE nothing; so on Linux this
// also asks the X server whether the component's native window is viewable (it and every window
// it sits in mapped). That costs a round trip to the server.
bool isOnScreen (const juce::Component& component);
