#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The native window that holds the editor, as the host shows it. A host may hide its plug-in
// window instead of closing it, leaving the editor and every component's visible flag as they
// were; and an editor inside another program's window holds the keyboard in its own native
// window, away from the host's shortcuts.
namespace HostWindow
{
// Whether the editor's native window is on the screen: shown with every window around it, as
// the window system sees it. Off the screen when the host has hidden or minimised its window.
bool isOnScreen (const juce::Component& editor);

// Hands the keyboard to the host's window around the editor when the editor sits inside
// another program's window (a plug-in in a host's window); does nothing when the editor's
// window is a window of its own (the standalone program).
void giveKeyboardToHost (const juce::Component& editor);
} // namespace HostWindow
