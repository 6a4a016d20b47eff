#pragma once

// The standalone program's answer to the signals that end a program from outside: SIGTERM
// (the desktop session ending), SIGHUP (its terminal closing) and SIGINT (Ctrl-C). Each asks
// the program to quit as its window's close button does, so that the sound, the loaded preset
// and the window settings are kept for the next start. Without it JUCE's Linux message loop
// quits at once on SIGINT, before the sound is saved, and the other two end the process.
//
// The handler only writes a byte to a pipe; the message thread reads it and makes the quit
// request there.
namespace QuitSignals
{
// Installs the handlers once per process (later calls do nothing). Call on the message
// thread, after JUCE has set up its message loop (which installs its own SIGINT handler).
// A signal that was ignored when the program started (nohup's SIGHUP) stays ignored; JUCE's
// SIGINT handler has already replaced whatever SIGINT was.
void install();
} // namespace QuitSignals
