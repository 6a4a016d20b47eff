// The page and the processor talking through the real web view: the start-up exchange, a
// host change reaching the page's display, and real mouse input on the page reaching the
// processor with the host's change gestures.

#include "EditorUnderTest.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray namesOf (const juce::Array<juce::var>& events, const juce::String& direction)
{
    juce::StringArray names;

    for (const auto& e : events)
        if (e["d"] == direction)
            names.add (e["n"].toString());

    return names;
}

juce::String displayedValue (EditorUnderTest& editor, const juce::String& key)
{
    return editor.askText ("document.getElementById ('k-" + key + "').getAttribute ('aria-valuetext')");
}

juce::AudioProcessorParameter& parameter (EditorUnderTest& editor, const juce::String& id)
{
    return *editor.getProcessor().apvts.getParameter (id);
}
} // namespace

TEST (PageExchange, StartsInOrderAndFitsTheWindow)
{
    EditorUnderTest editor;
    ASSERT_TRUE (editor.waitForPage());
    // About 30 "meters" a second: a second's worth to count.
    ASSERT_TRUE (e2e::waitFor (
        "20 events from the editor", [&] { return editor.recordedNames ("in").size() >= 20; }, 10000));

    EXPECT_EQ (editor.getRequests(), juce::StringArray ("/")) << "the web view asks for the page once, as \"/\"";

    const auto events = editor.recordedEvents();
    const auto out = namesOf (events, "out");
    ASSERT_FALSE (events.isEmpty());
    EXPECT_EQ (events[0]["d"].toString() + " " + events[0]["n"].toString(), "out ready") << "the page speaks first, with \"ready\"";
    EXPECT_EQ (out.indexOf ("ready"), 0);
    EXPECT_EQ (out.indexOf ("ready", false, 1), -1) << "one \"ready\" per page load";

    // What the editor sends: "presetList" at once, then every tick "meters", the first tick
    // also "state", and nothing else while nothing changes.
    const auto in = namesOf (events, "in");
    ASSERT_GE (in.size(), 5) << in.joinIntoString (", ");
    EXPECT_EQ (in[0], "presetList");
    EXPECT_EQ (in[1], "meters");
    EXPECT_EQ (in[2], "state");
    EXPECT_EQ (in.indexOf ("state", false, 3), -1) << "later ticks send \"meters\" alone: " << in.joinIntoString (", ");
    EXPECT_EQ (in.indexOf ("presetList", false, 1), -1);
    EXPECT_GE (in.size(), 20) << "about 30 \"meters\" a second";

    const auto screenshot = e2e::x::capture (editor.getWebViewOnScreen());
    e2e::x::save (screenshot, "editor-window");
    const auto background = juce::Colour (TolvaneAudioProcessorEditor::backgroundColour);
    const auto notBackground = e2e::x::countPixels (screenshot, [&] (juce::Colour c) { return c != background && c != juce::Colours::white; });
    EXPECT_GT (notBackground, screenshot.getWidth() * screenshot.getHeight() / 2) << "the web view shows the page";

    // The page reports its content height, and the window takes the page's shape.
    int reportedHeight = 0;

    for (const auto& e : events)
        if (e["d"] == "out" && e["n"] == "fit")
            reportedHeight = static_cast<int> (e["p"]["h"]);

    ASSERT_GT (reportedHeight, 400) << "the page reported its height with \"fit\"";
    const auto expectedHeight = juce::roundToInt (728.0 / 750.0 * reportedHeight);
    EXPECT_EQ (editor.getEditorWidth(), 728);
    EXPECT_NEAR (editor.getEditorHeight(), expectedHeight, 2) << "\"fit\" with " << reportedHeight << " sizes the window";

    // The page fills the window: its stage is as wide as the web view.
    const auto stage = editor.boxOf ("#stage");
    ASSERT_TRUE (stage.has_value());
    EXPECT_NEAR (stage->getWidth(), 728.0f, 1.0f);
}

// A script run for its effect alone gets no answer, so the next caller gets its own: the web
// view hands each answer to the oldest caller still waiting.
TEST (PageExchange, AnswersGoToTheirOwnCaller)
{
    EditorUnderTest editor;
    ASSERT_TRUE (editor.waitForPage());

    for (int i = 0; i < 3; ++i)
    {
        const auto own = "answer " + juce::String (i);
        const auto answer = editor.answerAfterUnanswered ("'not this one'", juce::JSON::toString (own));
        ASSERT_TRUE (answer.has_value()) << "no answer to the second script";
        EXPECT_EQ (answer->toString(), own);
    }
}

