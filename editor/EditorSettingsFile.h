#pragma once

#include <juce_core/juce_core.h>

// The small file that remembers the window scale for processors that have none of their own:
// <application data>/Tolvane Delay/settings.xml, shared by every instance and both programs.
struct EditorSettingsFile
{
    // The scale used when nothing usable is stored.
    static constexpr float defaultWindowScale = 0.97f;

    // The file's path; creates its folder (also when only reading).
    static juce::File getSettingsFile();

    // The stored scale, unclamped, or the default when there is none.
    static float loadWindowScale();

    // The scale stored in `file`, or the default when it holds none: when it is not a regular
    // file, is too large, or is not a plain XML document.
    static float readWindowScale (const juce::File& file);

    // Replaces the file whole; a failed write leaves the old file as it was.
    static void saveWindowScale (float scale);
};
