// A session that holds the plug-in but whose user never opens its window: the plug-in costs
// the host nothing while the transport stands still. Its threads in Ardour's process wait for
// something to do instead of looking for it; the figures of every thread of Ardour's are
// printed, over 20 s.

#include "ArdourUnderTest.h"
#include "support/ProcessTree.h"
#include "support/Steps.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <iomanip>
#include <iostream>
#include <map>
#include <optional>

namespace
{
struct ThreadTimes
{
    juce::String name;
    double cpuSeconds = 0;
    long long wakes = 0; // voluntary context switches: each time the thread waited, then woke
};

std::map<int, ThreadTimes> threadsOf (int pid)
{
    std::map<int, ThreadTimes> result;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (pid) + "/task"), false, "*", juce::File::findDirectories))
    {
        const auto task = entry.getFile();
        ThreadTimes t;
        t.name = task.getChildFile ("comm").loadFileAsString().trim();

        // pid (comm) state ... utime stime: fields 14 and 15, 12 and 13 after the name.
        auto fields = juce::StringArray::fromTokens (task.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false), " ", "");
        fields.removeEmptyStrings();

        if (fields.size() > 12)
            t.cpuSeconds = static_cast<double> (fields[11].getLargeIntValue() + fields[12].getLargeIntValue()) / static_cast<double> (sysconf (_SC_CLK_TCK));

        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches:"))
                t.wakes = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

        result[task.getFileName().getIntValue()] = t;
    }

    return result;
}

// JUCE names its threads after itself ("JUCE v8.0.6: Plugin Message Thread", cut to the 15
// characters that Linux keeps): those in Ardour's process are the plug-in's.
bool isThePluginsThread (const ThreadTimes& t)
{
    return t.name.startsWith ("JUCE");
}

const juce::String messageThreadName = "JUCE v8.0.6: Pl";

class ArdourUnopened : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ardour = std::make_unique<ArdourUnderTest> ("unopened");
        started = ardour->start();
    }

    static void TearDownTestSuite() { ardour.reset(); }

    static inline std::unique_ptr<ArdourUnderTest> ardour;
    static inline testing::AssertionResult started = testing::AssertionFailure() << "Ardour was not started";
};
} // namespace

TEST_F (ArdourUnopened, APluginWhoseWindowWasNeverOpenedWaitsAndCostsNothing)
{
    ASSERT_TRUE (started);
    ASSERT_FALSE (ardour->isPluginWindowShown());
    ASSERT_LE (ardour->transportSpeed().value_or (1.0f), 0.0f) << "the transport stands still";

    const auto before = threadsOf (ardour->getPid());
    constexpr int seconds = 20;
    e2e::watchFor (seconds * 1000); // the span over which the threads' time is counted
    const auto after = threadsOf (ardour->getPid());
    ASSERT_TRUE (ardour->isRunning()) << ardour->howItEnded();

    double ardourCpu = 0, pluginCpu = 0;
    std::optional<long long> messageThreadWakes;
    int pluginThreads = 0;

    std::cout << "Ardour's threads over " << seconds << " s, the plug-in loaded and its window never opened:" << std::endl;

    for (const auto& [tid, now] : after)
    {
        const auto was = before.find (tid);
        const auto cpu = now.cpuSeconds - (was != before.end() ? was->second.cpuSeconds : 0.0);
        const auto wakes = now.wakes - (was != before.end() ? was->second.wakes : 0);
        ardourCpu += cpu;

        std::cout << "  " << std::left << std::setw (18) << now.name << std::right << std::setw (7) << std::fixed
                  << std::setprecision (2) << cpu / seconds * 100.0 << " % of a core, " << std::setw (6) << wakes / seconds
                  << " wakes a second" << (isThePluginsThread (now) ? "  (the plug-in's)" : "") << std::endl;

        if (isThePluginsThread (now))
        {
            pluginCpu += cpu;
            ++pluginThreads;

            if (now.name.startsWith (messageThreadName))
                messageThreadWakes = wakes;
        }
    }

    std::cout << "  all of Ardour: " << ardourCpu / seconds * 100.0 << " % of a core; the plug-in's " << pluginThreads
              << " threads: " << pluginCpu / seconds * 100.0 << " %" << std::endl;

    // A message thread that waits for its messages wakes when one comes (the parameters'
    // timer sends two a second); one that looks for them wakes a thousand times a second.
    ASSERT_TRUE (messageThreadWakes.has_value()) << "the plug-in's message thread runs in Ardour's process";
    EXPECT_LT (*messageThreadWakes, seconds * 10) << "it wakes less than ten times a second";
}
