// User presets as files, driven on the page with real input: saved under a typed name,
// deleted with the row's two clicks into the trash, imported through the file dialog that
// the page's "Load preset file…" opens. Here the page can be asked what it did with the
// editor's answers; the same walk through the plug-in in a host and the standalone program
// is in PresetsFromOutsideTest.

#include "EditorUnderTest.h"
#include "PresetDialog.h"
#include "PresetFiles.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

namespace
{
class PresetFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests of this program share one temporary home.
        presetFiles::folder().deleteRecursively();
        presetFiles::trash().deleteRecursively();
        ASSERT_TRUE (editor.waitForPage());
    }

    // Clicks "Save / Load"; the window opens with its name field focused.
    testing::AssertionResult openPresetWindow()
    {
        return e2e::perform (editor.inputStep ("click on #psOpen", [&] { e2e::x::click (editor.centreOnScreen ("#psOpen")); })
                                 .until ("the preset window to open with its name field focused",
                                         [&] { return ask ("document.activeElement ? document.activeElement.id : ''") == "pwName"; })
                                 .undoing ([&] { ask ("document.getElementById ('pwin').hidden || document.getElementById ('pwClose').click() || 1"); }));
    }

    juce::String ask (const juce::String& expression) { return editor.askText (expression); }

    testing::AssertionResult waitForPage (const juce::String& expression, const juce::String& expected, int timeoutMs = 20000)
    {
        return editor.waitForAnswer (expression, expected, timeoutMs);
    }

    // Names of the events the editor sent the page from the `from`th recorded event on.
    juce::StringArray receivedSince (int from)
    {
        auto names = editor.recordedNames ("in", from);
        names.removeString ("meters");
        names.removeString ("state");
        return names;
    }

    juce::var lastReceived (const juce::String& name)
    {
        const auto events = editor.recordedEvents();

        for (int i = events.size(); --i >= 0;)
            if (events[i]["d"] == "in" && events[i]["n"] == name)
                return events[i]["p"];

        return {};
    }

    EditorUnderTest editor;
};
} // namespace

TEST_F (PresetFiles, SavedOnThePageDeletedToTheTrashAndImportedThroughTheDialog)
{
    // The host turns Mix to 75 %; the page shows it.
    e2e::onMessageThread ([&] { editor.getProcessor().apvts.getParameter ("mix")->setValueNotifyingHost (0.75f); });
    ASSERT_TRUE (waitForPage ("document.getElementById ('k-mix').getAttribute ('aria-valuetext')", "75% wet"));

    // Save / Load, a name, Enter.
    ASSERT_TRUE (openPresetWindow());
    auto from = editor.recordedEvents().size();
    e2e::x::type ("Night Drive");
    e2e::x::key ("Return");

    const auto saved = presetFiles::file ("Night Drive");
    ASSERT_TRUE (e2e::waitFor ("the preset file " + saved.getFullPathName() + " to be written", [&] { return saved.existsAsFile(); }));
    EXPECT_EQ (presetFiles::bytesOf (saved), presetFiles::text (presetFiles::defaultSound ({ { "mix", "0.75" } })));
    EXPECT_EQ (receivedSince (from), juce::StringArray ("presetList"));
    EXPECT_EQ (ask ("document.getElementById ('pwNote').textContent"), "Saved Night Drive");
    EXPECT_EQ (ask ("document.getElementById ('preset').value"), "u:Night Drive");

    // The row's ✕ arms on the first click and deletes on the second.
    const auto deleteButton = editor.centreOnScreen ("#pwList .del");
    e2e::x::click (deleteButton);
    EXPECT_TRUE (waitForPage ("document.querySelector ('#pwList .del').textContent", "Delete?"));
    ASSERT_TRUE (saved.existsAsFile()) << "one click only arms the button";
    from = editor.recordedEvents().size();
    e2e::x::click (deleteButton);

    const auto trashed = presetFiles::trash().getChildFile ("files/Night Drive.tolvane");
    ASSERT_TRUE (e2e::waitFor ("the preset file to go to the trash", [&] { return ! saved.exists() && trashed.existsAsFile(); }));
    EXPECT_EQ (presetFiles::bytesOf (trashed), presetFiles::text (presetFiles::defaultSound ({ { "mix", "0.75" } })));
    const auto record = presetFiles::trash().getChildFile ("info/Night Drive.tolvane.trashinfo").loadFileAsString();
    EXPECT_TRUE (record.startsWith ("[Trash Info]\nPath=/") && record.contains ("/Tolvane%20Delay/Presets/Night%20Drive.tolvane\n")
                 && record.contains ("\nDeletionDate="))
        << record;
    EXPECT_TRUE (e2e::waitFor ("the page to receive \"presetList\"", [&] { return receivedSince (from).contains ("presetList"); }));
    EXPECT_EQ (lastReceived ("presetList")["items"].size(), 0);
    EXPECT_EQ (ask ("document.getElementById ('pwNote').textContent"), "Deleted Night Drive");

    // "Load preset file…" opens the dialog; the chosen file is imported and the page loads it.
    const auto shared = presetFiles::writeSharedEcho();
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory().getFullPathName();
    from = editor.recordedEvents().size();
    e2e::x::click (editor.centreOnScreen ("#pwLoad"));
    const auto dialog = presetDialog::waitForOne();
    ASSERT_TRUE (dialog.isNotEmpty()) << "one file dialog opens: " << presetDialog::shown().joinIntoString (", ");
    e2e::x::save (e2e::x::capture ({ 0, 0, 1100, 800 }), "preset-import-dialog");
    EXPECT_TRUE (presetDialog::choose (dialog, shared)) << "the dialog takes the path and closes";

    // The dialog opens in the presets folder; the program stays where it was (started by a
    // relative path, it would otherwise no longer find itself, its web view's helper).
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory().getFullPathName(), workingDirectory);

    const auto imported = presetFiles::file ("Shared Echo");
    ASSERT_TRUE (e2e::waitFor ("the imported preset " + imported.getFullPathName() + " to be written", [&] { return imported.existsAsFile(); }));
    EXPECT_EQ (presetFiles::bytesOf (imported),
               presetFiles::text (presetFiles::sharedEcho))
        << "the values inside \"data\", nothing else";

    ASSERT_TRUE (e2e::waitFor ("the page to receive \"presetLoaded\"", [&] { return receivedSince (from).contains ("presetLoaded"); }));
    EXPECT_EQ (receivedSince (from), juce::StringArray ("presetList", "presetLoaded"));
    EXPECT_EQ (lastReceived ("presetLoaded")["name"].toString(), "Shared Echo");
    EXPECT_EQ (ask ("document.getElementById ('preset').value"), "u:Shared Echo");
    EXPECT_EQ (ask ("document.getElementById ('pwNote').textContent"), "Loaded Shared Echo");

    // The page loaded it: the processor holds its values, the rest at their defaults.
    EXPECT_TRUE (e2e::waitFor ("the processor to take the preset's Mix", [&] { return editor.rawValue ("mix") > 0.999f; })) << editor.rawValue ("mix");
    EXPECT_FLOAT_EQ (editor.rawValue ("fb"), 0.5f);
    EXPECT_FLOAT_EQ (editor.rawValue ("time"), 480.0f);
    EXPECT_EQ (editor.rawValue ("sync"), 0.0f);
    EXPECT_EQ (editor.rawValue ("pingpong"), 0.0f);
    EXPECT_FLOAT_EQ (editor.rawValue ("lp"), 6000.0f);
    EXPECT_EQ (presetFiles::bytesOf (shared).substr (0, 24), "{ \"author\": \"a friend\", ") << "the chosen file is left as it was";
    e2e::x::save (e2e::x::capture (editor.getWebViewOnScreen()), "editor-preset-imported");
}

