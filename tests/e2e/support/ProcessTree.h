#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// The processes below ours, read from /proc: the web view's helper (a child that JUCE
// starts with its helper flag) and the WebKit processes that the helper starts in turn.
namespace e2e::proc
{
struct Process
{
    int pid = 0;
    int parent = 0;
    char state = '?'; // R, S, Z (zombie), ...
    juce::String commandLine; // arguments joined by spaces
    double cpuSeconds = 0; // user + system time so far
};

std::vector<Process> all();

// Every process whose chain of parents leads to `pid`, not `pid` itself.
std::vector<Process> descendantsOf (int pid);

// The web view helpers below `pid`: the processes started with JUCE's helper flag.
std::vector<Process> webViewHelpersOf (int pid);

// `helper` and everything below it (WebKit's web and network processes).
std::vector<Process> helperTree (const Process& helper);

// Processes of `pids` that still exist and are no zombies.
std::vector<Process> stillRunning (const std::vector<Process>& processes);

juce::String describe (const std::vector<Process>& processes);

// The descriptors `pid` has open: number -> what it refers to ("pipe:[1234]", a path, ...).
std::map<int, juce::String> openDescriptors (int pid);

// CPU time of `pid` and, when asked, of every process below it, in seconds.
double cpuSeconds (int pid, bool withDescendants);

// How often each thread of `pid` has gone to sleep of its own accord so far, by thread id:
// each time a thread waits for something, the next wake counts one.
std::map<int, long long> voluntarySwitches (int pid);
} // namespace e2e::proc