TEST (PageExchange, HostChangeReachesThePageDisplay)
{
    EditorUnderTest editor;
    ASSERT_TRUE (editor.waitForPage());
    EXPECT_EQ (displayedValue (editor, "mix"), "40% wet");

    // As a host's automation does it.
    const auto mix = "document.getElementById ('k-mix').getAttribute ('aria-valuetext')";
    e2e::onMessageThread ([&] { parameter (editor, "mix").setValueNotifyingHost (1.0f); });
    EXPECT_TRUE (editor.waitForAnswer (mix, "WET")) << "Mix at 1 shows as WET on the page";

    e2e::onMessageThread ([&] { parameter (editor, "mix").setValueNotifyingHost (0.25f); });
    EXPECT_TRUE (editor.waitForAnswer (mix, "25% wet"));
}

TEST (PageExchange, DragOnTheFeedbackKnobSetsTheProcessorWithOneGesture)
{
    EditorUnderTest editor;
    ASSERT_TRUE (editor.waitForPage());
    editor.clearHostCalls();
    const auto eventsBefore = editor.recordedEvents().size();

    const auto knob = editor.centreOnScreen ("#k-fb");
    e2e::x::drag (knob, knob - juce::Point<int> (0, 40));
    // The gesture ends two frames after the release, behind the drag's last "params".
    ASSERT_TRUE (e2e::waitFor ("the host to see the Feedback gesture end", [&] { return editor.getHostCalls().contains ("end fb"); }))
        << "calls: " << editor.getHostCalls().joinIntoString (", ") << "; the page saw: " << editor.inputSeenByThePage();

    // Ten ticks more of the editor's: a "state" echoing the change would have come with them.
    const auto receivedAtTheEnd = editor.recordedNames ("in").size();
    ASSERT_TRUE (e2e::waitFor (
        "ten more ticks from the editor", [&] { return editor.recordedNames ("in").size() >= receivedAtTheEnd + 10; }, 10000));

    const auto fb = editor.rawValue ("fb");
    EXPECT_GT (fb, 0.2f) << "dragging up raised Feedback from 0.13";

    juce::StringArray fbCalls;

    for (const auto& call : editor.getHostCalls())
        if (call.endsWith (" fb"))
            fbCalls.add (call);

    ASSERT_GE (fbCalls.size(), 3) << fbCalls.joinIntoString (", ");
    EXPECT_EQ (fbCalls[0], "begin fb");
    EXPECT_EQ (fbCalls[fbCalls.size() - 1], "end fb");
    EXPECT_EQ (fbCalls.indexOf ("begin fb", false, 1), -1) << fbCalls.joinIntoString (", ");
    EXPECT_EQ (fbCalls.indexOf ("end fb"), fbCalls.size() - 1) << fbCalls.joinIntoString (", ");

    // The page's own change comes back in no "state", and the page shows what the processor holds.
    auto after = editor.recordedEvents();
    after.removeRange (0, eventsBefore);
    const auto out = namesOf (after, "out");
    EXPECT_TRUE (out.contains ("touch") && out.contains ("params")) << out.joinIntoString (", ");
    EXPECT_FALSE (namesOf (after, "in").contains ("state")) << "the page's change is not echoed";
    EXPECT_EQ (displayedValue (editor, "fb"), juce::String (juce::roundToInt (100.0f * fb)) + "%");
}

