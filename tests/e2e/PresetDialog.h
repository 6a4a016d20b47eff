#pragma once

#include <juce_core/juce_core.h>

// The editor's dialog for importing a preset file, as a user works it. On Linux JUCE shows
// zenity's GTK file dialog, a program of its own, so only real input reaches it.
namespace presetDialog
{
// The dialogs on the screen, as X window IDs.
juce::StringArray shown();

// The one dialog that opens within `timeoutMs`; empty when none (or more than one) is shown.
juce::String waitForOne (int timeoutMs = 30000);

bool waitUntilNoneShown (int timeoutMs = 20000);

// Picks `file` in the dialog as a user who knows its path does: Ctrl+L for the location
// field, the path, Enter. True once the dialog has closed.
bool choose (const juce::String& dialog, const juce::File& file);
} // namespace presetDialog
