// The VST3 plug-in in the test host with its editor open: the page shows in the host's
// window, follows the host's parameter changes, and real mouse input on it reaches the host
// as parameter changes inside change gestures. The page is seen only on screen here: a
// control's pixels before and after a change tell what the page shows.

#include "PluginWindowFixture.h"
#include "support/AudioThread.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace
{
using e2e::proc::WebViewProcess;

// The one live process of that kind of the plug-in's web view; 0 while there is none.
int pidOf (WebViewProcess which)
{
    return e2e::proc::pidOf (which, getpid());
}

class PluginWindow : public PluginWindowFixture
{
protected:
    // The knob's value arc: the page's violet (#7F00FF), with its glow.
    static int arcPixels (const juce::Image& knob)
    {
        return e2e::x::countPixels (knob, [] (juce::Colour c) {
            return c.getBlue() > 170 && c.getGreen() < 90 && c.getRed() > 70 && c.getRed() < 210;
        });
    }

    // Captures `area` until it differs from `before` (or matches it, with `same`), and returns
    // the last capture.
    juce::Image waitForChange (juce::Rectangle<int> area, const juce::Image& before, bool same)
    {
        juce::Image now;
        EXPECT_TRUE (e2e::waitFor (
            juce::String (same ? "the screen at " : "a change of the screen at ") + area.toString()
                + (same ? " to look as before" : ""),
            [&] {
                now = e2e::x::capture (area);
                const auto different = e2e::x::countDifferentPixels (now, before, 24);
                return same ? different < area.getWidth() * area.getHeight() / 100 : different > 40;
            },
            5000));
        return now;
    }

    juce::StringArray gesturesOf (const juce::String& id)
    {
        juce::StringArray result;

        for (const auto& g : editor.getGestures())
            if (g.endsWith (" " + id))
                result.add (g);

        return result;
    }
};
} // namespace

TEST_F (PluginWindow, ShowsThePageAtItsSize)
{
    const auto view = editor.getViewOnScreen();
    e2e::x::save (e2e::x::capture (view), "plugin-window");

    EXPECT_EQ (view.getWidth(), 728) << "a fresh editor opens at scale 0.97";
    EXPECT_EQ (view.getHeight(), layout.getView().getHeight()) << "the window has the page's shape, as in the standalone program";

    const auto processes = editor.webViewProcesses();
    EXPECT_FALSE (processes.empty()) << "the plug-in's web view runs in a helper process of the host";
    std::cout << "web view processes: " << e2e::proc::describe (processes) << std::endl;
}

TEST_F (PluginWindow, HostChangesReachThePageDisplay)
{
    const auto knob = box ("#k-mix").expanded (6);
    const auto value = box ("#k-mix ~ .kval").expanded (4);
    const auto knobAt04 = e2e::x::capture (knob);
    const auto valueAt04 = e2e::x::capture (value);

    editor.setParameter ("mix", 1.0f);
    const auto knobAt1 = waitForChange (knob, knobAt04, false);
    const auto valueAt1 = waitForChange (value, valueAt04, false);
    e2e::x::save (e2e::x::capture (editor.getViewOnScreen()), "plugin-window-mix-1");

    EXPECT_GT (e2e::x::countDifferentPixels (valueAt1, valueAt04, 24), 40) << "the value text changed";
    EXPECT_GT (arcPixels (knobAt1), arcPixels (knobAt04) * 3 / 2)
        << "the arc grew from 40 % to full: " << arcPixels (knobAt04) << " -> " << arcPixels (knobAt1) << " pixels";

    editor.setParameter ("mix", 0.4f);
    const auto knobBack = waitForChange (knob, knobAt04, true);
    const auto valueBack = waitForChange (value, valueAt04, true);
    EXPECT_LT (e2e::x::countDifferentPixels (knobBack, knobAt04, 24), knob.getWidth() * knob.getHeight() / 100)
        << "back at 0.4 the knob looks as it did: " << e2e::x::save (knobAt04, "plugin-window-knob-at-0.4").getFullPathName()
        << ", " << e2e::x::save (knobBack, "plugin-window-knob-back-at-0.4").getFullPathName();
    EXPECT_LT (e2e::x::countDifferentPixels (valueBack, valueAt04, 24), value.getWidth() * value.getHeight() / 100)
        << e2e::x::save (valueAt04, "plugin-window-value-at-0.4").getFullPathName()
        << ", " << e2e::x::save (valueBack, "plugin-window-value-back-at-0.4").getFullPathName();
}

