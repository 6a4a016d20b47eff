/*
 * Tests PresetStore, which keeps presets as .tolvane files in one folder. savePreset turns a
 * payload's name into a base name by the name rule and writes the data. presetList reads the
 * folder back as {"items": [{"name", "data"}]}. deletePreset moves the file listed under exactly
 * the given name to the desktop trash, and importPreset copies an outside file in under its own
 * name. Each fixture test runs in a TempHome, so the documents folder, the trash and bait files
 * all lie under home.root. Snapshots of that tree show that nothing outside the presets folder and
 * the trash changed.
 */
#include <gtest/gtest.h>

#include "PresetFile.h"
#include "PresetStore.h"
#include "TempHome.h"

#include <algorithm>
#include <set>

namespace
{
juce::var parse (const juce::String& text)
{
    return juce::JSON::parse (text);
}

juce::String json (const juce::var& value)
{
    return juce::JSON::toString (value, juce::JSON::FormatOptions {}.withSpacing (juce::JSON::Spacing::none));
}

// Builds {"name": name, "data": data}, leaving "data" out when it is void so the no-data case can
// be built.
juce::var payload (const juce::var& name, const juce::var& data = {})
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("name", name);

    if (! data.isVoid())
        object->setProperty ("data", data);

    return juce::var (object.get());
}

// Not recursive, and folders count too, so a folder at a preset's path shows up.
std::set<juce::String> fileNamesIn (const juce::File& folder)
{
    std::set<juce::String> names;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.insert (f.getFileName());

    return names;
}

// Names listed, in a fixed order: the folder yields them in no particular one.
std::set<juce::String> listedNames (const juce::var& list)
{
    std::set<juce::String> names;

    // Expects the list to hold an "items" array whose entries each have a "name".
    for (const auto& item : *list["items"].getArray())
        names.insert (item["name"].toString());

    return names;
}

// Members initialise in declaration order: home exists before folder is taken from its root, and
// folder before store is built on it.
class PresetStoreTest : public ::testing::Test
{
protected:
    TempHome home;
    // Not created here; several tests check that the store or getPresetsFolder makes it.
    const juce::File folder = home.root.getChildFile ("Documents/Tolvane Delay/Presets");
    PresetStore store { folder };
    // Saved as preset data across tests; the listed JSON must keep its member order.
    const juce::var presetData = parse (R"({"agc": true, "mode": "pp", "time": 250, "fb": 0.13, "div": "1/8"})");

    juce::File preset (const juce::String& name) const
    {
        // Concatenation keeps names such as "~x" or "../x" literal, where getChildFile would
        // resolve them.
        return juce::File (folder.getFullPathName() + "/" + name + ".tolvane");
    }

    // Everything under the temporary home except the presets folder and the trash.
    std::map<juce::String, std::string> everythingElse() const
    {
        // snapshot maps each path under the home to its content; entries inside the presets folder
        // or the trash are dropped, and the rest must not change.
        auto files = home.snapshot();

        for (auto it = files.begin(); it != files.end();)
        {
            const juce::File file (it->first);
            const auto inside = file.isAChildOf (folder) || file.isAChildOf (home.root.getChildFile (".local/share/Trash"));
            // erase returns the next iterator, so the loop advances without using an erased one.
            it = inside ? files.erase (it) : std::next (it);
        }

        return files;
    }
};
} // namespace

// getPresetsFolder is static; after Documents is deleted it must make the folder again.
TEST_F (PresetStoreTest, presetsFolderIsUnderTheDocumentsFolderAndIsMadeOnEveryCall)
{
    const auto expected = home.root.getChildFile ("Documents/Tolvane Delay/Presets");
    EXPECT_EQ (PresetStore::getPresetsFolder(), expected);
    EXPECT_TRUE (expected.isDirectory());

    home.root.getChildFile ("Documents").deleteRecursively();
    EXPECT_EQ (PresetStore::getPresetsFolder(), expected);
    EXPECT_TRUE (expected.isDirectory());

    // A documents folder chosen in the desktop's user-dirs settings is followed.
    home.root.getChildFile ("Papers").createDirectory();
    home.root.getChildFile (".config/user-dirs.dirs").create();
    // A user-dirs entry relative to $HOME moves the documents folder to Papers, and the presets
    // folder follows it.
    home.root.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ (PresetStore::getPresetsFolder(), home.root.getChildFile ("Papers/Tolvane Delay/Presets"));
    EXPECT_TRUE (home.root.getChildFile ("Papers/Tolvane Delay/Presets").isDirectory());
}

