#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// The editor's dialog for importing a preset file, as a user works it. On Linux JUCE shows
// zenity's GTK file dialog, a program of its own, so only real input reaches it, and only the
// screen shows what it did with it.
namespace presetDialog
{
// The dialogs on the screen, as X window IDs.
juce::StringArray shown();

// The one dialog that opens within `timeoutMs`, once it has drawn itself and holds still;
// empty (and a failure of the test) when none, or more than one, is shown.
juce::String waitForOne (int timeoutMs = 30000);

testing::AssertionResult waitUntilNoneShown (int timeoutMs = 20000);

// Picks `file` in the dialog as a user who knows its path does: Ctrl+L for the location
// field, the path, Enter; each once the dialog shows that it took the one before. Succeeds
// once the dialog has closed.
testing::AssertionResult choose (const juce::String& dialog, const juce::File& file);
} // namespace presetDialog