TEST_F (PluginWindow, DragOnTheFeedbackKnobReachesTheHostInOneGesture)
{
    const auto before = editor.getParameter ("fb");
    editor.clearGestures();

    const auto knob = box ("#k-fb").getCentre();
    e2e::x::drag (knob, knob - juce::Point<int> (0, 40));
    ASSERT_TRUE (e2e::waitFor ("the host to see the Feedback gesture end", [&] { return gesturesOf ("fb").contains ("end fb"); }))
        << editor.getGestures().joinIntoString (", ") << "; the view: " << e2e::x::save (e2e::x::capture (editor.getViewOnScreen()), "plugin-window-drag-failed").getFullPathName();

    EXPECT_GT (editor.getParameter ("fb"), before + 0.05f) << "dragging up raised Feedback";
    EXPECT_EQ (gesturesOf ("fb"), juce::StringArray ("begin fb", "end fb"));
}

TEST_F (PluginWindow, ClickOnNormalTurnsPingPongOffInOneGesture)
{
    ASSERT_GT (editor.getParameter ("pingpong"), 0.5f);
    editor.clearGestures();

    e2e::x::click (box ("#mNormal").getCentre());
    ASSERT_TRUE (e2e::waitFor ("the host to see the mode's gesture end", [&] { return editor.getGestures().contains ("end pingpong"); }))
        << editor.getGestures().joinIntoString (", ");

    EXPECT_TRUE (e2e::waitFor (
        "the host to see ping-pong off", [&] { return editor.getParameter ("pingpong") < 0.5f; }, 5000))
        << "the view: " << e2e::x::save (e2e::x::capture (editor.getViewOnScreen()), "plugin-window-click-failed").getFullPathName();
    EXPECT_EQ (editor.getGestures(), juce::StringArray ("begin pingpong", "end pingpong"));
}

TEST_F (PluginWindow, ClosingEndsTheHeldGestureWritesTheScaleAndLeavesNoProcess)
{
    const auto processes = editor.webViewProcesses();
    ASSERT_FALSE (processes.empty());
    const auto settings = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tolvane Delay/settings.xml");
    settings.deleteFile();

    editor.clearGestures();
    e2e::x::pressAt (box ("#k-mix").getCentre());
    EXPECT_TRUE (e2e::waitFor (
        "the host to see \"begin mix\"", [&] { return editor.getGestures().contains ("begin mix"); }, 5000));

    // The host makes the window 900 wide and closes it at once.
    editor.closeRightAfter ([] (juce::AudioProcessorEditor& e) { e.setSize (900, 973); });
    e2e::x::release();

    EXPECT_EQ (editor.getGestures(), juce::StringArray ("begin mix", "end mix"));
    EXPECT_TRUE (settings.loadFileAsString().contains ("windowScale2=\"1.200000047683716\"")) << settings.loadFileAsString();
    EXPECT_TRUE (e2e::processesEnd (processes));
}

// The web view's helper, or WebKit's web process below it, is killed (as the kernel's
// out-of-memory killer does) while the page holds a gesture: the host sees the gesture end and
// keeps processing audio, and the page comes back showing what the host changed meanwhile.
TEST_F (PluginWindow, ThePageComesBackAfterAKillWithTheHostsValues)
{
    e2e::AudioThread audio (editor.getPlugin(), false);
    ASSERT_TRUE (e2e::waitFor ("the audio thread to process 10 blocks", [&] { return audio.blocks() >= 10; }));

    // The Mix knob as the page draws it at 0.4 (its default) and at 1.
    const auto knob = box ("#k-mix").expanded (6);
    const auto knobAt04 = e2e::x::capture (knob);
    editor.setParameter ("mix", 1.0f);
    const auto knobAt1 = waitForChange (knob, knobAt04, false);
    editor.setParameter ("mix", 0.4f);
    waitForChange (knob, knobAt04, true);

    const auto looksLike = [&] (const juce::Image& look) {
        return e2e::x::countDifferentPixels (e2e::x::capture (knob), look, 24) < knob.getWidth() * knob.getHeight() / 100;
    };

    auto everyProcess = editor.webViewProcesses();

    for (const auto victim : { WebViewProcess::webProcess, WebViewProcess::helper })
    {
        SCOPED_TRACE (e2e::proc::nameOf (victim));
        const auto victimPid = pidOf (victim);
        ASSERT_NE (victimPid, 0) << e2e::proc::describe (editor.webViewProcesses());

        editor.clearGestures();
        e2e::x::pressAt (box ("#k-fb").getCentre());
        ASSERT_TRUE (e2e::waitFor (
            "the host to see \"begin fb\"", [&] { return editor.getGestures().contains ("begin fb"); }, 5000));

        const auto blocksAtKill = audio.blocks();
        const auto killedAt = juce::Time::getMillisecondCounter();
        ASSERT_EQ (kill (victimPid, SIGKILL), 0);
        editor.setParameter ("mix", 1.0f);

        EXPECT_TRUE (e2e::waitFor (
            "the host to see the held gesture end", [&] { return editor.getGestures().contains ("end fb"); }, 5000))
            << editor.getGestures().joinIntoString (", ");
        e2e::x::release();

        ASSERT_TRUE (e2e::waitFor (
            "the page to come back with Mix at 1", [&] { return pidOf (victim) != 0 && pidOf (victim) != victimPid && looksLike (knobAt1); }, 30000))
            << "the view: " << e2e::x::save (e2e::x::capture (editor.getViewOnScreen()), "plugin-window-not-back").getFullPathName();
        std::cout << "the page was back " << juce::Time::getMillisecondCounter() - killedAt << " ms after the kill of " << e2e::proc::nameOf (victim) << std::endl;
        EXPECT_TRUE (e2e::waitFor ("the page to show as the ready editor shows it", layout.showsTheReadyPage ([this] { return editor.getViewOnScreen(); }), 10000));
        EXPECT_EQ (editor.getGestures(), juce::StringArray ("begin fb", "end fb")) << "the new page touched no parameter";

        // It is live: it follows the host again.
        editor.setParameter ("mix", 0.4f);
        EXPECT_TRUE (e2e::waitFor (
            "the page to show Mix back at 0.4", [&] { return looksLike (knobAt04); }, 10000));
        EXPECT_GT (audio.blocks() - blocksAtKill, 10) << "audio kept running";

        for (const auto& p : editor.webViewProcesses())
            everyProcess.push_back (p);
    }

    editor.close();
    EXPECT_TRUE (e2e::processesEnd (everyProcess));
}

