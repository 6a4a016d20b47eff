// Closing the editor: held gestures end, a waiting window scale is written, the web view's
// processes go; and closing at once after opening or after a resize neither hangs nor crashes.

#include "EditorUnderTest.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tolvane Delay/settings.xml");
}

bool allGone (const std::vector<e2e::proc::Process>& processes, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100, e2e::pause (100))
        if (e2e::proc::stillRunning (processes).empty())
            return true;

    return false;
}

juce::String timeSince (juce::uint32 start)
{
    return juce::String (juce::Time::getMillisecondCounter() - start) + " ms";
}
} // namespace

TEST (Closing, EndsTheHeldGestureWritesTheWaitingScaleAndLeavesNoProcess)
{
    EditorUnderTest editor;
    ASSERT_TRUE (editor.waitForPage());
    const auto processes = editor.webViewProcesses();
    ASSERT_FALSE (processes.empty()) << "the web view runs in a helper process";
    std::cout << "web view processes: " << e2e::proc::describe (processes) << std::endl;

    // The user holds the Mix knob down.
    editor.clearHostCalls();
    e2e::x::pressAt (editor.centreOnScreen ("#k-mix"));
    EXPECT_TRUE (e2e::waitUntil ([&] { return editor.getHostCalls().contains ("begin mix"); }, 20000));
    settingsFile().deleteFile();

    // The window is made 900 wide (scale 1.2) and closed before the scale's write is due.
    const auto start = juce::Time::getMillisecondCounter();
    editor.closeRightAfter ([] (juce::AudioProcessorEditor& e) { e.setSize (900, 973); });
    std::cout << "closing took " << timeSince (start) << std::endl;
    e2e::x::release();

    juce::StringArray gestures;

    for (const auto& call : editor.getHostCalls())
        if (! call.startsWith ("set"))
            gestures.add (call);

    EXPECT_EQ (gestures, juce::StringArray ("begin mix", "end mix")) << "the held gesture ends once";
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("windowScale2=\"1.200000047683716\""))
        << "the waiting scale is written: " << settingsFile().loadFileAsString();
    EXPECT_TRUE (allGone (processes, 5000)) << "left behind: " << e2e::proc::describe (e2e::proc::stillRunning (processes));
}

// Closed before the helper process runs its loop, while it starts, and once it runs.
TEST (Closing, AtOnceAfterOpeningNeitherHangsNorLeavesAProcess)
{
    for (const auto delay : { 0, 20, 100, 400, 1500 })
    {
        EditorUnderTest editor;
        e2e::pause (delay);
        const auto start = juce::Time::getMillisecondCounter();
        editor.close();
        std::cout << "opened, closed after " << delay << " ms; closing took " << timeSince (start) << std::endl;
    }

    EXPECT_TRUE (allGone (e2e::proc::descendantsOf (getpid()), 5000))
        << "left behind: " << e2e::proc::describe (e2e::proc::stillRunning (e2e::proc::descendantsOf (getpid())));
}

// The embedded window handles a resize after the message loop's next turn: by then the
// editor is gone.
TEST (Closing, RightAfterAResizeDoesNotCrash)
{
    for (const auto waitForThePage : { false, true })
    {
        EditorUnderTest editor;

        if (waitForThePage)
            ASSERT_TRUE (editor.waitForPage());
        else
            e2e::pause (300);

        editor.closeRightAfter ([] (juce::AudioProcessorEditor& e) { e.setSize (600, 650); });
        e2e::pause (1000);   // anything queued for the deleted window runs now
    }

    SUCCEED() << "still running";
}