TEST (PageExchange, ClickOnAModeButtonSetsTheSwitchWithOneGesture)
{
    EditorUnderTest editor;
    ASSERT_TRUE (editor.waitForPage());
    editor.clearHostCalls();
    ASSERT_GT (editor.rawValue ("pingpong"), 0.5f);

    e2e::x::click (editor.centreOnScreen ("#mNormal"));
    ASSERT_TRUE (e2e::waitFor ("the host to see the mode's gesture end", [&] { return editor.getHostCalls().contains ("end pingpong"); }))
        << "calls: " << editor.getHostCalls().joinIntoString (", ") << "; the page saw: " << editor.inputSeenByThePage();

    EXPECT_LT (editor.rawValue ("pingpong"), 0.5f) << "Normal turns ping-pong off";
    juce::StringArray calls;

    for (const auto& call : editor.getHostCalls())
        if (! call.startsWith ("set"))
            calls.add (call);

    EXPECT_EQ (calls, juce::StringArray ("begin pingpong", "end pingpong"));
    EXPECT_EQ (editor.askText ("document.getElementById ('mNormal').getAttribute ('aria-pressed')"), "true");
}
// Text beyond ASCII, both ways: the page's own (its status word's square, the readouts'
// dashes) and a preset name that goes to the editor and comes back in "presetList".
TEST (PageExchange, TextBeyondAsciiArrivesIntact)
{
    EditorUnderTest editor;
    ASSERT_TRUE (editor.waitForPage());

    EXPECT_EQ (editor.askText ("document.characterSet"), "UTF-8");
    EXPECT_EQ (editor.askText ("document.getElementById ('osdL').textContent"),
               juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xa0 STOP")));

    const juce::String name (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x80\x94 \xe6\x98\xa5")); // "Café — 春"
    editor.ask ("window.__JUCE__.backend.emitEvent ('presetSave', { name: " + juce::JSON::toString (name)
                + ", data: { mix: 0.5 } }) || 1");

    const auto file = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                          .getChildFile ("Tolvane Delay/Presets")
                          .getChildFile (name + ".tolvane");
    EXPECT_TRUE (e2e::waitFor (
        "the preset file " + file.getFullPathName() + " to be written", [&] { return file.existsAsFile(); }, 5000));

    juce::String listed;
    EXPECT_TRUE (e2e::waitFor (
        "a \"presetList\" with the preset", [&] {
            for (const auto& e : editor.recordedEvents())
                if (e["n"] == "presetList")
                    if (auto* items = e["p"]["items"].getArray(); items != nullptr && ! items->isEmpty())
                        listed = (*items)[0]["name"].toString();

            return listed.isNotEmpty();
        },
        5000));
    EXPECT_EQ (listed, name) << "the name comes back in \"presetList\"";
}

// Host automation brings a "state" on every editor tick. The page then writes only what the
// change moved: the other knobs, the toggles, the ducking slider, the readouts and the tint's
// colours are left alone, so the web view has nothing of theirs to restyle and repaint. A
// mutation observer names what the page touched while it applied the "state".
TEST (PageExchange, HostChangeTouchesOnlyWhatShowsIt)
{
    struct Case
    {
        const char* id;
        float value;
        const char* shown; // a script that gives the page's display of the new value
        const char* expected; // what the page shows then
        const char* touched; // the one part of the page that may change
    };

    const Case cases[] = {
        { "mix", 1.0f, "document.getElementById ('k-mix').getAttribute ('aria-valuetext')", "WET", "knob mix" },
        { "pan", 0.25f, "document.getElementById ('k-pan').getAttribute ('aria-valuetext')", "L 50", "knob pan" },
        { "dryKill", 1.0f, "document.getElementById ('dryKill').getAttribute ('aria-pressed')", "true", "#dryKill" },
    };

    EditorUnderTest editor;
    ASSERT_TRUE (editor.waitForPage());

    // Each mutation is counted under the knob it is in ("knob mix"), the root ("html"), the card
    // ("card") or the nearest element with an id ("#dryKill"). The status line and the echo
    // limit change with the meters and the clock, whatever the "state" did.
    ASSERT_TRUE (editor.ask (R"((() => {
        window.e2eTouched = {};
        new MutationObserver (records => {
            for (const r of records) {
                const el = r.target.nodeType === 1 ? r.target : r.target.parentElement;
                const knob = el.closest ('.kwrap');
                const owner = el.closest ('[id]');
                const name = knob ? 'knob ' + knob.querySelector ('.knob').id.slice (2)
                           : el === document.documentElement ? 'html'
                           : el.matches ('.unit') ? 'card'
                           : owner ? '#' + owner.id : el.tagName;
                if (! ['#osdL', '#osdR', '#grBar', '#grVal'].includes (name))
                    window.e2eTouched[name] = (window.e2eTouched[name] || 0) + 1;
            }
        }).observe (document.documentElement, { subtree: true, attributes: true, childList: true, characterData: true });
        return true;
    }) ())")
                     .has_value());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ASSERT_TRUE (editor.ask ("(window.e2eTouched = {}, true)").has_value());

        // As a host's automation does it.
        e2e::onMessageThread ([&] { parameter (editor, c.id).setValueNotifyingHost (c.value); });
        ASSERT_TRUE (editor.waitForAnswer (c.shown, c.expected));

        const auto touched = editor.ask ("Object.keys (window.e2eTouched).sort ().join (', ')");
        ASSERT_TRUE (touched.has_value());
        EXPECT_EQ (touched->toString(), juce::String (c.touched))
            << "touched (times): " << editor.askText ("JSON.stringify (window.e2eTouched)");
    }
}
