// An open editor with nothing new to show wakes its program for the editor's own tick and the
// web view's traffic, and not on timers of its own: a window that woke the program 100 times a
// second for good, and a web view thread that looked at its pipe every 10 ms, each cost a few
// per cent of a core while the user did nothing.

#include "EditorUnderTest.h"
#include "support/ProcessTree.h"
#include "support/Steps.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST (IdleWakeups, anIdleEditorsProgramWakesAboutAsOftenAsTheEditorTicks)
{
    EditorUnderTest editor;
    ASSERT_TRUE (editor.waitForPage());

    // The window keeps its back buffer for 3 s after its last repaint.
    e2e::watchFor (4000);

    const auto seconds = 3.0;
    const auto before = e2e::proc::voluntarySwitches (getpid());
    e2e::watchFor (juce::roundToInt (seconds * 1000.0));
    const auto after = e2e::proc::voluntarySwitches (getpid());

    auto wakes = 0.0;

    for (const auto& [thread, count] : after)
    {
        // This thread only sleeps; a thread that started meanwhile has no count before.
        if (thread == static_cast<int> (gettid()) || before.count (thread) == 0)
            continue;

        const auto perSecond = static_cast<double> (count - before.at (thread)) / seconds;
        std::cout << "thread " << thread << " woke " << juce::roundToInt (perSecond) << " times a second" << std::endl;
        wakes += perSecond;
    }

    // The editor ticks 30 times a second, and a tick wakes the timer thread two or three times
    // and the message thread once: about 120 in all. A window on a 100 Hz timer alone adds some
    // 300.
    EXPECT_LT (wakes, 300.0);
}
