// A right-click on the page in the plug-in's web view: no menu of the web view's (Back,
// Forward, Reload: each would lose the page), the page stays, and a right-button press and
// release on a knob leaves its value alone.

#include "EditorUnderTest.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

namespace
{
// Shown windows that pop up over the others, as menus do: children of the root that the
// window manager is not asked about.
juce::StringArray popUpWindows()
{
    juce::StringArray popUps;
    const auto children = e2e::x::outputOf ({ "xwininfo", "-root", "-children" });

    for (const auto& line : juce::StringArray::fromLines (children.value_or ("")))
    {
        const auto id = line.trim().upToFirstOccurrenceOf (" ", false, false);

        if (! id.startsWith ("0x"))
            continue;

        const auto info = e2e::x::outputOf ({ "xwininfo", "-id", id }, true).value_or ("");

        if (info.contains ("Map State: IsViewable") && info.contains ("Override Redirect State: yes"))
            popUps.add (id);
    }

    return popUps;
}

void rightClick (juce::Point<int> p)
{
    e2e::x::outputOf ({ "xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "click", "3" });
}
} // namespace

TEST (RightClick, OpensNoMenuAndLeavesThePageAndTheTimeKnobAlone)
{
    EditorUnderTest editor;
    ASSERT_TRUE (editor.waitForPage());

    // A point of the page with no control on it.
    const juce::Point<float> emptyPoint (6.0f, 6.0f);
    ASSERT_EQ (editor.askText ("String (! document.elementFromPoint (6, 6).closest ('button, input, select, summary, [tabindex], svg'))"), "true");

    const auto popUpsBefore = popUpWindows();
    const auto pageAddress = editor.askText ("location.href");
    const auto timeBefore = editor.rawValue ("time");

    const struct
    {
        const char* what;
        juce::Point<int> where;
    } places[] { { "an empty part of the page", editor.onScreen (emptyPoint) },
                 { "the Time knob", editor.centreOnScreen ("#k-time") } };

    for (const auto& place : places)
    {
        SCOPED_TRACE (place.what);
        rightClick (place.where);
        e2e::watchFor (700); // the time a menu takes to show, on a loaded machine too

        const auto popUps = popUpWindows();
        EXPECT_EQ (popUps, popUpsBefore) << "a menu opened";
        e2e::x::save (e2e::x::capture (editor.getWebViewOnScreen()), "editor-after-right-click");

        if (popUps != popUpsBefore)
            e2e::x::key ("Escape");

        EXPECT_EQ (editor.askText ("location.href"), pageAddress) << "the page stays";
        EXPECT_EQ (editor.rawValue ("time"), timeBefore);
    }
}
