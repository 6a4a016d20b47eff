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
    EXPECT_TRUE (e2e::waitFor (
        "the web view's processes to end", [&] { return e2e::proc::stillRunning (processes).empty(); }, 5000))
        << e2e::proc::describe (e2e::proc::stillRunning (processes));
}

TEST_F (PluginWindow, HelperDeathLeavesTheHostRunning)
{
    const auto helpers = e2e::proc::webViewHelpersOf (getpid());
    ASSERT_EQ (helpers.size(), 1u) << e2e::proc::describe (helpers);
    const auto processes = editor.webViewProcesses();

    e2e::AudioThread audio (editor.getPlugin(), false);
    ASSERT_TRUE (e2e::waitFor ("the audio thread to process 10 blocks", [&] { return audio.blocks() >= 10; }));
    ASSERT_EQ (kill (helpers[0].pid, SIGKILL), 0);

    const auto blocksAtKill = audio.blocks();
    editor.setParameter ("mix", 0.9f);
    e2e::watchFor (3000); // the span over which audio blocks are counted
    EXPECT_GT (audio.blocks() - blocksAtKill, 200) << "audio kept running";

    const auto start = juce::Time::getMillisecondCounter();
    editor.close();
    std::cout << "closing with a dead helper took " << juce::Time::getMillisecondCounter() - start << " ms" << std::endl;

    const auto blocksAtClose = audio.blocks();
    EXPECT_TRUE (e2e::waitFor (
        "audio to run on for 30 blocks after closing", [&] { return audio.blocks() - blocksAtClose > 30; }, 5000));
    EXPECT_TRUE (e2e::waitFor (
        "the web view's processes to end", [&] { return e2e::proc::stillRunning (processes).empty(); }, 5000))
        << e2e::proc::describe (e2e::proc::stillRunning (processes));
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
