#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace e2e
{
// Starts `command` (looked for on PATH) with its standard output and error added to the end of
// `output`, `environment` set over this process's own, and no descriptor of ours but the
// standard ones: a pipe of ours held by the program, or by one that it starts in turn (a file
// dialog, a web view's helper), would never close, and whatever read it to its end would wait
// as long as that program runs. Returns its process ID, or -1 when it could not be started.
pid_t startProgram (const juce::StringArray& command, const juce::File& output, const juce::StringPairArray& environment = {});
} // namespace e2e
