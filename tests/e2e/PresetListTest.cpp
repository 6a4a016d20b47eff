// The preset window's list in the real web view, longer than it shows: its scrollbar has room
// of its own beside the rows, so a real click at the centre of any row's ✕ arms it ("Delete?")
// and does not land on the scrollbar. (GTK's overlay scrollbar, drawn over the rows, took such
// clicks.)

#include "EditorUnderTest.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <utility>

TEST (PresetList, AClickAtTheCentreOfEveryRowsDeleteButtonArmsIt)
{
    EditorUnderTest editor;
    ASSERT_TRUE (editor.waitForPage());

    e2e::x::click (editor.centreOnScreen ("#psOpen"));
    ASSERT_TRUE (editor.waitForAnswer ("document.activeElement ? document.activeElement.id : ''", "pwName", 5000)) << "the window opens";

    // Twelve presets of the user's, saved through the page; the editor's answer redraws the list.
    juce::StringArray names;

    for (int i = 1; i <= 12; ++i)
        names.add ("Preset " + juce::String (i).paddedLeft ('0', 2));

    editor.ask ("(names => { for (const n of names) { document.getElementById ('pwName').value = n; "
                "document.getElementById ('pwSave').click(); } }) ("
                + juce::JSON::toString (juce::var (names), true) + ")");
    ASSERT_TRUE (editor.waitForAnswer ("document.getElementById ('pwNote').textContent", "Saved Preset 12", 5000));
    ASSERT_TRUE (editor.waitForAnswer ("String (document.querySelectorAll ('#pwList .del').length)", "12", 5000));
    ASSERT_EQ (editor.askText ("(l => String (l.scrollHeight > l.clientHeight + 100)) (document.getElementById ('pwList'))"), "true")
        << "the list is longer than it shows";

    for (const auto& name : names)
    {
        const auto button = "#pwList .del[aria-label=" + juce::JSON::toString ("Delete " + name) + "]";
        const auto find = "document.querySelector (" + juce::JSON::toString (button) + ")";

        // The row in the middle of the list's view, held still there.
        editor.ask (find + ".scrollIntoView ({ block: 'center' })");
        const auto scrolled = "String (document.getElementById ('pwList').scrollTop)";
        juce::String lastTop;
        ASSERT_TRUE (e2e::waitFor ("the list to hold still", [&] {
            const auto top = editor.askText (scrolled);
            return std::exchange (lastTop, top) == top;
        }));

        e2e::x::click (editor.centreOnScreen (button));

        // The page disarms the button 2.5 s after the first click; a second click would delete
        // the preset. So the click is not retried.
        EXPECT_TRUE (editor.waitForAnswer (find + ".textContent", "Delete?", 2000))
            << "a click at the centre of " << name << "'s ✕ arms it; the ✕ and the list's view, in page pixels: "
            << editor.askText ("(b => JSON.stringify ([b.getBoundingClientRect(), (l => ({ left: l.getBoundingClientRect().left, "
                               "clientWidth: l.clientWidth, offsetWidth: l.offsetWidth })) (document.getElementById ('pwList'))])) ("
                               + find + ")")
            << "; what the page saw: " << editor.inputSeenByThePage();
    }

    e2e::x::save (e2e::x::capture (editor.getWebViewOnScreen()), "editor-preset-list-delete-armed");
}
