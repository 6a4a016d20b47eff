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

// WebKit's web processes below `pid`, which run the pages' scripts and draw them.
std::vector<Process> webProcessesOf (int pid);

// A web view's process that a test kills: its helper, or WebKit's web process below it.
enum class WebViewProcess
{
    helper,
    webProcess
};

const char* nameOf (WebViewProcess which);

// The one live process of that kind of the web view below `pid`; 0 while there is none, or
// while there is more than one web view.
int pidOf (WebViewProcess which, int pid);

// `helper` and everything below it (WebKit's web and network processes).
std::vector<Process> helperTree (const Process& helper);

// Processes of `pids` that still exist and are no zombies.
std::vector<Process> stillRunning (const std::vector<Process>& processes);

juce::String describe (const std::vector<Process>& processes);

// The descriptors `pid` has open: number -> what it refers to ("pipe:[1234]", a path, ...).
std::map<int, juce::String> openDescriptors (int pid);

// CPU time of `pid` and, when asked, of every process below it, in seconds.
double cpuSeconds (int pid, bool withDescendants);

// CPU time so far of `pid` and of every process below it, by process, in seconds.
std::map<int, double> cpuSecondsByProcess (int pid);

// CPU time spent between two readings of cpuSecondsByProcess by the processes in both (one
// that ended between them takes its time with it).
double cpuSecondsBetween (const std::map<int, double>& before, const std::map<int, double>& after);

// How often each thread of `pid` has gone to sleep of its own accord so far, by thread id:
// each time a thread waits for something, the next wake counts one.
std::map<int, long long> voluntarySwitches (int pid);
} // namespace e2e::proc
