/*
 * Tests Trash against the freedesktop trash layout on Linux and BSD. Each test runs inside a
 * TempHome, so the user's real trash is never touched. The tests check where the home trash is
 * found, and that a move creates files/ and info/ with mode 0700 and writes a .trashinfo record
 * with a percent-encoded path and a deletion time. They also check how clashing and overlong names
 * are renamed, and that an installed trash-cli lists and restores what was moved.
 */
#include <gtest/gtest.h>

#include "TempHome.h"
#include "Trash.h"

#if JUCE_LINUX || JUCE_BSD

#include <regex>
#include <sys/stat.h>

namespace
{
int modeOf (const juce::File& folder)
{
    struct stat info
    {};
    // Returns only the permission bits, or -1 when stat fails, so a missing folder never matches
    // an expected mode.
    return ::stat (folder.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
}

juce::String run (const juce::String& shellCommand)
{
    juce::ChildProcess process;

    // Runs through /bin/sh -c, so commands may use cd, pipes and &&.
    if (! process.start (juce::StringArray { "/bin/sh", "-c", shellCommand }))
        return "<could not start>";

    auto output = process.readAllProcessOutput();
    // Waits up to ten seconds for the process to exit after its output has been read.
    process.waitForProcessToFinish (10000);
    return output;
}
} // namespace

TEST (Trash, homeTrashFollowsXdgDataHomeAndFallsBackToHome)
{
    TempHome home;
    // TempHome points XDG_DATA_HOME at root/.local/share, so the trash sits beneath it.
    EXPECT_EQ (Trash::getHomeTrashFolder(), home.root.getChildFile (".local/share/Trash"));

    TempHome::set ("XDG_DATA_HOME", home.root.getChildFile ("data").getFullPathName());
    EXPECT_EQ (Trash::getHomeTrashFolder(), home.root.getChildFile ("data/Trash"));

    // A relative value is ignored, and the folder falls back to HOME's .local/share, as when the
    // variable is unset.
    TempHome::set ("XDG_DATA_HOME", "relative/data"); // relative: to be ignored
    EXPECT_EQ (Trash::getHomeTrashFolder(), home.root.getChildFile (".local/share/Trash"));

    TempHome::unset ("XDG_DATA_HOME");
    EXPECT_EQ (Trash::getHomeTrashFolder(), home.root.getChildFile (".local/share/Trash"));
}

TEST (Trash, aMissingTrashIsMadeAndTheFileGoesThereWithItsRecord)
{
    TempHome home;
    const auto trash = home.root.getChildFile (".local/share/Trash");
    // The name holds a space, a percent sign, a non-ASCII character and a hash, and each must be
    // percent-encoded in the record.
    const auto file = home.root.getChildFile (juce::String::fromUTF8 ("Docs/Dub 2%\xc3\xbc#.tolvane"));
    file.create();
    file.replaceWithText ("content");
    // The trash must not exist yet, so its creation and modes are part of what is tested.
    ASSERT_FALSE (trash.exists());

    ASSERT_TRUE (Trash::moveToTrash (file));

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (modeOf (trash), 0700);
    EXPECT_EQ (modeOf (trash.getChildFile ("files")), 0700);
    EXPECT_EQ (modeOf (trash.getChildFile ("info")), 0700);
    EXPECT_EQ (trash.getChildFile ("files").getChildFile (file.getFileName()).loadFileAsString(), "content");

    const auto record = trash.getChildFile ("info").getChildFile (file.getFileName() + ".trashinfo").loadFileAsString();
    // The space becomes %20, the percent sign %25 and the hash %23, non-ASCII bytes are encoded in
    // hex, and slashes stay.
    const auto expectedPath = home.root.getFullPathName() + "/Docs/Dub%202%25%C3%BC%23.tolvane";
    // The record must be exactly three lines, with a local date and time to the second and no time
    // zone.
    const std::regex layout ("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch match;
    const auto recordText = record.toStdString();
    ASSERT_TRUE (std::regex_match (recordText, match, layout)) << record;
    EXPECT_EQ (juce::String (match[1].str()), expectedPath);
}

TEST (Trash, sameNamesAreKeptApart)
{
    TempHome home;
    const auto trash = home.root.getChildFile (".local/share/Trash");
    const auto file = home.root.getChildFile ("Echo.tolvane");

    // A file in files/ whose record is gone still owns its name.
    trash.getChildFile ("files").createDirectory();
    // A file in files/ with no record still occupies the "(2)" name.
    trash.getChildFile ("files/Echo (2).tolvane").replaceWithText ("orphan");

    for (auto* content : { "first", "second", "third" })
    {
        file.replaceWithText (content);
        ASSERT_TRUE (Trash::moveToTrash (file));
    }

    // The first move keeps the plain name. The second skips "(2)" because files/ already holds it
    // and goes to "(3)", and the third goes to "(4)".
    EXPECT_EQ (trash.getChildFile ("files/Echo.tolvane").loadFileAsString(), "first");
    EXPECT_EQ (trash.getChildFile ("files/Echo (2).tolvane").loadFileAsString(), "orphan");
    EXPECT_EQ (trash.getChildFile ("files/Echo (3).tolvane").loadFileAsString(), "second");
    EXPECT_EQ (trash.getChildFile ("files/Echo (4).tolvane").loadFileAsString(), "third");
    // No record is made up for the orphan.
    EXPECT_FALSE (trash.getChildFile ("info/Echo (2).tolvane.trashinfo").exists());

    for (auto* name : { "Echo.tolvane", "Echo (3).tolvane", "Echo (4).tolvane" })
        EXPECT_TRUE (trash.getChildFile ("info").getChildFile (juce::String (name) + ".trashinfo").existsAsFile()) << name;
}

// A record is named after the file plus ".trashinfo": for a name near the file system's 255
// bytes, the name in the trash is shortened, between two characters, and the record keeps the
// whole original path.
TEST (Trash, aNameOfTheLongestLengthGoesUnderAShorterName)
{
    TempHome home;
    const auto trash = home.root.getChildFile (".local/share/Trash");
    const auto sun = juce::String::fromUTF8 ("\xe6\x97\xa5");
    // Per the comment, this stem plus ".tolvane" fills the 255-byte name limit, so adding
    // ".trashinfo" for the record would exceed it.
    const auto stem = juce::String::repeatedString (sun, 82) + "n"; // with ".tolvane": 255 bytes
    const juce::File file (home.root.getFullPathName() + "/" + stem + ".tolvane");

    for (auto* content : { "first", "second" })
    {
        {
            // The inner scope closes the stream before the move. The second pass creates the file
            // anew after the first was moved away.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            out << content;
        }

        ASSERT_TRUE (Trash::moveToTrash (file));
        EXPECT_FALSE (file.exists());
    }

    // 255 bytes with ".trashinfo": 237 for the name before ".tolvane", 79 whole characters.
    const auto first = juce::String::repeatedString (sun, 79) + ".tolvane";
    // 237 + 8 + 10 = 255 bytes for the first name. The " (2)" suffix takes room too, so two fewer
    // whole characters fit, 77 instead of 79.
    const auto second = juce::String::repeatedString (sun, 77) + " (2).tolvane";
    EXPECT_EQ (juce::File (trash.getFullPathName() + "/files/" + first).loadFileAsString(), "first");
    EXPECT_EQ (juce::File (trash.getFullPathName() + "/files/" + second).loadFileAsString(), "second");

    const auto record = juce::File (trash.getFullPathName() + "/info/" + first + ".trashinfo").loadFileAsString();
    // The record still holds all 82 characters, percent-encoded, followed by "n.tolvane".
    EXPECT_TRUE (record.contains ("/" + juce::String::repeatedString ("%E6%97%A5", 82) + "n.tolvane\n")) << record;
    EXPECT_TRUE (juce::File (trash.getFullPathName() + "/info/" + second + ".trashinfo").existsAsFile());
}

TEST (Trash, aMissingFileIsNoErrorAndMakesNothing)
{
    TempHome home;
    // A file that does not exist counts as success, and the trash folder is not even created.
    EXPECT_TRUE (Trash::moveToTrash (home.root.getChildFile ("nothing.tolvane")));
    EXPECT_FALSE (home.root.getChildFile (".local/share/Trash").exists());
}

TEST (Trash, aNameStartingWithTildeStaysInTheTrash)
{
    TempHome home;
    const auto file = juce::File (home.root.getFullPathName() + "/~x.tolvane");
    file.replaceWithText ("tilde");

    ASSERT_TRUE (Trash::moveToTrash (file));
    EXPECT_EQ (juce::File (home.root.getFullPathName() + "/.local/share/Trash/files/~x.tolvane").loadFileAsString(), "tilde");
    // TempHome makes root/cwd the working directory, so a name beginning with "~" must not be
    // resolved against it.
    EXPECT_FALSE (juce::File (home.root.getFullPathName() + "/cwd/~x.tolvane").exists());
}

// trash-cli reads the trash the way file managers do: it lists the file under its old place and
// puts it back there.
TEST (Trash, aFileManagerSeesTheFileAndRestoresIt)
{
    // Fails rather than skips when trash-cli is not installed.
    ASSERT_TRUE (juce::File ("/usr/bin/trash-list").existsAsFile()) << "trash-cli is missing: run scripts/setup.sh";

    TempHome home;
    const auto folder = home.root.getChildFile ("Documents/Tolvane Delay/Presets");
    const auto file = folder.getChildFile ("Dub 2.tolvane");
    folder.createDirectory();
    // CRLF line ends check that the content survives the move and the restore byte for byte.
    file.replaceWithText ("{\r\n  \"mix\": 0.5\r\n}");

    ASSERT_TRUE (Trash::moveToTrash (file));
    ASSERT_FALSE (file.exists());

    EXPECT_TRUE (run ("trash-list").contains (file.getFullPathName())) << run ("trash-list");

    // trash-restore is run from the file's folder and reads the choice "0" from standard input to
    // restore the first listed entry.
    run ("cd " + folder.getFullPathName().quoted ('\'') + " && echo 0 | trash-restore");

    EXPECT_EQ (file.loadFileAsString(), "{\r\n  \"mix\": 0.5\r\n}");
    EXPECT_FALSE (run ("trash-list").contains (file.getFullPathName()));
}

#endif
