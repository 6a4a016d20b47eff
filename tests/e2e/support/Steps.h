#pragma once

#include "ProcessTree.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <functional>

// Waiting and input steps, reported one way in every end-to-end test. A wait names the
// condition it waits for, and when that does not come in time the test fails with that name.
// Real input that did nothing is done again at most once, and that retry is reported on
// stderr with what was retried and why, and with what the program saw of the input; a step
// that needs a second retry fails the test.
namespace e2e
{
constexpr int defaultWaitMs = 20000;

// Asks `holds` on the calling thread every 50 ms until it is true. On a timeout it says on
// stderr, and in the result, which condition did not come: use it as
// ASSERT_TRUE (e2e::waitFor ("the preset file is written", [&] { ... })).
[[nodiscard]] testing::AssertionResult waitFor (const juce::String& condition, const std::function<bool()>& holds,
                                                int timeoutMs = defaultWaitMs);

// One piece of real input and what shows that the program took it:
//     e2e::Step ("press on #k-mix", [&] { e2e::x::pressAt (knob); })
//         .until ("the host sees \"begin mix\"", [&] { return ...; }, 5000)
//         .undoing ([] { e2e::x::release(); })
//         .reportingWhatWasSeen ([&] { return editor.inputSeenByThePage(); })
struct Step
{
    Step (juce::String whatIsDone, std::function<void()> doIt);

    // What shows that the input was taken, and how long that may take to show.
    Step& until (juce::String whatShows, std::function<bool()> shows, int withinMs = 10000);
    // Before the retry: takes back what a missed try left (a held button, a half-open window).
    Step& undoing (std::function<void()> takeBack);
    // What the program saw of the input, for the report of a retry or a failure.
    Step& reportingWhatWasSeen (std::function<juce::String()> seen);

    juce::String input, effect;
    std::function<void()> act, undo;
    std::function<bool()> tookEffect;
    std::function<juce::String()> evidence;
    int timeoutMs = 10000;
};

// Does the step's input and waits for its effect. When the effect does not show, the retry is
// reported on stderr ("e2e: RETRY ...") and the input done once more; when it does not show
// then either, the result is a failure that says so.
[[nodiscard]] testing::AssertionResult perform (const Step& step);

// How many retries this program has reported so far.
int retriesReported();

// Lets `milliseconds` pass where a span of time is itself what is tested ("audio keeps running
// for 3 s", "nothing crashes in the second after"), never in place of a condition.
void watchFor (int milliseconds);
// Waits until every one of `processes` has ended; a failure naming those left behind.
[[nodiscard]] testing::AssertionResult processesEnd (const std::vector<proc::Process>& processes, int timeoutMs = 5000);

} // namespace e2e
