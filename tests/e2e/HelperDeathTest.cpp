// A process that shows the page dies (the web view's helper or WebKit's web process below it:
// killed, crashed, out of memory) while the editor is open: the host keeps processing audio,
// the gestures that the page held end, and the page comes back in a new process with every
// value as the processor has it. A page whose processes keep dying is left alone, costing
// nothing, until the window is shown again. The editor still closes, and its processes end.

#include "EditorUnderTest.h"
#include "support/AudioThread.h"
#include "support/Steps.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <optional>
#include <signal.h>
#include <unistd.h>

namespace
{
using e2e::proc::WebViewProcess;

// The one live process of that kind of the editor's web view; 0 while there is none.
int pidOf (WebViewProcess which)
{
    return e2e::proc::pidOf (which, getpid());
}

// Kills `victim` with SIGKILL, as the kernel's out-of-memory killer does.
testing::AssertionResult killWithSigkill (WebViewProcess victim)
{
    const auto pid = pidOf (victim);

    if (pid == 0)
        return testing::AssertionFailure() << "no single " << e2e::proc::nameOf (victim) << " to kill: "
                                           << e2e::proc::describe (e2e::EditorWindow::webViewProcesses());

    if (kill (pid, SIGKILL) != 0)
        return testing::AssertionFailure() << "could not kill " << e2e::proc::nameOf (victim) << " " << pid;

    return testing::AssertionSuccess();
}

// The first events that the page now showing has received and sent, as "in: ..., out: ...".
const juce::String startOfThePage = R"js((() => {
    const names = d => window.e2eLog.filter (e => e.d === d).slice (0, 3).map (e => e.n).join (',');
    return 'in: ' + names ('in') + '; out: ' + names ('out').split (',')[0];
}) ())js";

const juce::String usualStart = "in: presetList,meters,state; out: ready";

juce::String displayedValue (EditorUnderTest& editor, const juce::String& key)
{
    return editor.askText ("document.getElementById ('k-" + key + "').getAttribute ('aria-valuetext')");
}

testing::AssertionResult waitForDisplayedValue (EditorUnderTest& editor, const juce::String& key, const juce::String& text)
{
    return editor.waitForAnswer ("document.getElementById ('k-" + key + "').getAttribute ('aria-valuetext')", text);
}

void setFromHost (EditorUnderTest& editor, const juce::String& id, float normalised)
{
    e2e::onMessageThread ([&] { editor.getProcessor().apvts.getParameter (id)->setValueNotifyingHost (normalised); });
}

// Waits for the page to be back after `what` (at `sinceMs`, ms since 1970) and says how long
// after it the new page had its first "state".
testing::AssertionResult waitForThePageBack (EditorUnderTest& editor, juce::int64 sinceMs, const char* what)
{
    auto back = editor.waitForAnswer (startOfThePage, usualStart, 30000);

    if (back)
        std::cout << "the page had its first \"state\" "
                  << editor.askText ("window.e2eLog.find (e => e.d === 'in' && e.n === 'state').t").getLargeIntValue() - sinceMs
                  << " ms after " << what << std::endl;

    return back;
}
// The editor showing its page while the host processes audio; every process of its web view
// so far, which each test adds the new ones to.
class HelperDeath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (editor.waitForPage());
        audioThread.emplace (processor);
        ASSERT_TRUE (e2e::waitFor ("the audio thread to process 10 blocks", [&] { return audioThread->blocks() >= 10; }));
        everyProcess = editor.webViewProcesses();
        mixAt04 = displayedValue (editor, "mix");
    }

    EditorUnderTest editor;
    TolvaneAudioProcessor& processor = editor.getProcessor();
    std::optional<e2e::AudioThread> audioThread;
    std::vector<e2e::proc::Process> everyProcess;
    juce::String mixAt04; // Mix as the page shows it at its default
};
} // namespace