// WebKit's web process dies three times within seconds: the third time the page is left alone,
// and the host goes on, until the host shows the window again.
TEST_F (PluginWindow, AWebProcessThatKeepsDyingIsLeftAloneUntilTheWindowIsShownAgain)
{
    e2e::AudioThread audio (editor.getPlugin(), false);
    ASSERT_TRUE (e2e::waitFor ("the audio thread to process 10 blocks", [&] { return audio.blocks() >= 10; }));

    for (int death = 1; death <= 3; ++death)
    {
        const auto webProcess = pidOf (WebViewProcess::webProcess);
        ASSERT_NE (webProcess, 0) << "death " << death << ": " << e2e::proc::describe (editor.webViewProcesses());
        ASSERT_EQ (kill (webProcess, SIGKILL), 0);

        if (death < 3)
        {
            ASSERT_TRUE (e2e::waitFor (
                "a new web process", [&] { return pidOf (WebViewProcess::webProcess) != 0 && pidOf (WebViewProcess::webProcess) != webProcess; }, 10000));
        }
    }

    const auto blocksAtKill = audio.blocks();
    const auto cpuAtKill = e2e::proc::cpuSecondsByProcess (getpid());
    editor.setParameter ("mix", 1.0f);
    e2e::watchFor (3000); // the span over which web processes, CPU use and audio blocks are counted

    const auto cpuShare = e2e::proc::cpuSecondsBetween (cpuAtKill, e2e::proc::cpuSecondsByProcess (getpid())) / 3.0;
    std::cout << "CPU use of the host and its processes with the page given up: " << juce::roundToInt (cpuShare * 100.0) << "% of a core" << std::endl;
    EXPECT_LT (cpuShare, 0.6);
    EXPECT_EQ (pidOf (WebViewProcess::webProcess), 0) << "no new web process: " << e2e::proc::describe (editor.webViewProcesses());
    EXPECT_GT (audio.blocks() - blocksAtKill, 200) << "audio kept running: about 300 blocks in 3 s";
    e2e::x::save (e2e::x::capture (editor.getViewOnScreen()), "plugin-window-given-up");

    // The host hides the window and shows it again: the page comes back once more.
    const auto knob = box ("#k-mix").expanded (6);
    const auto before = e2e::x::capture (knob);
    editor.setWindowVisible (false);
    e2e::watchFor (200); // a few of the editor's ticks see the window hidden
    editor.setWindowVisible (true);
    EXPECT_TRUE (e2e::waitFor (
        "a new web process", [&] { return pidOf (WebViewProcess::webProcess) != 0; }, 10000))
        << e2e::proc::describe (e2e::proc::descendantsOf (getpid()));
    EXPECT_TRUE (e2e::waitFor ("the page to show as the ready editor shows it", layout.showsTheReadyPage ([this] { return editor.getViewOnScreen(); }), 30000));
    EXPECT_GT (e2e::x::countDifferentPixels (e2e::x::capture (knob), before, 24), 40) << "Mix at 1, as the host set it";
}

// JavaScriptCore, loaded with the web view, runs a thread of its own that wakes now and then:
// the host must outlive the plug-in's shutdown, when its last instance goes.
TEST (PluginShutdown, TheHostRunsOnAfterThePlugInWithItsEditorIsDeleted)
{
    {
        HostedEditor editor;
        ASSERT_TRUE (editor.waitForPage());
    }

    e2e::watchFor (8000); // JavaScriptCore's thread wakes within this span

    HostedEditor again;
    EXPECT_TRUE (again.waitForPage()) << "a new instance shows its page";
}
