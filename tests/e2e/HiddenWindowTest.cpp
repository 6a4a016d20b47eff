// A host that hides its plug-in window instead of closing it (the top-level window unmapped,
// the editor kept, every component's visible flag unchanged): the page stops painting and
// running animation frames, takes no "meters" or "state", and, shown again, shows at once
// what changed meanwhile.

#include "EditorUnderTest.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
int framesRun (EditorUnderTest& editor)
{
    return editor.askText ("String (window.e2eFrames)").getIntValue();
}

// "meters" and "state" that reached the page so far.
int pushesReceived (EditorUnderTest& editor)
{
    const auto names = editor.recordedNames ("in");
    return static_cast<int> (std::count_if (names.begin(), names.end(), [] (const auto& n) { return n == "meters" || n == "state"; }));
}
} // namespace

TEST (HiddenWindow, ThePageRestsWhileTheHostHidesTheWindowAndCatchesUpWhenShown)
{
    EditorUnderTest editor;
    ASSERT_TRUE (editor.waitForPage());
    const auto window = editor.windowId();
    ASSERT_TRUE (window.isNotEmpty());

    // A frame loop of the test's own: it runs as long as the browser runs the page's frames.
    editor.ask ("window.e2eFrames = 0, (function frame() { window.e2eFrames++; requestAnimationFrame (frame); }) (), true");
    ASSERT_TRUE (e2e::waitFor (
        "the page to run animation frames", [&] { return framesRun (editor) > 10; }, 5000));

    e2e::x::outputOf ({ "xdotool", "windowunmap", "--sync", window });
    EXPECT_TRUE (editor.waitForAnswer ("document.visibilityState", "hidden", 3000)) << "the page knows it is hidden";

    const auto framesWhenHidden = framesRun (editor);
    const auto pushesWhenHidden = pushesReceived (editor);
    e2e::onMessageThread ([&] { editor.getProcessor().apvts.getParameter ("mix")->setValueNotifyingHost (0.9f); });
    e2e::watchFor (1500);

    EXPECT_EQ (framesRun (editor) - framesWhenHidden, 0) << "animation frames while hidden";
    EXPECT_EQ (pushesReceived (editor) - pushesWhenHidden, 0) << "\"meters\" and \"state\" while hidden";

    const auto shownAt = juce::Time::getMillisecondCounter();
    e2e::x::outputOf ({ "xdotool", "windowmap", "--sync", window });
    EXPECT_TRUE (editor.waitForAnswer ("document.querySelector ('#k-mix').getAttribute ('aria-valuenow')", "0.900", 2000))
        << "the Mix set while hidden is on the page";
    std::cout << "shown again: the page showed the new Mix after " << juce::Time::getMillisecondCounter() - shownAt
              << " ms (including the asking)" << std::endl;

    EXPECT_EQ (editor.askText ("document.visibilityState"), "visible");
    const auto framesWhenShown = framesRun (editor);
    EXPECT_TRUE (e2e::waitFor (
        "animation frames to run again", [&] { return framesRun (editor) > framesWhenShown + 10; }, 3000));
    EXPECT_GT (pushesReceived (editor), pushesWhenHidden) << "\"meters\" flow again";
    e2e::x::save (e2e::x::capture (editor.getWebViewOnScreen()), "editor-shown-again");
}