TEST_F (HelperDeath, ThePageComesBackWithTheProcessorsValuesAfterAKill)
{
    auto& audio = *audioThread;
    const auto fbAtDefault = displayedValue (editor, "fb");

    for (const auto victim : { WebViewProcess::webProcess, WebViewProcess::helper })
    {
        SCOPED_TRACE (e2e::proc::nameOf (victim));

        // What the page shows of Feedback at 0.8 and of Mix at 0.9, before the kill; then Mix
        // goes back to 0.4.
        setFromHost (editor, "fb", 0.8f);
        setFromHost (editor, "mix", 0.9f);
        ASSERT_TRUE (e2e::waitFor ("the page to show the host's Feedback and Mix", [&] {
            return displayedValue (editor, "mix") != mixAt04 && displayedValue (editor, "fb") != fbAtDefault;
        }));
        const auto fbText = displayedValue (editor, "fb");
        const auto mixText = displayedValue (editor, "mix");
        setFromHost (editor, "mix", 0.4f);
        ASSERT_TRUE (waitForDisplayedValue (editor, "mix", mixAt04));

        // The look, as the page keeps it in the processor.
        processor.uiTint.store (1.0f);
        processor.uiNeg.store (true);

        // The page holds a gesture on Mix (its knob pressed) when its process dies.
        editor.clearHostCalls();
        e2e::x::pressAt (editor.centreOnScreen ("#k-mix"));
        ASSERT_TRUE (e2e::waitFor (
            "the host to see \"begin mix\"", [&] { return editor.getHostCalls().contains ("begin mix"); }, 5000))
            << editor.inputSeenByThePage();
        editor.clearHostCalls();

        const auto blocksAtKill = audio.blocks();
        const auto killedAt = juce::Time::currentTimeMillis();
        ASSERT_TRUE (killWithSigkill (victim));

        // The host moves Mix while the page is down.
        setFromHost (editor, "mix", 0.9f);

        EXPECT_TRUE (e2e::waitFor (
            "the host to see the held gesture end", [&] { return editor.getHostCalls().contains ("end mix"); }, 5000))
            << editor.getHostCalls().joinIntoString (", ");
        e2e::x::release();

        ASSERT_TRUE (waitForThePageBack (editor, killedAt, e2e::proc::nameOf (victim)));
        EXPECT_TRUE (editor.waitForPage()) << "the page fills the window at its size";

        const auto in = editor.recordedNames ("in");
        EXPECT_EQ (in.indexOf ("presetList", false, 1), -1) << in.joinIntoString (", ");
        EXPECT_TRUE (waitForDisplayedValue (editor, "mix", mixText)) << "the value the host set while the page was down";
        EXPECT_TRUE (waitForDisplayedValue (editor, "fb", fbText)) << "a value set before the kill";
        EXPECT_EQ (editor.askText ("document.documentElement.classList.contains ('neg') ? 'neg' : 'normal'"), "neg");
        EXPECT_EQ (editor.askText ("document.documentElement.style.getPropertyValue ('--pg1')"), "rgb(255,244,248)") << "tint 1";

        // The host saw the gesture end and its own change, and nothing of the new page.
        auto calls = editor.getHostCalls();
        calls.sort (false);
        EXPECT_EQ (calls, juce::StringArray ("end mix", "set mix"));
        EXPECT_GT (audio.blocks() - blocksAtKill, 10) << "audio kept running";

        for (const auto& p : editor.webViewProcesses())
            everyProcess.push_back (p);
    }

    editor.close();
    EXPECT_TRUE (e2e::processesEnd (everyProcess));
}

TEST_F (HelperDeath, GivesUpOnAHelperThatKeepsDyingUntilTheWindowIsShownAgain)
{
    auto& audio = *audioThread;

    // Three deaths within seconds: each of the first two brings the page back.
    for (int death = 1; death <= 3; ++death)
    {
        const auto helper = pidOf (WebViewProcess::helper);
        ASSERT_NE (helper, 0);
        const auto killedAt = juce::Time::currentTimeMillis();
        ASSERT_TRUE (killWithSigkill (WebViewProcess::helper));

        if (death < 3)
        {
            ASSERT_TRUE (e2e::waitFor (
                "a new helper", [&] { return pidOf (WebViewProcess::helper) != 0 && pidOf (WebViewProcess::helper) != helper; }, 10000));
            ASSERT_TRUE (waitForThePageBack (editor, killedAt, "the helper's death"));

            for (const auto& p : editor.webViewProcesses())
                everyProcess.push_back (p);
        }
    }

    // The third: no new helper; nothing spins, and the host goes on.
    const auto blocksAtKill = audio.blocks();
    // The program alone: its web view's processes have gone.
    const auto cpuAtKill = e2e::proc::cpuSeconds (getpid(), false);
    setFromHost (editor, "mix", 0.9f);
    e2e::watchFor (3000); // the span over which helpers, CPU use and audio blocks are counted

    const auto cpuShare = (e2e::proc::cpuSeconds (getpid(), false) - cpuAtKill) / 3.0;
    std::cout << "CPU use of the program with the page given up: " << juce::roundToInt (cpuShare * 100.0)
              << "% of a core" << std::endl;
    EXPECT_LT (cpuShare, 0.6);
    EXPECT_TRUE (e2e::proc::webViewHelpersOf (getpid()).empty()) << e2e::proc::describe (e2e::proc::webViewHelpersOf (getpid()));
    EXPECT_GT (audio.blocks() - blocksAtKill, 200) << "audio kept running: about 300 blocks in 3 s";
    EXPECT_TRUE (e2e::onMessageThread ([] { return true; }, "answering with the page given up"));
    e2e::x::save (e2e::x::capture (editor.getWebViewOnScreen()), "helper-death-given-up");

    // Hidden and shown again: the page comes back once more, with the host's change.
    editor.setWindowVisible (false);
    e2e::watchFor (200); // a few of the editor's ticks see the window hidden
    const auto shownAt = juce::Time::currentTimeMillis();
    editor.setWindowVisible (true);
    ASSERT_TRUE (waitForThePageBack (editor, shownAt, "the window was shown again"));
    EXPECT_TRUE (e2e::waitFor ("the page to show the host's Mix", [&] { return displayedValue (editor, "mix") != mixAt04; }))
        << "the value the host set while the page was given up";

    for (const auto& p : editor.webViewProcesses())
        everyProcess.push_back (p);

    // Once more only: a death within the minute of the others is not restarted, and the editor
    // closes with its helper dead.
    ASSERT_TRUE (killWithSigkill (WebViewProcess::helper));
    e2e::watchFor (1000); // the span in which a restart would have begun
    EXPECT_TRUE (e2e::proc::webViewHelpersOf (getpid()).empty()) << e2e::proc::describe (e2e::proc::webViewHelpersOf (getpid()));

    const auto start = juce::Time::getMillisecondCounter();
    editor.close();
    std::cout << "closing with a dead helper took " << juce::Time::getMillisecondCounter() - start << " ms" << std::endl;

    const auto blocksAtClose = audio.blocks();
    EXPECT_TRUE (e2e::waitFor (
        "audio to run on for 30 blocks after closing", [&] { return audio.blocks() - blocksAtClose > 30; }, 5000));
    EXPECT_TRUE (e2e::processesEnd (everyProcess));
}
