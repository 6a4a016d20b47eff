/*
 * Polls conditions on the calling thread every 50 ms against a steady clock and builds gtest
 * results that name what was waited for. perform drives a Step: it does the input and waits for
 * its effect. On a miss it counts a retry in a program-wide counter, reports it on stderr, runs
 * the undo and does the input once more, and a second miss becomes the failure. Every stderr line
 * carries the running test's suite and name, so it can be matched to its test.
 */
#include "Steps.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace e2e
{
namespace
{
// Shared by every test in this program and read by retriesReported; it is atomic, so it can be
// read from any thread.
std::atomic<int> retries { 0 };

// Outside a running test current_test_info is null, and "(no test)" is used instead.
juce::String currentTest()
{
    if (const auto* test = testing::UnitTest::GetInstance()->current_test_info())
        return juce::String (test->test_suite_name()) + "." + test->name();

    return "(no test)";
}

// Gives one decimal place: 1500 becomes "1.5 s" and 20000 becomes "20.0 s".
juce::String seconds (int milliseconds)
{
    return juce::String (milliseconds / 1000.0, 1) + " s";
}

bool holdsWithin (const std::function<bool()>& holds, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    // holds is asked before the deadline is checked, so a timeout of 0 still checks once. The last
    // check can come up to about 50 ms after the deadline.
    for (;;)
    {
        if (holds())
            return true;

        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
}
} // namespace

testing::AssertionResult waitFor (const juce::String& condition, const std::function<bool()>& holds, int timeoutMs)
{
    if (holdsWithin (holds, timeoutMs))
        return testing::AssertionSuccess();

    const auto message = "timed out after " + seconds (timeoutMs) + " waiting for: " + condition;
    std::cerr << "e2e: " << currentTest() << ": " << message << std::endl;
    return testing::AssertionFailure() << message;
}

Step::Step (juce::String whatIsDone, std::function<void()> doIt)
    : input (std::move (whatIsDone)), act (std::move (doIt))
{
}

Step& Step::until (juce::String whatShows, std::function<bool()> shows, int withinMs)
{
    effect = std::move (whatShows);
    tookEffect = std::move (shows);
    timeoutMs = withinMs;
    return *this;
}

Step& Step::undoing (std::function<void()> takeBack)
{
    undo = std::move (takeBack);
    return *this;
}

Step& Step::reportingWhatWasSeen (std::function<juce::String()> seen)
{
    evidence = std::move (seen);
    return *this;
}

testing::AssertionResult perform (const Step& step)
{
    // Built only when a report is written, so evidence is asked for only then.
    const auto describe = [&] (int attempt) {
        auto text = step.input + " (try " + juce::String (attempt) + "): " + step.effect + " did not show within "
                    + seconds (step.timeoutMs);

        if (step.evidence)
            text << "; the program saw: " << step.evidence();

        return text;
    };

    // Attempt 1 acts and waits. On a miss the retry is counted and reported, undo runs, and
    // attempt 2 acts again. A miss there returns the failure without running undo, so what that
    // try left stays in place.
    for (int attempt = 1;; ++attempt)
    {
        step.act();

        if (holdsWithin (step.tookEffect, step.timeoutMs))
            return testing::AssertionSuccess();

        if (attempt == 2)
            return testing::AssertionFailure() << "input not taken after one retry: " << describe (attempt);

        ++retries;
        std::cerr << "e2e: RETRY in " << currentTest() << ": " << describe (attempt) << "; doing it again" << std::endl;

        if (step.undo)
            step.undo();
    }
}

int retriesReported()
{
    return retries.load();
}

void watchFor (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}
// stillRunning is asked again for the report, so the report lists the processes left at that
// moment, not at the timeout.
testing::AssertionResult processesEnd (const std::vector<proc::Process>& processes, int timeoutMs)
{
    auto result = waitFor (
        "the web view's processes to end", [&] { return proc::stillRunning (processes).empty(); }, timeoutMs);

    if (! result)
        result << "; left behind: " << proc::describe (proc::stillRunning (processes));

    return result;
}
} // namespace e2e
