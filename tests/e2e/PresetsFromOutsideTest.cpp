// User presets as files, worked on the page with real input in the VST3 plug-in in the test
// host and in the standalone program: a preset saved under a typed name lands in the presets
// folder, its row's two clicks put it in the trash with the record that restores it, and a
// file picked in the "Load preset file…" dialog is imported and loaded. The page is reached
// from outside only here; what it says to the editor meanwhile is checked in PresetFilesTest.

#include "PluginWindowFixture.h"
#include "PresetDialog.h"
#include "StandaloneUnderTest.h"
#include "support/XSession.h"

#include <sys/wait.h>

namespace
{
void expectInTheTrash (const juce::File& original, const std::string& content)
{
    const auto trashed = presetFiles::trash().getChildFile ("files").getChildFile (original.getFileName());
    EXPECT_EQ (presetFiles::bytesOf (trashed), content);

    const auto record = presetFiles::trash().getChildFile ("info").getChildFile (original.getFileName() + ".trashinfo").loadFileAsString();
    EXPECT_TRUE (record.startsWith ("[Trash Info]\nPath=/")
                 && record.contains ("/Tolvane%20Delay/Presets/" + original.getFileName().replace (" ", "%20") + "\n")
                 && record.contains ("\nDeletionDate="))
        << record;
}

testing::AssertionResult waitForFile (const juce::File& file, bool exists)
{
    return e2e::waitFor (file.getFullPathName() + (exists ? " to be written" : " to go"), [&] { return file.existsAsFile() == exists; });
}

using PluginPresets = PluginWindowFixture;
} // namespace

TEST_F (PluginPresets, SavedRecalledDeletedToTheTrashAndImported)
{
    // The host turns Mix to 75 %; the page shows it.
    const auto mixValue = box ("#k-mix").getUnion (box ("#k-mix ~ .kval")).expanded (6);
    auto before = e2e::x::capture (mixValue);
    editor.setParameter ("mix", 0.75f);
    ASSERT_TRUE (e2e::x::waitForChange (mixValue, before));

    // Save / Load, a name, Enter.
    ASSERT_TRUE (presetWindow.open()) << "the preset window opens";
    ASSERT_TRUE (presetWindow.saveAs ("Night Drive")) << "the name field takes the name";

    const auto saved = presetFiles::file ("Night Drive");
    const auto savedText = presetFiles::text (presetFiles::defaultSound ({ { "mix", "0.75" } }));
    ASSERT_TRUE (waitForFile (saved, true)) << "no " << saved.getFullPathName();
    EXPECT_EQ (presetFiles::bytesOf (saved), savedText);

    // The host moves Mix away; picking the preset brings it back.
    before = e2e::x::capture (mixValue);
    editor.setParameter ("mix", 0.2f);
    ASSERT_TRUE (e2e::x::waitForChange (mixValue, before));
    ASSERT_TRUE (presetWindow.pickUsersPreset());
    EXPECT_TRUE (hostSees ("mix", "0.75")) << editor.getParameter ("mix");

    // The row's ✕, twice: into the trash.
    ASSERT_TRUE (presetWindow.deleteUsersPreset()) << "the first click arms the button";
    ASSERT_TRUE (waitForFile (saved, false)) << "the file is still there";
    expectInTheTrash (saved, savedText);

    // "Load preset file…": the file is imported and the page loads it.
    const auto shared = presetFiles::writeSharedEcho();
    ASSERT_TRUE (presetWindow.loadFile (shared)) << "the file dialog opens, closes, and the page notes the import";

    const auto imported = presetFiles::file ("Shared Echo");
    ASSERT_TRUE (waitForFile (imported, true)) << "no " << imported.getFullPathName();
    EXPECT_EQ (presetFiles::bytesOf (imported), presetFiles::text (presetFiles::sharedEcho)) << "the values inside \"data\", nothing else";

    EXPECT_TRUE (hostSees ("mix", "1"));
    EXPECT_TRUE (hostSees ("fb", "0.5"));
    EXPECT_TRUE (hostSees ("time", "480"));
    EXPECT_TRUE (hostSees ("sync", "off"));
    EXPECT_TRUE (hostSees ("pingpong", "off"));
    EXPECT_TRUE (hostSees ("lp", "6000")) << "what the file leaves out goes to its default";
    e2e::x::save (e2e::x::capture (editor.getViewOnScreen()), "plugin-preset-imported");
}