TEST (PresetStoreNameRule, table)
{
    // 200 characters, cut to 128 by the character limit.
    const auto longName = juce::String::repeatedString ("n", 200);
    // The ".v2" survives and the part before it shrinks: 125 + 3 = 128 characters.
    const auto longNameWithPoint = juce::String::repeatedString ("n", 200) + ".v2";
    const auto u8 = [] (const char* text) { return juce::String::fromUTF8 (text); };
    const auto emoji = u8 ("\xf0\x9f\x8e\xb8"); // 4 bytes
    const auto sun = u8 ("\xe6\x97\xa5"); // 3 bytes
    const auto eAcute = u8 ("\xc3\xa9"); // 2 bytes

    // As the table shows, the rule removes # @ , ; ^, quotes, colon, star, angle brackets, bar,
    // question mark, both slashes and control characters, then trims whitespace and strips leading
    // points (".hidden" → "hidden", ". x ." → "x ."). Trailing points, apostrophes and tildes
    // stay. A name left with only points or nothing becomes empty. Non-string names go through
    // toString: 42 → "42", true → "1".
    const std::pair<juce::var, juce::String> cases[] {
        { "Dub #2", "Dub 2" },
        { "Night Dub #1", "Night Dub 1" },
        { " ? ", "" },
        { "   ", "" },
        { "", "" },
        { "#@,;^", "" },
        { "  Tape Echo  ", "Tape Echo" },
        { " # x # ", "x" },
        { "a@b,c;d^e#f", "abcdef" },
        { "q\"u:o*t<e>s|?x", "quotesx" },
        { "it's", "it's" },
        { "a\\b", "ab" },
        { "../x", "x" },
        { "/abs", "abs" },
        { "~x", "~x" },
        { "~/x", "~x" },
        { "~/..", "~.." },
        { ".", "" },
        { "..", "" },
        { "...", "" },
        { " . . ", "" },
        { ".hidden", "hidden" },
        { ". x .", "x ." },
        { "dots...", "dots..." },
        { "a\tb\nc\r\x01"
          "d\x7f",
          "abcd" },
        { "\t x \n", "x" },
        { u8 ("D\xc3\xa4mpfer \xe2\x98\x82"), u8 ("D\xc3\xa4mpfer \xe2\x98\x82") },
        { u8 ("Stra\xc3\x9f"
              "e \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x8e\xb8"),
          u8 ("Stra\xc3\x9f"
              "e \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x8e\xb8") },
        { longName, juce::String::repeatedString ("n", 128) },
        { longNameWithPoint, juce::String::repeatedString ("n", 125) + ".v2" },
        // With the extension a file name holds at most 255 bytes: 247 for the name, cut
        // between characters, and trimmed again when the cut leaves a space at the end.
        { juce::String::repeatedString (emoji, 128), juce::String::repeatedString (emoji, 61) },
        { juce::String::repeatedString (sun, 100), juce::String::repeatedString (sun, 82) },
        { "n" + juce::String::repeatedString (sun, 100), "n" + juce::String::repeatedString (sun, 82) },
        { "nn" + juce::String::repeatedString (sun, 100), "nn" + juce::String::repeatedString (sun, 81) },
        { juce::String::repeatedString (eAcute, 128), juce::String::repeatedString (eAcute, 123) },
        { juce::String::repeatedString (emoji, 61) + " " + juce::String::repeatedString (emoji, 5),
          juce::String::repeatedString (emoji, 61) },
        { 42, "42" },
        { 1.5, "1.5" },
        { true, "1" },
        { juce::var(), "" },
    };

    // Byte cuts stop at 247: 61 four-byte characters make 244 bytes; 82 three-byte ones make 246,
    // and "n" plus 82 is exactly 247, but "nn" plus 82 is 248, so only 81 fit. 128 two-byte
    // characters are 256 bytes, cut to 123 (246). 61 four-byte characters and a space make 245,
    // and the next character would need 249, so the cut ends at the space, which is trimmed.
    for (const auto& [name, expected] : cases)
    {
        const auto baseName = PresetStore::getBaseName (payload (name));
        EXPECT_EQ (baseName, expected) << name.toString();
        // The base name plus ".tolvane" must fit a 255-byte file name.
        EXPECT_LE ((baseName + PresetStore::fileExtension).getNumBytesAsUTF8(), 255u) << name.toString();

        // A name the rule gave keeps it: saving a listed preset again reaches the same file.
        EXPECT_EQ (PresetStore::makeBaseName (baseName), baseName) << name.toString();
    }

    // Only an object with a "name" member yields a name: void, a bare string, an array and an
    // empty object all give "".
    EXPECT_EQ (PresetStore::getBaseName (juce::var()), "");
    EXPECT_EQ (PresetStore::getBaseName (juce::var ("Dub")), "");
    EXPECT_EQ (PresetStore::getBaseName (parse (R"(["Dub"])")), "");
    EXPECT_EQ (PresetStore::getBaseName (parse ("{}")), "");
}