// The X server hands a new client the window IDs of one that has gone, so the dialogs are
// told apart by their processes.
TEST_F (PresetFiles, ASecondLoadReplacesTheOpenDialog)
{
    ASSERT_TRUE (openPresetWindow());
    e2e::x::click (editor.centreOnScreen ("#pwLoad"));
    const auto first = presetDialog::waitForOne();
    ASSERT_TRUE (first.isNotEmpty());
    const auto firstProcess = e2e::x::processOf (first);
    ASSERT_GT (firstProcess, 0);

    // The dialog covers the window; the page's button is pressed from the page's side.
    ask ("document.getElementById ('pwLoad').click() || 1");
    juce::String second;
    ASSERT_TRUE (e2e::waitFor ("the first dialog to go and a second one to come", [&] {
        // A window that goes while it is asked about has no process: that is the first one going.
        if (const auto ids = presetDialog::shown(); ids.size() == 1)
            if (const auto process = e2e::x::processOf (ids[0]); process > 0 && process != firstProcess)
                second = ids[0];

        return second.isNotEmpty();
    })) << "shown: "
        << presetDialog::shown().joinIntoString (", ");
    EXPECT_EQ (presetDialog::waitForOne(), second) << "and only that one";

    EXPECT_TRUE (presetDialog::choose (second, presetFiles::writeSharedEcho()));
    EXPECT_TRUE (e2e::waitFor ("the second dialog's import to be written", [&] { return presetFiles::file ("Shared Echo").existsAsFile(); }));
    EXPECT_TRUE (waitForPage ("document.getElementById ('preset').value", "u:Shared Echo"));
}

TEST_F (PresetFiles, ClosingTheWindowWithTheDialogOpenImportsNothing)
{
    ASSERT_TRUE (openPresetWindow());
    e2e::x::click (editor.centreOnScreen ("#pwLoad"));
    const auto dialog = presetDialog::waitForOne();
    ASSERT_TRUE (dialog.isNotEmpty());

    editor.close();

    EXPECT_TRUE (presetDialog::waitUntilNoneShown (5000)) << "the dialog goes with the window";
    e2e::watchFor (1000); // nothing is imported after it either
    EXPECT_EQ (presetFiles::folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles), 0);
}
