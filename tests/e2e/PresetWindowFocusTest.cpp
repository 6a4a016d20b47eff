// The preset window in the real web view, driven by the keyboard as a user drives it: Tab
// goes round the window's own controls (its ✕ included) and never out to the card behind it,
// and so does Shift+Tab backwards (which WebKitGTK reports as a key of its own, X's
// ISO_Left_Tab), the rows' ✕ included; Escape closes it and gives the focus back to "Save /
// Load", and a preset saved into a long list is scrolled into view.

#include "EditorUnderTest.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class PresetWindowFocus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (editor.waitForPage());

        // Every element that takes the focus, in order, marked "(outside)" when it is outside the
        // window.
        ASSERT_EQ (ask ("(() => { window.focusins = []; document.addEventListener ('focusin', e => "
                        "window.focusins.push (e.target.closest ('#pwin') ? (e.target.id || e.target.textContent) : '(outside) ' + e.target.id)); "
                        "return 'ok'; }) ()"),
                   "ok");

        e2e::x::click (editor.centreOnScreen ("#psOpen"));
        ASSERT_TRUE (editor.waitForAnswer (activeId, "pwName", 5000)) << "the window opens with the name field focused";
        ASSERT_EQ (ask ("(() => { window.focusins.length = 0; return 'ok'; }) ()"), "ok");
    }

    juce::String ask (const juce::String& expression) { return editor.askText (expression); }

    // The window's controls in their order, named as the recorder names them.
    juce::StringArray controls()
    {
        return juce::StringArray::fromTokens (ask ("[...document.querySelectorAll ('#pwin button, #pwin input')]"
                                                   ".map (e => e.id || e.textContent).join ('|')"),
                                              "|", "");
    }

    const juce::String activeId = "document.activeElement ? document.activeElement.id : ''";
    const juce::String focusins = "window.focusins.join ('|')";
    EditorUnderTest editor;
};
} // namespace

TEST_F (PresetWindowFocus, TabGoesRoundTheWindowsControlsAndEscapeGivesTheFocusBackToSaveLoad)
{
    const auto all = controls();
    ASSERT_EQ (all[0], "pwClose");
    const auto start = all.indexOf ("pwName");
    ASSERT_GT (start, 0);

    juce::StringArray expected;

    for (int i = 1; i <= all.size(); ++i)
    {
        e2e::x::key ("Tab");
        expected.add (all[(start + i) % all.size()]);
        ASSERT_TRUE (editor.waitForAnswer (focusins, expected.joinIntoString ("|"), 5000))
            << "after " << i << " Tab presses the focus went to " << ask (focusins);
    }

    EXPECT_EQ (ask (activeId), "pwName") << "round again, the name field has the focus and keeps it";

    e2e::x::key ("shift+Tab");
    expected.add (all[start - 1]);
    EXPECT_TRUE (editor.waitForAnswer (focusins, expected.joinIntoString ("|"), 5000)) << ask (focusins);

    e2e::x::key ("Escape");
    expected.add ("(outside) psOpen");
    EXPECT_TRUE (editor.waitForAnswer ("String (document.getElementById ('pwin').hidden)", "true", 5000)) << "Escape closes the window";
    EXPECT_TRUE (editor.waitForAnswer (focusins, expected.joinIntoString ("|"), 5000)) << ask (focusins);
}

TEST_F (PresetWindowFocus, ShiftTabGoesRoundTheWindowsControlsBackwardsAndTabForwardsRowsDeleteButtonsIncluded)
{
    // Two presets of the user's give the list rows with a ✕.
    ask ("(() => { for (const n of ['Alpha', 'Bravo']) { "
         "document.getElementById ('pwName').value = n; document.getElementById ('pwSave').click(); } }) ()");
    ASSERT_TRUE (editor.waitForAnswer ("document.getElementById ('pwNote').textContent", "Saved Bravo", 5000))
        << ask ("document.getElementById ('pwNote').textContent");
    ASSERT_EQ (ask ("String (document.querySelectorAll ('#pwList .del').length)"), "2");

    e2e::x::click (editor.centreOnScreen ("#pwName"));
    ASSERT_TRUE (editor.waitForAnswer (activeId, "pwName", 5000));

    const auto all = controls();
    const auto start = all.indexOf ("pwName");
    ASSERT_GT (start, 0);
    const auto deleteButtons = std::count (all.begin(), all.end(), juce::String::fromUTF8 ("✕"));
    ASSERT_EQ (deleteButtons, 2) << "the rows' ✕ are among the controls: " << all.joinIntoString ("|");

    struct Way
    {
        const char* key;
        int step;
    };

    // A whole round each way, and one press more: it starts again where it started.
    for (const auto way : { Way { "shift+Tab", -1 }, Way { "Tab", 1 } })
    {
        ASSERT_EQ (ask ("(() => { window.focusins.length = 0; return 'ok'; }) ()"), "ok");
        juce::StringArray expected;

        for (int i = 1; i <= all.size() + 1; ++i)
        {
            e2e::x::key (way.key);
            expected.add (all[(start + way.step * i + 2 * all.size()) % all.size()]);
            ASSERT_TRUE (editor.waitForAnswer (focusins, expected.joinIntoString ("|"), 5000))
                << "after " << i << " presses of " << way.key << " the focus went to " << ask (focusins);
        }

        // Back to the name field for the other way.
        e2e::x::key (way.step < 0 ? "Tab" : "shift+Tab");
        ASSERT_TRUE (editor.waitForAnswer (activeId, "pwName", 5000)) << way.key;
    }
}

TEST_F (PresetWindowFocus, APresetSavedIntoALongListIsScrolledIntoView)
{
    // Eight presets of the user's, saved through the page, make the list longer than it shows
    // once the editor has answered the saves.
    ask ("(() => { for (const n of ['Alpha', 'Bravo', 'Charlie', 'Delta', 'Echo', 'Foxtrot', 'Golf', 'Hotel']) { "
         "document.getElementById ('pwName').value = n; document.getElementById ('pwSave').click(); } }) ()");
    ASSERT_TRUE (editor.waitForAnswer ("document.getElementById ('pwNote').textContent", "Saved Hotel", 5000))
        << ask ("document.getElementById ('pwNote').textContent");
    ASSERT_EQ (ask ("(() => { const l = document.getElementById ('pwList'); l.scrollTop = 0; "
                    "return String (l.scrollHeight > l.clientHeight + 100); }) ()"),
               "true");
    ASSERT_TRUE (editor.waitForAnswer ("document.getElementById ('pwList').scrollTop", "0", 5000));

    e2e::x::click (editor.centreOnScreen ("#pwName"));
    e2e::x::key ("ctrl+a");
    e2e::x::type ("Zulu");
    ASSERT_TRUE (editor.waitForAnswer ("document.getElementById ('pwName').value", "Zulu", 5000));
    e2e::x::key ("Return");

    const juce::String rowShows = "(() => { const row = document.querySelector ('#pwList .prow.on'); "
                                  "if (! row || row.querySelector ('.pick').textContent !== 'Zulu') return 'no row'; "
                                  "const r = row.getBoundingClientRect(), l = document.getElementById ('pwList').getBoundingClientRect(); "
                                  "return r.top >= l.top - 0.5 && r.bottom <= l.bottom + 0.5 ? 'shows' : 'hidden'; }) ()";
    EXPECT_TRUE (editor.waitForAnswer (rowShows, "shows", 5000))
        << ask (rowShows) << ", note " << ask ("document.getElementById ('pwNote').textContent");
    e2e::x::save (e2e::x::capture (editor.getWebViewOnScreen()), "editor-preset-saved-in-view");
}