TEST_F (PresetStoreTest, saveWritesTheNamedFileThenListsIt)
{
    // savePreset returns the base name it wrote under, as an optional string.
    EXPECT_EQ (store.savePreset (payload ("Dub #2", presetData)), juce::String ("Dub 2"));

    EXPECT_EQ (fileNamesIn (folder), std::set<juce::String> { "Dub 2.tolvane" });
    // The file holds toBytes of the data alone; the name lives only in the file name.
    EXPECT_EQ (bytesOf (preset ("Dub 2")), asBytes (PresetFile::toBytes (presetData)));
    // The list takes the name from the file name and keeps the data's member order.
    EXPECT_EQ (json (store.presetList()),
               R"({"items":[{"name":"Dub 2","data":{"agc":true,"mode":"pp","time":250,"fb":0.13,"div":"1/8"}}]})");
}

TEST_F (PresetStoreTest, saveReplacesTheWholeFileOfTheSameName)
{
    ASSERT_TRUE (store.savePreset (payload ("Same", presetData)));
    const auto shorter = parse (R"({"mix": 1})");
    // The shorter second save must leave no tail of the first file's bytes.
    ASSERT_TRUE (store.savePreset (payload ("Same", shorter)));

    EXPECT_EQ (bytesOf (preset ("Same")), asBytes (PresetFile::toBytes (shorter)));
    EXPECT_EQ (fileNamesIn (folder).size(), 1u);
}

TEST_F (PresetStoreTest, saveWithoutANameOrWithoutAnObjectWritesNothingAndWantsNoList)
{
    // "../.." loses its slashes, leaving "....", which is only points and so empty. Without a
    // usable name or an object as data, nothing is written.
    const std::pair<juce::var, const char*> refused[] {
        { payload (" ? ", presetData), "name only of removed characters" },
        { payload ("..", presetData), "name only of points" },
        { payload ("../..", presetData), "a way up" },
        { payload ("", presetData), "empty name" },
        { payload ("x"), "no data" },
        { payload ("x", parse ("[1, 2]")), "array" },
        { payload ("x", 5), "number" },
        { payload ("x", "text"), "text" },
        { payload ("x", true), "boolean" },
        { parse (R"({"data": {"mix": 1}})"), "no name member" },
        { juce::var ("x"), "payload not an object" },
    };

    for (const auto& [p, label] : refused)
    {
        EXPECT_FALSE (store.savePreset (p)) << label;
        EXPECT_TRUE (fileNamesIn (folder).empty()) << label;
    }
}

TEST_F (PresetStoreTest, hostileNamesStayInsideTheFolder)
{
    // What getChildFile() would have reached: "~x.tolvane" relative to the working directory.
    const auto cwdBait = home.root.getChildFile ("cwd/~x.tolvane");
    // Bait files outside the folder: a save or delete resolved through the working directory or
    // home would alter them, and the snapshot would show it.
    cwdBait.replaceWithText ("bait");
    home.root.getChildFile ("x.tolvane").replaceWithText ("bait");
    const auto before = everythingElse();

    // Pairs of the name given and the base name expected; "~x" becomes a literal "~x.tolvane"
    // inside the folder, not a path in a home.
    const std::pair<juce::String, juce::String> names[] {
        { "../x", "x" },
        { "~x", "~x" },
        { "~", "~" },
        { "~root", "~root" },
        { "/abs", "abs" },
        { "a\\b", "ab" },
        { "~/..", "~.." },
        { "x/..", "x.." },
        { ".x.", "x." },
        { "../../../y", "y" },
        { juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac"), juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac") },
        { juce::String::repeatedString ("L", 200), juce::String::repeatedString ("L", 128) },
    };

    for (const auto& [name, baseName] : names)
    {
        ASSERT_TRUE (store.savePreset (payload (name, presetData))) << name;
        EXPECT_EQ (bytesOf (preset (baseName)), asBytes (PresetFile::toBytes (presetData))) << name;
    }

    // Twelve distinct base names give twelve files and twelve list items.
    EXPECT_EQ (fileNamesIn (folder).size(), std::size (names));
    EXPECT_EQ (listedNames (store.presetList()).size(), std::size (names));
    EXPECT_EQ (everythingElse(), before);

    // A delete names a listed preset as the list named it; other names reach no file.
    for (const auto& [name, baseName] : names)
    {
        // Only names the rule changed; "~", "~x" and "~root" are already base names and are
        // deleted in the next loop.
        if (name != baseName)
        {
            // deletePreset does not apply the name rule: "../x" finds nothing, though saving it
            // made "x.tolvane".
            EXPECT_FALSE (store.deletePreset (payload (name))) << name;
        }
    }

    EXPECT_EQ (fileNamesIn (folder).size(), std::size (names));

    for (const auto& [name, baseName] : names)
    {
        // Deleting by the base name the list shows removes each file.
        EXPECT_TRUE (store.deletePreset (payload (baseName))) << name;
        EXPECT_FALSE (preset (baseName).exists()) << name;
    }

    EXPECT_TRUE (fileNamesIn (folder).empty());
    EXPECT_EQ (everythingElse(), before);
    EXPECT_EQ (cwdBait.loadFileAsString(), "bait");
}

