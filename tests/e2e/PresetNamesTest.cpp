// Preset names that file names and the page's own rule treat differently, in the real web
// view: saved, listed, loaded, deleted into the trash, imported through the file dialog, and
// listed again by a window opened afterwards. Whatever a name holds, the name the page shows
// and notes, the preset bar's choice and the file always agree, and a delete that did not
// happen is never noted as done. One editor goes through all the names.

#include "EditorUnderTest.h"
#include "PresetDialog.h"
#include "PresetFiles.h"
#include "support/Steps.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
juce::String u8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// A name as a JavaScript literal.
juce::String js (const juce::String& text)
{
    return juce::JSON::toString (text);
}

// No temporary file: its name would be longer than the longest names here.
void writeFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    out << text;
}

// A joined-by-hand child: getChildFile() would take "~" for the home folder and ".." for a step up.
juce::File presetFile (const juce::String& name)
{
    return juce::File (presetFiles::folder().getFullPathName() + "/" + name + ".tolvane");
}

std::set<juce::String> namesOnDisk()
{
    std::set<juce::String> names;

    for (const auto& f : presetFiles::folder().findChildFiles (juce::File::findFiles, false, "*.tolvane"))
        names.insert (f.getFileNameWithoutExtension());

    return names;
}

// Trashed files, by content.
std::multiset<std::string> contentsInTheTrash()
{
    std::multiset<std::string> contents;

    for (const auto& f : presetFiles::trash().getChildFile ("files").findChildFiles (juce::File::findFiles, false))
        contents.insert (presetFiles::bytesOf (f));

    return contents;
}

std::string mixPreset (double mix)
{
    return "{\r\n  \"mix\": " + juce::String (mix).toStdString() + "\r\n}";
}

class PresetNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presetFiles::folder().deleteRecursively();
        presetFiles::trash().deleteRecursively();
    }

    juce::String ask (EditorUnderTest& editor, const juce::String& expression) { return editor.askText (expression); }

    static bool waitForNote (EditorUnderTest& editor, const juce::String& text)
    {
        return editor.waitForAnswer ("document.getElementById ('pwNote').textContent", text, 10000);
    }

    static bool openPresetWindow (EditorUnderTest& editor)
    {
        editor.ask ("document.getElementById ('psOpen').click() || 1");
        return editor.waitForAnswer ("document.getElementById ('pwin').hidden ? 'hidden' : 'open'", "open", 10000);
    }

    // The user presets that the preset bar offers.
    static std::set<juce::String> userOptions (EditorUnderTest& editor)
    {
        std::set<juce::String> names;
        const auto list = editor.ask ("[...document.querySelectorAll ('#preset option')].filter (o => o.value.startsWith ('u:'))"
                                      ".map (o => o.value.slice (2))");

        if (list.has_value() && list->isArray())
            for (const auto& n : *list->getArray())
                names.insert (n.toString());

        return names;
    }

    static bool rowShows (EditorUnderTest& editor, const juce::String& name)
    {
        return editor.askText ("[...document.querySelectorAll ('#pwList .pick')].some (b => b.textContent === " + js (name) + ") ? 1 : 0") == "1";
    }

    static void pickRow (EditorUnderTest& editor, const juce::String& name)
    {
        editor.ask ("[...document.querySelectorAll ('#pwList .pick')].find (b => b.textContent === " + js (name) + ")?.click() || 1");
    }

    // The row's ✕, twice.
    static void deleteRow (EditorUnderTest& editor, const juce::String& name)
    {
        editor.ask ("(b => { b.click(); b.click(); return 1; }) ([...document.querySelectorAll ('#pwList .del')]"
                    ".find (b => b.getAttribute ('aria-label') === "
                    + js ("Delete " + name) + "))");
    }

    static juce::var lastReceived (EditorUnderTest& editor, const juce::String& event)
    {
        const auto events = editor.recordedEvents();

        for (int i = events.size(); --i >= 0;)
            if (events[i]["d"] == "in" && events[i]["n"] == event)
                return events[i]["p"];

        return {};
    }

    static void setMix (EditorUnderTest& editor, double mix)
    {
        e2e::onMessageThread ([&] { editor.getProcessor().apvts.getParameter ("mix")->setValueNotifyingHost ((float) mix); });
    }

    static testing::AssertionResult waitForMix (EditorUnderTest& editor, double mix)
    {
        return e2e::waitFor (
            "the processor's Mix to be " + juce::String (mix),
            [&] { return std::abs (editor.rawValue ("mix") - mix) < 1.0e-4; }, 10000);
    }
};
} // namespace

