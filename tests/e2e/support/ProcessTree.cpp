/*
 * Reads Linux's /proc to describe running processes by ID, parent, state, command line and CPU
 * time. On top of that it builds lookups for a process's descendants, for the web view's helpers
 * and the WebKit web processes below them, and for open descriptors, CPU use and context switches.
 * Every query reads /proc afresh, so processes that end in between are simply missing from the
 * result.
 */
#include "ProcessTree.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace e2e::proc
{
namespace
{
// Returns nothing when stat has nothing after the name, or has too few fields to reach the CPU
// times.
std::optional<Process> read (int pid)
{
    const auto folder = juce::File ("/proc").getChildFile (juce::String (pid));
    const auto stat = folder.getChildFile ("stat").loadFileAsString();

    // pid (comm) state ppid ... with comm free to hold spaces and parentheses.
    const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();

    if (afterName.isEmpty())
        return std::nullopt;

    const auto fields = juce::StringArray::fromTokens (afterName, " ", "");

    if (fields.size() < 13)
        return std::nullopt;

    Process p;
    p.pid = pid;
    // With a stat of "42 (a b) S 1 ...", afterName starts with "S 1", so state is 'S' and parent
    // is 1.
    p.state = static_cast<char> (fields[0][0]);
    p.parent = fields[1].getIntValue();

    // Fields 14 and 15 of stat (utime, stime) are 12 and 13 after the name here.
    const auto ticks = fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
    // For example, 250 ticks at 100 ticks a second make 2.5 seconds.
    p.cpuSeconds = static_cast<double> (ticks) / static_cast<double> (sysconf (_SC_CLK_TCK));

    juce::MemoryBlock cmdline;
    folder.getChildFile ("cmdline").loadFileAsData (cmdline);
    // Arguments end in NULs, which would end a text.
    for (size_t i = 0; i < cmdline.getSize(); ++i)
        if (cmdline[i] == 0)
            cmdline[i] = ' ';

    // The NUL after the last argument becomes a space that trim removes; a process with an empty
    // cmdline file gets an empty command line.
    p.commandLine = juce::String::fromUTF8 (static_cast<const char*> (cmdline.getData()), static_cast<int> (cmdline.getSize())).trim();
    return p;
}
} // namespace

std::vector<Process> all()
{
    std::vector<Process> result;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();

        // Only entries whose names are all digits are processes; other entries, such as self, are
        // skipped.
        if (name.containsOnly ("0123456789"))
            if (auto p = read (name.getIntValue()))
                result.push_back (*p);
    }

    return result;
}

// Returns the descendants but not the process itself. For example, with 7 listed before its parent
// 5, and 5 a child of 1, descendantsOf(1) adds 5 on the first pass and 7 on the second, then stops
// after a third pass that adds nothing.
std::vector<Process> descendantsOf (int pid)
{
    const auto processes = all();
    std::set<int> family { pid };
    std::vector<Process> result;

    // Parents may come after their children in /proc's order: repeat until nothing is added.
    for (bool added = true; added;)
    {
        added = false;

        for (const auto& p : processes)
        {
            if (family.count (p.parent) > 0 && family.count (p.pid) == 0)
            {
                family.insert (p.pid);
                result.push_back (p);
                added = true;
            }
        }
    }

    return result;
}

std::vector<Process> webViewHelpersOf (int pid)
{
    auto result = descendantsOf (pid);
    result.erase (std::remove_if (result.begin(), result.end(), [] (const Process& p) {
                      // Zombies are left out: they have already ended and are only waiting to be
                      // reaped.
                      return ! p.commandLine.contains ("--juce-gtkwebkitfork-child") || p.state == 'Z';
                  }),
                  result.end());
    return result;
}

std::vector<Process> webProcessesOf (int pid)
{
    auto result = descendantsOf (pid);
    result.erase (std::remove_if (result.begin(), result.end(), [] (const Process& p) {
                      return ! p.commandLine.contains ("WebKitWebProcess") || p.state == 'Z';
                  }),
                  result.end());
    return result;
}

const char* nameOf (WebViewProcess which)
{
    return which == WebViewProcess::helper ? "the web view's helper" : "WebKit's web process";
}

int pidOf (WebViewProcess which, int pid)
{
    const auto helpers = webViewHelpersOf (pid);

    // Returns 0 when there is not exactly one helper, or, for the web process, when that helper
    // does not have exactly one web process below it.
    if (helpers.size() != 1)
        return 0;

    if (which == WebViewProcess::helper)
        return helpers[0].pid;

    const auto webProcesses = webProcessesOf (helpers[0].pid);
    return webProcesses.size() == 1 ? webProcesses[0].pid : 0;
}

std::vector<Process> helperTree (const Process& helper)
{
    auto result = descendantsOf (helper.pid);
    // The helper comes first, followed by everything below it.
    result.insert (result.begin(), helper);
    return result;
}

std::vector<Process> stillRunning (const std::vector<Process>& processes)
{
    std::vector<Process> result;

    for (const auto& p : processes)
        if (auto now = read (p.pid); now.has_value() && now->state != 'Z' && now->commandLine == p.commandLine)
            result.push_back (*now);

    return result;
}

juce::String describe (const std::vector<Process>& processes)
{
    juce::StringArray lines;

    for (const auto& p : processes)
        lines.add (juce::String (p.pid) + " (" + juce::String::charToString (p.state) + ") " + p.commandLine.substring (0, 120));

    return lines.isEmpty() ? juce::String ("none") : lines.joinIntoString ("; ");
}

std::map<int, juce::String> openDescriptors (int pid)
{
    namespace fs = std::filesystem;
    std::map<int, juce::String> result;
    std::error_code error;

    // Entries may go while this reads them: those are left out.
    for (const auto& entry : fs::directory_iterator ("/proc/" + std::to_string (pid) + "/fd", error))
        if (const auto target = fs::read_symlink (entry.path(), error); ! error)
            result[std::stoi (entry.path().filename().string())] = juce::String (target.string());

    return result;
}

double cpuSeconds (int pid, bool withDescendants)
{
    auto total = 0.0;

    // A process that cannot be read adds nothing to the total.
    if (auto self = read (pid))
        total += self->cpuSeconds;

    if (withDescendants)
        for (const auto& p : descendantsOf (pid))
            total += p.cpuSeconds;

    return total;
}

std::map<int, double> cpuSecondsByProcess (int pid)
{
    std::map<int, double> result;

    if (auto self = read (pid))
        result[pid] = self->cpuSeconds;

    for (const auto& p : descendantsOf (pid))
        result[p.pid] = p.cpuSeconds;

    return result;
}

double cpuSecondsBetween (const std::map<int, double>& before, const std::map<int, double>& after)
{
    auto total = 0.0;

    for (const auto& [pid, seconds] : after)
        if (const auto earlier = before.find (pid); earlier != before.end())
            total += seconds - earlier->second;

    return total;
}

std::map<int, long long> voluntarySwitches (int pid)
{
    std::map<int, long long> result;
    const auto tasks = juce::File ("/proc").getChildFile (juce::String (pid)).getChildFile ("task");

    for (const auto& entry : juce::RangedDirectoryIterator (tasks, false, "*", juce::File::findDirectories))
    {
        juce::StringArray lines;
        lines.addLines (entry.getFile().getChildFile ("status").loadFileAsString());

        for (const auto& line : lines)
            if (line.startsWith ("voluntary_ctxt_switches:"))
                result[entry.getFile().getFileName().getIntValue()] = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    }

    return result;
}
} // namespace e2e::proc