TEST_F (PresetStoreTest, aNameTooLongForTheDiskIsCutToFitAndThenSavedListedAndDeleted)
{
    // 128 characters pass JUCE's legal-name rule, but at four bytes each they exceed a file
    // name's 255 bytes: the name is cut to the 61 characters that fit with the extension.
    const auto emoji = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8");
    // 61 × 4 = 244 bytes, plus 8 for ".tolvane", is 252, within 255.
    const auto cut = juce::String::repeatedString (emoji, 61);
    const auto before = everythingElse();

    EXPECT_EQ (store.savePreset (payload (juce::String::repeatedString (emoji, 128), presetData)), cut);
    EXPECT_EQ (fileNamesIn (folder), std::set<juce::String> { cut + ".tolvane" });
    EXPECT_EQ (listedNames (store.presetList()), std::set<juce::String> { cut });

    // Exactly 255 bytes, and trashed under a name that leaves room for its record's extension.
    const auto full = juce::String::repeatedString (juce::String::fromUTF8 ("\xe6\x97\xa5"), 82) + "n";
    // 82 × 3 + 1 = 247 bytes, plus 8 is exactly 255, so the name is kept uncut.
    EXPECT_EQ (store.savePreset (payload (full, presetData)), full);
    EXPECT_EQ (bytesOf (preset (full)), asBytes (PresetFile::toBytes (presetData)));

    for (const auto& name : { cut, full })
    {
        EXPECT_TRUE (store.deletePreset (payload (name)));
        EXPECT_FALSE (preset (name).exists());
    }

    EXPECT_EQ (listedNames (store.presetList()), std::set<juce::String> {});
    EXPECT_EQ (everythingElse(), before);
    // One trashed file and one info record for each of the two deletes.
    EXPECT_EQ (home.root.getChildFile (".local/share/Trash/files").getNumberOfChildFiles (juce::File::findFiles), 2);
    EXPECT_EQ (home.root.getChildFile (".local/share/Trash/info").getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (PresetStoreTest, aSaveThatWritesNoFileNamesNone)
{
    // A folder, not empty, where the file would go: nothing can be written there.
    preset ("Blocked").getChildFile ("inside").create();

    // A failed write returns nullopt and leaves the blocking folder as it was.
    EXPECT_EQ (store.savePreset (payload ("Blocked", presetData)), std::nullopt);
    EXPECT_TRUE (preset ("Blocked").isDirectory());
    // Only the blocking folder is in the presets folder, and it is not listed because it is not a
    // file.
    EXPECT_EQ (fileNamesIn (folder), std::set<juce::String> { "Blocked.tolvane" }) << "no temporary file is left";
    EXPECT_EQ (listedNames (store.presetList()), std::set<juce::String> {});
}

#if JUCE_LINUX || JUCE_BSD
TEST_F (PresetStoreTest, saveOverALinkReplacesTheLinkNotItsTarget)
{
    const auto outside = home.root.getChildFile ("outside.txt");
    outside.replaceWithText ("keep me");
    folder.createDirectory();
    // The preset path is a link to a file outside the presets folder.
    ASSERT_TRUE (outside.createSymbolicLink (preset ("x"), false));

    ASSERT_TRUE (store.savePreset (payload ("x", presetData)));

    EXPECT_EQ (outside.loadFileAsString(), "keep me");
    EXPECT_EQ (bytesOf (preset ("x")), asBytes (PresetFile::toBytes (presetData)));
}
#endif

TEST_F (PresetStoreTest, aMissingFolderIsMadeByTheListWhichIsEmpty)
{
    ASSERT_FALSE (folder.exists());
    // Listing a missing folder creates it and gives an empty items array.
    EXPECT_EQ (json (store.presetList()), R"({"items":[]})");
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (PresetStoreTest, listTakesEveryTolvaneFileHoldingAnObjectAndNothingElse)
{
    folder.createDirectory();
    const auto write = [this] (const juce::String& name, const juce::String& text) {
        folder.getChildFile (name).replaceWithText (text);
    };

    write ("a.tolvane", R"({"mix": 0.5})");
    write ("b.tolvane", "5");
    write ("c.tolvane", R"({"mix": )");
    write ("e.json", R"({"mix": 0.5})");
    folder.getChildFile ("d.tolvane").createDirectory();
    folder.getChildFile ("d.tolvane/inner.tolvane").replaceWithText (R"({"mix": 0.5})");
    write (".hidden.tolvane", R"({"mix": 0.1})");
    write ("upper.TOLVANE", R"({"mix": 0.5})");
    write ("array.tolvane", "[1, 2, 3]");
    write ("wrapped.tolvane", R"({"data": {"mix": 0.7}, "other": 1})");
    write ("empty.tolvane", "");
    write ("deep.tolvane", juce::String::repeatedString ("[", 300000));
    // One object plus maxBytes spaces, so past the size cap by the object's length.
    write ("huge.tolvane", R"({"mix": 0.5})" + juce::String::repeatedString (" ", (int) PresetFile::maxBytes));

    // Fixed seed 7, so the random bytes repeat on every run.
    juce::MemoryBlock binary (2048);
    juce::Random random (7);

    for (size_t i = 0; i < binary.getSize(); ++i)
        binary[i] = (char) random.nextInt (256);

    folder.getChildFile ("binary.tolvane").replaceWithData (binary.getData(), binary.getSize());

    const auto before = home.snapshot();
    const auto list = store.presetList();

    // Only a, .hidden and wrapped are listed. b is a number, c is broken JSON, e.json has another
    // extension, d.tolvane is a folder whose inner file is not searched, and upper.TOLVANE differs
    // in letter case. array is not an object; empty, deep, huge and binary fail to read.
    EXPECT_EQ (listedNames (list), (std::set<juce::String> { "a", ".hidden", "wrapped" }));

    for (const auto& item : *list["items"].getArray())
    {
        // Two members, "name" first; a wrapper is listed whole.
        const auto& properties = item.getDynamicObject()->getProperties();
        // Each item has exactly two members, in the order name then data.
        ASSERT_EQ (properties.size(), 2);
        EXPECT_EQ (properties.getName (0).toString(), "name");
        EXPECT_EQ (properties.getName (1).toString(), "data");

        if (item["name"] == juce::var ("wrapped"))
        {
            // The list does not unwrap "data": the whole file object becomes the item's data,
            // unlike an import.
            EXPECT_EQ (json (item["data"]), R"({"data":{"mix":0.7},"other":1})");
        }
    }

    // With the folder already present, listing writes nothing.
    EXPECT_EQ (home.snapshot(), before) << "listing changed a file";
}

TEST_F (PresetStoreTest, deleteMovesTheListedFileToTheTrash)
{
    // The trash lives under the temporary home at .local/share/Trash, with a files folder and an
    // info folder holding one .trashinfo record per file.
    const auto trash = home.root.getChildFile (".local/share/Trash");
    ASSERT_FALSE (trash.exists());
    ASSERT_EQ (store.savePreset (payload ("Dub #2", presetData)), juce::String ("Dub 2"));

    EXPECT_TRUE (store.deletePreset (payload ("Dub 2")));

    EXPECT_FALSE (preset ("Dub 2").exists());
    EXPECT_EQ (bytesOf (trash.getChildFile ("files/Dub 2.tolvane")), asBytes (PresetFile::toBytes (presetData)));
    EXPECT_TRUE (trash.getChildFile ("info/Dub 2.tolvane.trashinfo").existsAsFile());
    // The trashed preset no longer appears in the list.
    EXPECT_EQ (json (store.presetList()), R"({"items":[]})");

    // Into the trash that now exists, beside the first one.
    ASSERT_TRUE (store.savePreset (payload ("Dub 2", parse (R"({"mix": 1})"))));
    // A second trashed file of the same name is stored as "Dub 2 (2)"; the first keeps its name
    // and bytes.
    EXPECT_TRUE (store.deletePreset (payload ("Dub 2")));

    EXPECT_FALSE (preset ("Dub 2").exists());
    EXPECT_EQ (bytesOf (trash.getChildFile ("files/Dub 2.tolvane")), asBytes (PresetFile::toBytes (presetData)));
    EXPECT_EQ (bytesOf (trash.getChildFile ("files/Dub 2 (2).tolvane")), asBytes (PresetFile::toBytes (parse (R"({"mix": 1})"))));
}

// Files that an import or another program put in the folder keep their names: each is listed
// under its name, and a delete with that name moves that file and no other.
TEST_F (PresetStoreTest, deleteTakesTheFileListedUnderTheNameWhateverItHolds)
{
    const auto u8 = [] (const char* text) { return juce::String::fromUTF8 (text); };
    // Names the rule would change are written as they are. "." and ".." become the files
    // "..tolvane" and "...tolvane". The last name is 82 × 3 + 1 = 247 bytes.
    const juce::String names[] {
        "Imported Dub #2", "Dub 2", "a@b,c;d^e", "a:b", "a\\b", "q\"uo'te", " lead", "trail ", "dots...", ".", "..",
        "~", "~x", ".hidden", "x.v2", u8 ("Caf\xc3\xa9 Stra\xc3\x9f"
                                          "e"),
        u8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x8e\xb8"),
        juce::String::repeatedString (u8 ("\xe6\x97\xa5"), 82) + "x", // 247 bytes: the file name's whole 255
    };

    folder.createDirectory();

    for (int i = 0; i < (int) std::size (names); ++i)
    {
        juce::FileOutputStream out (preset (names[i])); // no temporary file, whose name could not be longer
        ASSERT_TRUE (out.openedOk()) << names[i];
        // Each file's content is {"mix": i} with a different i, so the trash check can tell which
        // file moved.
        out << "{\"mix\": " << i << "}";
    }

    const auto trash = home.root.getChildFile (".local/share/Trash");
    const auto before = everythingElse();
    auto left = std::set<juce::String> (std::begin (names), std::end (names));
    // Every file is listed under exactly the name it was written with.
    ASSERT_EQ (listedNames (store.presetList()), left);

    for (int i = 0; i < (int) std::size (names); ++i)
    {
        const auto& name = names[i];
        ASSERT_TRUE (store.deletePreset (payload (name))) << name;
        left.erase (name);
        EXPECT_EQ (listedNames (store.presetList()), left) << name;

        // In the trash, with its content.
        const auto trashed = trash.getChildFile ("files").findChildFiles (juce::File::findFiles, false);
        // Trashed files are found by content, not by name.
        EXPECT_TRUE (std::any_of (trashed.begin(), trashed.end(), [&] (const juce::File& f) { return bytesOf (f) == "{\"mix\": " + std::to_string (i) + "}"; })) << name;
    }

    EXPECT_EQ (trash.getChildFile ("files").getNumberOfChildFiles (juce::File::findFiles), (int) std::size (names));
    EXPECT_EQ (trash.getChildFile ("info").getNumberOfChildFiles (juce::File::findFiles), (int) std::size (names));
    // Nothing outside the presets folder and the trash was touched.
    EXPECT_EQ (everythingElse(), before);
}

TEST_F (PresetStoreTest, deleteMovesNothingElse)
{
    folder.createDirectory();
    preset ("Dub 2").replaceWithText (R"({"mix": 1})");
    folder.getChildFile ("d.tolvane").createDirectory();
    preset ("keep").replaceWithText (R"({"mix": 1})");
    folder.getChildFile ("other.json").replaceWithText (R"({"mix": 1})");
    folder.getChildFile ("upper.TOLVANE").replaceWithText (R"({"mix": 1})");
    const auto before = home.snapshot();

    // All are refused. The rule is not applied ("Dub #2"), a folder is no preset, and the
    // extension is not added twice ("keep.tolvane"). Paths, a leading space and another letter
    // case match no listed name. Empty, void and non-object payloads name nothing.
    const juce::var requests[] {
        payload ("Dub #2"), // the name rule would lead to "Dub 2.tolvane", another preset
        payload ("d"), // a folder, not a preset
        payload ("missing"),
        payload ("other"),
        payload ("upper"),
        payload ("keep.tolvane"),
        payload ("../Presets/keep"),
        payload ("./keep"),
        payload (" keep"),
        payload ("KEEP"),
        payload (" ? "),
        payload (""),
        payload (juce::var()),
        juce::var(),
    };

    for (const auto& request : requests)
        EXPECT_FALSE (store.deletePreset (request)) << json (request);

    // The whole home is unchanged; not even a trash folder was made.
    EXPECT_EQ (home.snapshot(), before);
    EXPECT_TRUE (folder.getChildFile ("d.tolvane").isDirectory());
    EXPECT_EQ (listedNames (store.presetList()), (std::set<juce::String> { "Dub 2", "keep" }));
}

TEST_F (PresetStoreTest, aDeleteThatCannotReachTheTrashSaysSoAndKeepsTheFile)
{
    ASSERT_TRUE (store.savePreset (payload ("Kept", presetData)));
    const auto trash = home.root.getChildFile (".local/share/Trash");
    trash.getParentDirectory().createDirectory();
    // A regular file where the trash folder belongs makes the move impossible.
    trash.replaceWithText ("a file where the trash should be");

    // The delete reports failure, and the preset stays on disk and in the list.
    EXPECT_FALSE (store.deletePreset (payload ("Kept")));
    EXPECT_EQ (bytesOf (preset ("Kept")), asBytes (PresetFile::toBytes (presetData)));
    EXPECT_EQ (listedNames (store.presetList()), std::set<juce::String> { "Kept" });
}

TEST_F (PresetStoreTest, importTable)
{
    const auto source = home.root.getChildFile ("elsewhere");
    source.createDirectory();

    const auto u8 = [] (const char* text) { return juce::String::fromUTF8 (text); };
    const auto sun = u8 ("\xe6\x97\xa5");
    // 250 bytes and ".json": the longest name a file can have; with ".tolvane" only 247 fit.
    const auto longest = juce::String::repeatedString (sun, 83) + "n";

    struct Case
    {
        juce::String file;
        juce::String content;
        juce::String name;
        const char* data;
    };
    // The imported name is the file name without its final ".json" or ".tolvane", with the name
    // rule not applied. "..json" gives "." and ".json" keeps its whole name. A top-level "data"
    // object is unwrapped once, and other members are dropped. The longest name is 83 × 3 + 1 =
    // 250 bytes plus ".json"; within 247 bytes only 82 three-byte characters (246) fit, so the "n"
    // goes too. Null, number or array "data" refuses the import, and so do unreadable or
    // non-object files.
    const Case cases[] {
        { "X.json", R"({"data": {"mix": 0.5}, "other": 1})", "X", R"({"mix":0.5})" },
        { "Plain.tolvane", R"({"mix": 0.25, "mode": "normal"})", "Plain", R"({"mix":0.25,"mode":"normal"})" },
        { "Dub #2.json", R"({"mix": 1})", "Dub #2", R"({"mix":1})" },
        { "Imported Dub #2.json", R"({"mix": 1})", "Imported Dub #2", R"({"mix":1})" },
        { "a@b,c;d^e:f\\g.json", R"({"mix": 1})", "a@b,c;d^e:f\\g", R"({"mix":1})" },
        { "q\"uo'te.json", R"({"mix": 1})", "q\"uo'te", R"({"mix":1})" },
        { " lead and trail .json", R"({"mix": 1})", " lead and trail ", R"({"mix":1})" },
        { "dots....json", R"({"mix": 1})", "dots...", R"({"mix":1})" },
        { "..json", R"({"mix": 1})", ".", R"({"mix":1})" },
        { ".json", R"({"mix": 1})", ".json", R"({"mix":1})" },
        { "~x.json", R"({"mix": 1})", "~x", R"({"mix":1})" },
        { "two.dots.json", R"({"mix": 1})", "two.dots", R"({"mix":1})" },
        { u8 ("Caf\xc3\xa9 Stra\xc3\x9f"
              "e \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x8e\xb8.json"),
          R"({"mix": 1})",
          u8 ("Caf\xc3\xa9 Stra\xc3\x9f"
              "e \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x8e\xb8"),
          R"({"mix":1})" },
        { longest + ".json", R"({"mix": 1})", juce::String::repeatedString (sun, 82), R"({"mix":1})" },
        { "Twice.json", R"({"data": {"data": {"mix": 1}}})", "Twice", R"({"data":{"mix":1}})" },
        { "broken.json", R"({"mix": )", {}, nullptr },
        { "number.json", "5", {}, nullptr },
        { "array.json", "[1, 2]", {}, nullptr },
        { "nulldata.json", R"({"data": null})", {}, nullptr },
        { "numberdata.json", R"({"data": 3})", {}, nullptr },
        { "arraydata.json", R"({"data": [1]})", {}, nullptr },
        { "empty.json", "", {}, nullptr },
        { "huge.json", R"({"mix": 1})" + juce::String::repeatedString (" ", (int) PresetFile::maxBytes), {}, nullptr },
    };

    for (const auto& c : cases)
    {
        // Empties the presets folder for each case, so the expected file set holds only this
        // import.
        folder.deleteRecursively();
        const juce::File chosen (source.getFullPathName() + "/" + c.file); // getChildFile() would misread "~x"
        // Removes any earlier file at this path before writing.
        chosen.deleteFile();

        {
            juce::FileOutputStream out (chosen); // no temporary file, whose name could be too long
            out << c.content;
        }

        ASSERT_TRUE (chosen.existsAsFile()) << c.file;
        const auto before = everythingElse();

        const auto loaded = store.importPreset (chosen);

        // An import writes only inside the presets folder.
        EXPECT_EQ (everythingElse(), before) << c.file;

        if (c.data == nullptr)
        {
            EXPECT_FALSE (loaded.has_value()) << c.file;
            EXPECT_TRUE (fileNamesIn (folder).empty()) << c.file;
            continue;
        }

        // The name that "presetLoaded" gives is the file's, and the list's.
        ASSERT_TRUE (loaded.has_value()) << c.file;
        // The result is {"name", "data"} with the unwrapped data, and the file written holds
        // toBytes of that data.
        EXPECT_EQ (json (*loaded), R"({"name":)" + juce::JSON::toString (c.name) + R"(,"data":)" + c.data + "}") << c.file;
        EXPECT_EQ (fileNamesIn (folder), std::set<juce::String> { c.name + ".tolvane" }) << c.file;
        EXPECT_EQ (bytesOf (preset (c.name)), asBytes (PresetFile::toBytes (parse (c.data)))) << c.file;
        EXPECT_EQ (listedNames (store.presetList()), std::set<juce::String> { c.name }) << c.file;
    }
}

TEST_F (PresetStoreTest, anImportWhoseFileCannotBeWrittenIsNoImport)
{
    // A folder that is not empty sits at Blocked.tolvane, so the import cannot write its file.
    preset ("Blocked").getChildFile ("inside").create();
    const auto chosen = home.root.getChildFile ("Blocked.json");
    chosen.replaceWithText (R"({"mix": 1})");

    EXPECT_EQ (store.importPreset (chosen), std::nullopt);
    EXPECT_TRUE (preset ("Blocked").isDirectory());
    EXPECT_EQ (fileNamesIn (folder), std::set<juce::String> { "Blocked.tolvane" });
}

TEST_F (PresetStoreTest, importRefusesWhatIsNotAFile)
{
    home.root.getChildFile ("a folder.json").createDirectory();

    // A default File, a missing path and a folder are all refused.
    EXPECT_FALSE (store.importPreset (juce::File()).has_value());
    EXPECT_FALSE (store.importPreset (home.root.getChildFile ("missing.json")).has_value());
    EXPECT_FALSE (store.importPreset (home.root.getChildFile ("a folder.json")).has_value());
    EXPECT_TRUE (fileNamesIn (folder).empty());
}

TEST_F (PresetStoreTest, importOverwritesAPresetOfTheSameName)
{
    ASSERT_TRUE (store.savePreset (payload ("Echo", presetData)));
    const auto chosen = home.root.getChildFile ("Echo.json");
    chosen.replaceWithText (R"({"mix": 0.9})");

    // Importing under an existing name replaces that preset's data.
    ASSERT_TRUE (store.importPreset (chosen).has_value());
    EXPECT_EQ (bytesOf (preset ("Echo")), asBytes (PresetFile::toBytes (parse (R"({"mix": 0.9})"))));
}

TEST_F (PresetStoreTest, importOfAFileAlreadyInTheFolderWritesNothing)
{
    folder.createDirectory();
    const juce::String wrapper (R"({"data": {"mix": 0.3}})");
    // The wrapper is written raw, not through PresetFile.
    preset ("Inside").replaceWithText (wrapper);
    const auto before = home.snapshot();

    // A file already in the folder is read and unwrapped but not written back, so the home is
    // unchanged and the file keeps its wrapper.
    const auto loaded = store.importPreset (preset ("Inside"));
    ASSERT_TRUE (loaded.has_value());
    EXPECT_EQ (json (*loaded), R"({"name":"Inside","data":{"mix":0.3}})");
    EXPECT_EQ (home.snapshot(), before);

#if JUCE_LINUX || JUCE_BSD
    // The same file reached by another path is still the same file.
    const auto alias = home.root.getChildFile ("alias");
    // Reached through a link to the folder, the same file is still recognised and not rewritten.
    ASSERT_TRUE (folder.createSymbolicLink (alias, false));
    ASSERT_TRUE (store.importPreset (alias.getChildFile ("Inside.tolvane")).has_value());
    EXPECT_EQ (home.snapshot(), before);
    EXPECT_EQ (preset ("Inside").loadFileAsString(), wrapper);
#endif
}

#if JUCE_LINUX || JUCE_BSD
TEST_F (PresetStoreTest, importOfAnotherLetterCaseOnACaseSensitiveDiskCopiesTheFile)
{
    folder.createDirectory();
    // Mix.TOLVANE and Mix.tolvane are different files here, so the import writes Mix.tolvane. Only
    // that one is listed, because the list needs the lower-case extension.
    const auto upper = folder.getChildFile ("Mix.TOLVANE");
    upper.replaceWithText (R"({"mix": 0.6})");

    ASSERT_TRUE (store.importPreset (upper).has_value());
    EXPECT_EQ (bytesOf (preset ("Mix")), asBytes (PresetFile::toBytes (parse (R"({"mix": 0.6})"))));
    EXPECT_EQ (listedNames (store.presetList()), std::set<juce::String> { "Mix" });
}
#endif

TEST_F (PresetStoreTest, withoutAFolderNothingIsWrittenAnywhere)
{
    // A store built on a default File has no folder: every call refuses, the list is empty, and
    // nothing is created.
    PresetStore nowhere { juce::File() };
    const auto chosen = home.root.getChildFile ("Pick.json");
    chosen.replaceWithText (R"({"mix": 1})");
    const auto before = home.snapshot();

    EXPECT_EQ (nowhere.savePreset (payload ("x", presetData)), std::nullopt);
    EXPECT_FALSE (nowhere.deletePreset (payload ("x")));
    EXPECT_EQ (json (nowhere.presetList()), R"({"items":[]})");
    EXPECT_EQ (nowhere.importPreset (chosen), std::nullopt) << "nothing imported where no file could go";
    EXPECT_EQ (home.snapshot(), before);
}
