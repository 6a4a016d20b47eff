#pragma once
#include <juce_core/juce_core.h>

// Deleting a file so that the user can still get it back.
namespace Trash
{
/*  Moves the file to the user's trash: the recycle bin on Windows, the Trash on macOS.

        On Linux the file goes to the freedesktop home trash, which is created when it is missing,
        together with the .trashinfo record that file managers need to show where the file came
        from and to restore it. (JUCE's own File::moveToTrash gives up when no trash folder exists
        yet, writes no record and ignores XDG_DATA_HOME.)

        Returns true when the file went, or when nothing was there.
    */
bool moveToTrash (const juce::File& file);

#if JUCE_LINUX || JUCE_BSD
// $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that variable is unset or relative.
juce::File getHomeTrashFolder();
#endif
}