TEST_F (PresetNames, OneNameForTheUserThePresetBarAndTheFile)
{
    // Placed in the folder by another program, or by an earlier import: each keeps its name.
    const juce::String placed[] {
        "a#b@c,d;e^f", "x:y\\z", u8 ("q\"uo'te"), " lead", "trail ", "dots...", "..", "~", ".hidden",
        u8 ("Caf\xc3\xa9 Stra\xc3\x9f"
            "e"),
        u8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x8e\xb8"),
        juce::String::repeatedString (u8 ("\xe6\x97\xa5"), 82) + "n", // a file name of 255 bytes
    };

    for (int i = 0; i < (int) std::size (placed); ++i)
        writeFile (presetFile (placed[i]), mixPreset ((i + 1) / 100.0));

    // Typed, and the name the file gets (nothing: the page notes that nothing was saved).
    const std::pair<juce::String, juce::String> saves[] {
        { "Night Dub #1", "Night Dub 1" },
        { " a@b, c; d^e ", "ab c de" },
        { "x:y/z\\w", "xyzw" },
        { "it's \"quoted\"", "it's quoted" },
        { "~/..", "~.." },
        { "dots. ~ .", "dots. ~ ." },
        { u8 ("\xc3\xa9t\xc3\xa9 Stra\xc3\x9f"
              "e"),
          u8 ("\xc3\xa9t\xc3\xa9 Stra\xc3\x9f"
              "e") },
        { u8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e #2 \xf0\x9f\x8e\xb8"), u8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e 2 \xf0\x9f\x8e\xb8") },
        { " .hidden #3", "hidden 3" },
        { "a" + juce::String::repeatedString (u8 ("\xf0\x9f\x8e\xb8"), 20), "a" + juce::String::repeatedString (u8 ("\xf0\x9f\x8e\xb8"), 19) },
        { "#@,;^", {} },
        { "..", {} },
    };

    // Imported through the dialog: the file keeps its name, cut only where ".tolvane" would
    // not fit in 255 bytes. (A name that starts with a space does not survive the dialog's
    // location field; such names are among the placed ones.)
    const auto downloads = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Downloads");
    const std::pair<juce::String, juce::String> imports[] {
        { "Imported Dub #2.json", "Imported Dub #2" },
        { u8 ("Mix @,;^: \\ 'q\" \xc3\xa9\xc3\x9f \xf0\x9f\x8e\xb8 .json"), u8 ("Mix @,;^: \\ 'q\" \xc3\xa9\xc3\x9f \xf0\x9f\x8e\xb8 ") },
        { juce::String::repeatedString (u8 ("\xe6\x97\xa5"), 82) + "mmm.json", juce::String::repeatedString (u8 ("\xe6\x97\xa5"), 82) + "m" },
    };

    std::set<juce::String> expected (std::begin (placed), std::end (placed));

    {
        EditorUnderTest editor;
        ASSERT_TRUE (editor.waitForPage());
        ASSERT_TRUE (openPresetWindow (editor));
        EXPECT_EQ (userOptions (editor), expected) << "every file is listed under its own name";

        // Saved: shown, selected and noted under the file's name.
        for (int i = 0; i < (int) std::size (saves); ++i)
        {
            const auto& [typed, fileName] = saves[i];
            const auto mix = (i + 20) / 100.0;
            setMix (editor, mix);
            ASSERT_TRUE (editor.waitForAnswer ("document.getElementById ('k-mix').getAttribute ('aria-valuetext')",
                                               juce::String (i + 20) + "% wet", 10000))
                << typed;
            const auto filesBefore = namesOnDisk();

            editor.ask ("(f => { f.value = " + js (typed) + "; document.getElementById ('pwSave').click(); return 1; })"
                                                            " (document.getElementById ('pwName'))");

            if (fileName.isEmpty())
            {
                EXPECT_TRUE (waitForNote (editor, "Could not save " + typed)) << ask (editor, "document.getElementById ('pwNote').textContent");
                EXPECT_EQ (namesOnDisk(), filesBefore) << typed;
                EXPECT_EQ (lastReceived (editor, "presetList")["saved"].toString(), "") << typed;
                continue;
            }

            ASSERT_TRUE (e2e::waitFor (
                "the file of " + fileName + " to be written", [&] { return presetFile (fileName).existsAsFile(); }));
            EXPECT_TRUE (waitForNote (editor, "Saved " + fileName)) << typed << ": " << ask (editor, "document.getElementById ('pwNote').textContent");
            EXPECT_EQ (lastReceived (editor, "presetList")["saved"].toString(), fileName);
            EXPECT_EQ (ask (editor, "document.getElementById ('preset').value"), "u:" + fileName);
            EXPECT_TRUE (rowShows (editor, fileName)) << fileName;
            expected.insert (fileName);
            EXPECT_EQ (userOptions (editor), expected) << typed;
            EXPECT_EQ (namesOnDisk(), expected) << typed;
        }

        // Loaded from their rows: each row is the file listed under its name.
        // Once the page shows the host's change: a "state" arriving after the pick would win.
        setMix (editor, 0.99);
        ASSERT_TRUE (editor.waitForAnswer ("document.getElementById ('k-mix').getAttribute ('aria-valuetext')", "99% wet", 10000));

        for (int i = 0; i < (int) std::size (placed); ++i)
        {
            pickRow (editor, placed[i]);
            EXPECT_TRUE (waitForNote (editor, "Loaded " + placed[i])) << placed[i];
            EXPECT_TRUE (waitForMix (editor, (i + 1) / 100.0)) << placed[i] << ": " << editor.rawValue ("mix");
            EXPECT_EQ (ask (editor, "document.getElementById ('preset').value"), "u:" + placed[i]);
        }

        for (int i = 0; i < (int) std::size (saves); ++i)
        {
            if (saves[i].second.isEmpty())
                continue;

            pickRow (editor, saves[i].second);
            EXPECT_TRUE (waitForNote (editor, "Loaded " + saves[i].second)) << saves[i].second;
            EXPECT_TRUE (waitForMix (editor, (i + 20) / 100.0)) << saves[i].second << ": " << editor.rawValue ("mix");
        }

        // Imported through "Load preset file…" and its dialog.
        for (const auto& [fileName, name] : imports)
        {
            const juce::File chosen (downloads.getFullPathName() + "/" + fileName);
            writeFile (chosen, "{ \"data\": { \"mix\": 0.77 } }");
            // xdotool types a character that the keyboard map lacks by mapping a spare key to
            // it for a moment; on a loaded machine the dialog can read that key after it was
            // mapped again, so a long name of such characters may arrive with one wrong.
            const auto imported = static_cast<bool> (e2e::perform (
                e2e::Step ("choosing " + fileName + " in the file dialog",
                           [&] {
                               editor.ask ("document.getElementById ('pwLoad').click() || 1");

                               if (const auto dialog = presetDialog::waitForOne(); dialog.isNotEmpty())
                                   static_cast<void> (presetDialog::choose (dialog, chosen));
                           })
                    .until (
                        "the imported file " + name + " to be written", [&] { return presetFile (name).existsAsFile(); }, e2e::defaultWaitMs)
                    .undoing ([] {
                        for (const auto& left : presetDialog::shown())
                        {
                            e2e::x::focus (left);
                            e2e::x::key ("Escape");
                        }

                        static_cast<void> (presetDialog::waitUntilNoneShown());
                    })
                    .reportingWhatWasSeen ([&] { return "the note: " + ask (editor, "document.getElementById ('pwNote').textContent"); })));
            EXPECT_TRUE (imported) << "no file " << name;

            if (! imported)
                continue;

            EXPECT_EQ (presetFiles::bytesOf (presetFile (name)), mixPreset (0.77));
            EXPECT_TRUE (waitForNote (editor, "Loaded " + name)) << name;
            EXPECT_EQ (lastReceived (editor, "presetLoaded")["name"].toString(), name);
            EXPECT_EQ (ask (editor, "document.getElementById ('preset').value"), "u:" + name);
            EXPECT_TRUE (rowShows (editor, name)) << name;
            expected.insert (name);
            EXPECT_EQ (userOptions (editor), expected) << name;
        }

        // Deleted: every placed and imported preset, and half the saved ones, into the trash.
        std::vector<juce::String> toDelete (std::begin (placed), std::end (placed));

        for (const auto& [fileName, name] : imports)
            if (expected.count (name) > 0)
                toDelete.push_back (name);

        for (int i = 0; i < (int) std::size (saves); i += 2)
            if (saves[i].second.isNotEmpty())
                toDelete.push_back (saves[i].second);

        for (const auto& name : toDelete)
        {
            const auto content = presetFiles::bytesOf (presetFile (name));
            const auto trashedBefore = contentsInTheTrash().count (content);
            deleteRow (editor, name);
            EXPECT_TRUE (waitForNote (editor, "Deleted " + name)) << name << ": " << ask (editor, "document.getElementById ('pwNote').textContent");
            EXPECT_FALSE (presetFile (name).exists()) << name;
            EXPECT_EQ (contentsInTheTrash().count (content), trashedBefore + 1) << name << " is in the trash";
            EXPECT_FALSE (rowShows (editor, name)) << name;
            expected.erase (name);
            EXPECT_EQ (userOptions (editor), expected) << name;
        }

        // A delete that cannot reach the trash: the file and its row stay, and the note says so.
        const auto kept = saves[1].second;
        const auto trash = presetFiles::trash();
        const auto trashAside = trash.getSiblingFile ("Trash.aside");
        ASSERT_TRUE (trash.moveFileTo (trashAside));
        writeFile (trash, "not a folder");

        deleteRow (editor, kept);
        EXPECT_TRUE (waitForNote (editor, "Could not delete " + kept)) << ask (editor, "document.getElementById ('pwNote').textContent");
        EXPECT_TRUE (presetFile (kept).existsAsFile());
        EXPECT_TRUE (rowShows (editor, kept));
        EXPECT_EQ (userOptions (editor), expected);

        ASSERT_TRUE (trash.deleteFile() && trashAside.moveFileTo (trash));
    }

    // Opened again: the same presets under the same names, the deleted ones gone for good.
    EXPECT_EQ (namesOnDisk(), expected);
    EditorUnderTest reopened;
    ASSERT_TRUE (reopened.waitForPage());
    EXPECT_EQ (userOptions (reopened), expected);
    ASSERT_TRUE (openPresetWindow (reopened));

    for (const auto& name : expected)
        EXPECT_TRUE (rowShows (reopened, name)) << name;
}
