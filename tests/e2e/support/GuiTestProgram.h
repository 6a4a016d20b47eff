#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace e2e
{
// Runs `body` (usually RUN_ALL_TESTS) on a thread of its own while the main thread runs
// JUCE's message loop, and returns its result. Before that the program gets a temporary
// home (HOME and XDG_*), so web view caches, settings and presets stay out of the user's,
// in which GTK's animations are off: the page then shows no motion and screenshots of it
// hold still.
//
// A program whose web view runs in a helper process started from the program itself is
// started again with JUCE's helper flag: then this runs the web view instead.
int runOnTestThread (int argc, char** argv, std::function<int()> body);

// The temporary home of this run.
juce::File temporaryHome();

// Where screenshots go: <repo>/test-artifacts.
juce::File artifactsFolder();
} // namespace e2e