// The standalone program keeps its sound only in the settings file it writes when its window
// is closed: that is where the imported preset's values are read back.
TEST (StandalonePresets, SavedDeletedToTheTrashAndImported)
{
    presetFiles::folder().deleteRecursively();
    presetFiles::trash().deleteRecursively();
    StandaloneUnderTest::settingsFile().deleteFile();

    StandaloneUnderTest program;
    ASSERT_TRUE (program.waitForPage()) << "the program's window shows no page";
    PresetWindowInput presetWindow ([&] { return program.getView(); });

    ASSERT_TRUE (presetWindow.open()) << "the preset window opens";
    ASSERT_TRUE (presetWindow.saveAs ("Night Drive")) << "the name field takes the name";

    const auto saved = presetFiles::file ("Night Drive");
    const auto savedText = presetFiles::text (presetFiles::defaultSound());
    ASSERT_TRUE (waitForFile (saved, true)) << "no " << saved.getFullPathName();
    EXPECT_EQ (presetFiles::bytesOf (saved), savedText);

    ASSERT_TRUE (presetWindow.deleteUsersPreset()) << "the first click arms the button";
    ASSERT_TRUE (waitForFile (saved, false)) << "the file is still there";
    expectInTheTrash (saved, savedText);

    // Feedback's value shows under the open window.
    const auto fbValue = PageLayout::get().boxOf ("#k-fb ~ .kval", program.getView()).expanded (4);
    const auto fbBefore = e2e::x::capture (fbValue);

    const auto shared = presetFiles::writeSharedEcho();
    ASSERT_TRUE (presetWindow.loadFile (shared)) << "the file dialog opens, closes, and the page notes the import";
    const auto imported = presetFiles::file ("Shared Echo");
    ASSERT_TRUE (waitForFile (imported, true)) << "no " << imported.getFullPathName();
    EXPECT_EQ (presetFiles::bytesOf (imported), presetFiles::text (presetFiles::sharedEcho));

    // Drawn in the frame whose start sent the page's values to the processor.
    ASSERT_TRUE (e2e::x::waitForChange (fbValue, fbBefore)) << "the page shows the preset's Feedback";

    e2e::x::save (e2e::x::capture (program.getWholeWindow()), "standalone-preset-imported");

    const auto status = program.closeWindow();
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the program quits with status 0: " << status;

    juce::MemoryBlock state;
    const auto settings = juce::XmlDocument::parse (StandaloneUnderTest::settingsFile());
    ASSERT_NE (settings, nullptr) << "no settings file";

    for (const auto* entry : settings->getChildIterator())
        if (entry->getStringAttribute ("name") == "filterState")
            state.fromBase64Encoding (entry->getStringAttribute ("val"));

    const auto sound = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_NE (sound, nullptr) << "no sound in the settings file: " << StandaloneUnderTest::settingsFile().loadFileAsString();

    const auto value = [&] (const juce::String& id) {
        for (const auto* parameter : sound->getChildWithTagNameIterator ("PARAM"))
            if (parameter->getStringAttribute ("id") == id)
                return parameter->getDoubleAttribute ("value");

        return -1.0;
    };

    EXPECT_DOUBLE_EQ (value ("mix"), 1.0);
    EXPECT_NEAR (value ("fb"), 0.5, 1.0e-6);
    EXPECT_NEAR (value ("time"), 480.0, 1.0e-3);
    EXPECT_EQ (value ("sync"), 0.0);
    EXPECT_EQ (value ("pingpong"), 0.0);
    EXPECT_NEAR (value ("lp"), 6000.0, 1.0e-2) << "what the file leaves out goes to its default";
}

// A window reopened after the file dialog shows its page (see StandaloneReset for a program
// that is its own web view helper).
TEST_F (PluginPresets, AWindowOpenedAfterTheFileDialogShowsItsPage)
{
    ASSERT_TRUE (presetWindow.open());
    e2e::x::click (box ("#pwLoad").getCentre());
    const auto dialog = presetDialog::waitForOne();
    ASSERT_TRUE (dialog.isNotEmpty()) << "the file dialog opens";
    e2e::x::focus (dialog);
    e2e::x::key ("Escape");
    ASSERT_TRUE (presetDialog::waitUntilNoneShown()) << "Escape cancels it";
    editor.close();

    HostedEditor reopened;
    EXPECT_TRUE (reopened.waitForPage()) << "the new window shows its page";
}

// Started from a terminal as "./Tolvane Delay": the program finds its own file, which is also
// its web view's helper program, by that relative path. The file dialog, opening in the
// presets folder, must leave the program where it was, or the editor made by "Reset to
// default state" afterwards cannot start its helper and stays blank.
TEST (StandaloneReset, AnEditorMadeAfterTheFileDialogShowsItsPage)
{
    StandaloneUnderTest program (StandaloneUnderTest::Start::fromItsFolder);
    ASSERT_TRUE (program.waitForPage()) << "the program's window shows no page";
    PresetWindowInput presetWindow ([&] { return program.getView(); });

    ASSERT_TRUE (presetWindow.open()) << "the preset window opens";
    ASSERT_TRUE (presetWindow.loadFile (presetFiles::writeSharedEcho())) << "the file dialog opens, closes, and the page notes the import";

    const auto window = program.getWholeWindow();
    ASSERT_TRUE (program.resetToDefaultState()) << "the old editor's web view ends: "
                                                << e2e::proc::describe (e2e::proc::stillRunning (program.getWebViewProcesses()));
    const auto shown = program.waitForPage (30000);
    e2e::x::save (e2e::x::capture (window), "standalone-reset-after-dialog");
    EXPECT_TRUE (shown) << "the new editor's page shows; its web view helpers: " << e2e::proc::describe (program.getHelpers());

    const auto status = program.quit();
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the program quits with status 0: " << status;
}
