// Closing the editor: held gestures end, a waiting window scale is written, the web view's
// processes and descriptors go; and closing at once after opening or after a resize neither
// hangs nor crashes.

#include "EditorUnderTest.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>

namespace
{
juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tolvane Delay/settings.xml");
}

testing::AssertionResult holdDown (EditorUnderTest& editor, const juce::String& selector, const juce::String& parameterId)
{
    return e2e::perform (editor.inputStep ("press and hold on " + selector, [&] {
                                   editor.clearHostCalls();
                                   e2e::x::pressAt (editor.centreOnScreen (selector));
                               })
                             .until (
                                 "the host sees \"begin " + parameterId + "\"", [&] { return editor.getHostCalls().contains ("begin " + parameterId); }, 5000)
                             .undoing ([] { e2e::x::release(); }));
}

juce::String timeSince (juce::uint32 start)
{
    return juce::String (juce::Time::getMillisecondCounter() - start) + " ms";
}

// The pipes and sockets that `pid` has open, but its standard streams (which a helper shares
// with the host on purpose).
std::set<juce::String> channelsOf (int pid)
{
    std::set<juce::String> channels;

    for (const auto& [fd, target] : e2e::proc::openDescriptors (pid))
        if (fd > 2 && (target.startsWith ("pipe:") || target.startsWith ("socket:")))
            channels.insert (target);

    return channels;
}

juce::String describe (const std::map<int, juce::String>& descriptors)
{
    juce::StringArray list;

    for (const auto& [fd, target] : descriptors)
        list.add (juce::String (fd) + " -> " + target);

    return list.isEmpty() ? juce::String ("none") : list.joinIntoString (", ");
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
    ASSERT_TRUE (holdDown (editor, "#k-mix", "mix"));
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
    EXPECT_TRUE (e2e::processesEnd (processes));
}

// Closed before the helper process runs its loop, while it starts, and once it runs.
TEST (Closing, AtOnceAfterOpeningNeitherHangsNorLeavesAProcess)
{
    struct Moment
    {
        const char* name;
        std::function<bool (EditorUnderTest&)> reached;
    };

    const Moment moments[] {
        { "at once", [] (EditorUnderTest&) { return true; } },
        { "once the web view's helper process runs", [] (EditorUnderTest&) { return ! e2e::proc::webViewHelpersOf (getpid()).empty(); } },
        { "once the web view asked for the page", [] (EditorUnderTest& e) { return ! e.getRequests().isEmpty(); } },
        { "once the page said \"ready\"", [] (EditorUnderTest& e) { return e.recordedNames ("out").contains ("ready"); } },
        { "once the page is shown", [] (EditorUnderTest& e) { return static_cast<bool> (e.waitForPage()); } },
    };

    for (const auto& moment : moments)
    {
        EditorUnderTest editor;
        ASSERT_TRUE (e2e::waitFor (
            moment.name, [&] { return moment.reached (editor); }, 30000));
        const auto start = juce::Time::getMillisecondCounter();
        editor.close();
        std::cout << "opened, closed " << moment.name << "; closing took " << timeSince (start) << std::endl;
    }

    EXPECT_TRUE (e2e::processesEnd (e2e::proc::descendantsOf (getpid())));
}

// The embedded window handles a resize after the message loop's next turn: by then the
// editor is gone.
TEST (Closing, RightAfterAResizeDoesNotCrash)
{
    for (const auto waitForThePage : { false, true })
    {
        EditorUnderTest editor;

        // Without the page, the web view's window is embedded once the web view asks for it.
        if (waitForThePage)
        {
            ASSERT_TRUE (editor.waitForPage());
        }
        else
        {
            ASSERT_TRUE (e2e::waitFor ("the web view to ask for the page", [&] { return ! editor.getRequests().isEmpty(); }));
        }

        editor.closeRightAfter ([] (juce::AudioProcessorEditor& e) { e.setSize (600, 650); });
        e2e::watchFor (1000); // anything queued for the deleted window runs now
    }

    SUCCEED() << "still running";
}

// A host session may open and close the plug-in's window hundreds of times: each time must give
// back the descriptors of the web view's pipes, or the host runs out of them.
TEST (Closing, GivesBackTheWebViewsDescriptors)
{
    // The first editor may open what stays for the process's life (fonts, the display).
    {
        EditorUnderTest editor;
        ASSERT_TRUE (editor.waitForPage());
    }

    const auto before = e2e::proc::openDescriptors (getpid());
    constexpr int timesOpened = 6;

    for (int i = 0; i < timesOpened; ++i)
    {
        EditorUnderTest editor;

        // Closed at once, before the helper has answered anything, and with the page shown.
        if (i % 2 == 1)
        {
            ASSERT_TRUE (editor.waitForPage());
        }
    }

    const auto after = e2e::proc::openDescriptors (getpid());
    std::map<int, juce::String> added;

    for (const auto& [fd, target] : after)
        if (auto it = before.find (fd); it == before.end() || it->second != target)
            added[fd] = target;

    std::cout << "open descriptors: " << before.size() << " before, " << after.size() << " after opening and closing the editor "
              << timesOpened << " times" << std::endl;
    EXPECT_LE (after.size(), before.size() + 2) << "left open: " << describe (added);
}

// Two plug-in windows open at once: the second's helper must hold none of the host's pipes to
// the first, or the first helper could not tell that the host has closed its end; nor any other
// of the host's channels (its display connection, its message queue).
TEST (Closing, ANewHelperHoldsOnlyItsOwnPipes)
{
    EditorUnderTest first;
    ASSERT_TRUE (first.waitForPage());
    const auto firstHelpers = e2e::proc::webViewHelpersOf (getpid());
    ASSERT_EQ (firstHelpers.size(), 1u) << e2e::proc::describe (firstHelpers);

    EditorUnderTest second;
    ASSERT_TRUE (second.waitForPage());
    const auto helpers = e2e::proc::webViewHelpersOf (getpid());
    ASSERT_EQ (helpers.size(), 2u) << e2e::proc::describe (helpers);
    const auto secondHelper = helpers[0].pid == firstHelpers[0].pid ? helpers[1].pid : helpers[0].pid;

    // Of the host's pipes and sockets, the helper shares exactly two: its own pipes, one each way.
    const auto hostChannels = channelsOf (getpid());
    juce::StringArray shared;

    for (const auto& channel : channelsOf (secondHelper))
        if (hostChannels.count (channel) > 0)
            shared.add (channel);

    EXPECT_EQ (shared.size(), 2) << "the second helper holds these of the host's: " << shared.joinIntoString (", ")
                                 << "; all of its descriptors: " << describe (e2e::proc::openDescriptors (secondHelper));
}
