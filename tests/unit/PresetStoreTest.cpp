#include <gtest/gtest.h>

#include "PresetFile.h"
#include "PresetStore.h"
#include "TempHome.h"

#include <set>

namespace
{
juce::var parse (const juce::String& text)
{
    return juce::JSON::parse (text);
}

juce::String json (const juce::var& value)
{
    return juce::JSON::toString (value, juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::none));
}

juce::var payload (const juce::var& name, const juce::var& data = {})
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("name", name);

    if (! data.isVoid())
        object->setProperty ("data", data);

    return juce::var (object.get());
}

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

    for (const auto& item : *list["items"].getArray())
        names.insert (item["name"].toString());

    return names;
}

class PresetStoreTest : public ::testing::Test
{
protected:
    TempHome home;
    const juce::File folder = home.root.getChildFile ("Documents/Tolvane Delay/Presets");
    PresetStore store { folder };
    const juce::var presetData = parse (R"({"agc": true, "mode": "pp", "time": 250, "fb": 0.13, "div": "1/8"})");

    juce::File preset (const juce::String& name) const
    {
        return juce::File (folder.getFullPathName() + "/" + name + ".tolvane");
    }

    // Everything under the temporary home except the presets folder and the trash.
    std::map<juce::String, std::string> everythingElse() const
    {
        auto files = home.snapshot();

        for (auto it = files.begin(); it != files.end();)
        {
            const juce::File file (it->first);
            const auto inside = file.isAChildOf (folder) || file.isAChildOf (home.root.getChildFile (".local/share/Trash"));
            it = inside ? files.erase (it) : std::next (it);
        }

        return files;
    }
};
} // namespace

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
    home.root.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ (PresetStore::getPresetsFolder(), home.root.getChildFile ("Papers/Tolvane Delay/Presets"));
    EXPECT_TRUE (home.root.getChildFile ("Papers/Tolvane Delay/Presets").isDirectory());
}

TEST (PresetStoreNameRule, table)
{
    const auto longName = juce::String::repeatedString ("n", 200);
    const auto longNameWithPoint = juce::String::repeatedString ("n", 200) + ".v2";

    const std::pair<juce::var, juce::String> cases[] {
        { "Dub #2",                         "Dub 2" },
        { " ? ",                            "" },
        { "   ",                            "" },
        { "",                               "" },
        { "  Tape Echo  ",                  "Tape Echo" },
        { "a@b,c;d^e#f",                    "abcdef" },
        { "q\"u:o*t<e>s|?x",                "quotesx" },
        { "a\\b",                           "ab" },
        { "../x",                           "..x" },
        { "/abs",                           "abs" },
        { "~x",                             "~x" },
        { ".",                              "." },
        { "..",                             ".." },
        { "...",                            "..." },
        { juce::String::fromUTF8 ("D\xc3\xa4mpfer \xe2\x98\x82"), juce::String::fromUTF8 ("D\xc3\xa4mpfer \xe2\x98\x82") },
        { longName,                         juce::String::repeatedString ("n", 128) },
        { longNameWithPoint,                juce::String::repeatedString ("n", 125) + ".v2" },
        { 42,                               "42" },
        { 1.5,                              "1.5" },
        { true,                             "1" },
        { juce::var(),                      "" },
    };

    for (const auto& [name, expected] : cases)
        EXPECT_EQ (PresetStore::getBaseName (payload (name)), expected) << name.toString();

    EXPECT_EQ (PresetStore::getBaseName (juce::var()), "");
    EXPECT_EQ (PresetStore::getBaseName (juce::var ("Dub")), "");
    EXPECT_EQ (PresetStore::getBaseName (parse (R"(["Dub"])")), "");
    EXPECT_EQ (PresetStore::getBaseName (parse ("{}")), "");
}

TEST_F (PresetStoreTest, saveWritesTheNamedFileThenListsIt)
{
    ASSERT_TRUE (store.savePreset (payload ("Dub #2", presetData)));

    EXPECT_EQ (fileNamesIn (folder), std::set<juce::String> { "Dub 2.tolvane" });
    EXPECT_EQ (bytesOf (preset ("Dub 2")), asBytes (PresetFile::toBytes (presetData)));
    EXPECT_EQ (json (store.presetList()),
               R"({"items":[{"name":"Dub 2","data":{"agc":true,"mode":"pp","time":250,"fb":0.13,"div":"1/8"}}]})");
}

TEST_F (PresetStoreTest, saveReplacesTheWholeFileOfTheSameName)
{
    ASSERT_TRUE (store.savePreset (payload ("Same", presetData)));
    const auto shorter = parse (R"({"mix": 1})");
    ASSERT_TRUE (store.savePreset (payload ("Same", shorter)));

    EXPECT_EQ (bytesOf (preset ("Same")), asBytes (PresetFile::toBytes (shorter)));
    EXPECT_EQ (fileNamesIn (folder).size(), 1u);
}

TEST_F (PresetStoreTest, saveWithoutANameOrWithoutAnObjectWritesNothingAndWantsNoList)
{
    const std::pair<juce::var, const char*> refused[] {
        { payload (" ? ", presetData),           "name only of removed characters" },
        { payload ("", presetData),              "empty name" },
        { payload ("x"),                         "no data" },
        { payload ("x", parse ("[1, 2]")),       "array" },
        { payload ("x", 5),                      "number" },
        { payload ("x", "text"),                 "text" },
        { payload ("x", true),                   "boolean" },
        { parse (R"({"data": {"mix": 1}})"),     "no name member" },
        { juce::var ("x"),                       "payload not an object" },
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
    cwdBait.replaceWithText ("bait");
    home.root.getChildFile ("x.tolvane").replaceWithText ("bait");
    const auto before = everythingElse();

    const std::pair<juce::String, juce::String> names[] {
        { "../x", "..x" }, { "~x", "~x" }, { "~", "~" }, { "~root", "~root" }, { "/abs", "abs" },
        { "a\\b", "ab" }, { ".", "." }, { "..", ".." }, { "...", "..." },
        { "../../../x", "......x" },
        { juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac"), juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac") },
        { juce::String::repeatedString ("L", 200), juce::String::repeatedString ("L", 128) },
    };

    for (const auto& [name, baseName] : names)
    {
        ASSERT_TRUE (store.savePreset (payload (name, presetData))) << name;
        EXPECT_EQ (bytesOf (preset (baseName)), asBytes (PresetFile::toBytes (presetData))) << name;
    }

    EXPECT_EQ (fileNamesIn (folder).size(), std::size (names));
    EXPECT_EQ (listedNames (store.presetList()).size(), std::size (names));
    EXPECT_EQ (everythingElse(), before);

    for (const auto& [name, baseName] : names)
    {
        store.deletePreset (payload (name));
        EXPECT_FALSE (preset (baseName).exists()) << name;
    }

    EXPECT_TRUE (fileNamesIn (folder).empty());
    EXPECT_EQ (everythingElse(), before);
    EXPECT_EQ (cwdBait.loadFileAsString(), "bait");
}

TEST_F (PresetStoreTest, aNameTooLongForTheDiskWritesNothingAndStillWantsTheList)
{
    // 128 characters pass the name rule, but at four bytes each they exceed a file name's 255 bytes.
    const auto emoji = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8");
    const auto before = everythingElse();

    EXPECT_TRUE (store.savePreset (payload (juce::String::repeatedString (emoji, 128), presetData)));
    EXPECT_TRUE (fileNamesIn (folder).empty());
    EXPECT_EQ (everythingElse(), before);
}

#if JUCE_LINUX || JUCE_BSD
TEST_F (PresetStoreTest, saveOverALinkReplacesTheLinkNotItsTarget)
{
    const auto outside = home.root.getChildFile ("outside.txt");
    outside.replaceWithText ("keep me");
    folder.createDirectory();
    ASSERT_TRUE (outside.createSymbolicLink (preset ("x"), false));

    ASSERT_TRUE (store.savePreset (payload ("x", presetData)));

    EXPECT_EQ (outside.loadFileAsString(), "keep me");
    EXPECT_EQ (bytesOf (preset ("x")), asBytes (PresetFile::toBytes (presetData)));
}
#endif

TEST_F (PresetStoreTest, aMissingFolderIsMadeByTheListWhichIsEmpty)
{
    ASSERT_FALSE (folder.exists());
    EXPECT_EQ (json (store.presetList()), R"({"items":[]})");
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (PresetStoreTest, listTakesEveryTolvaneFileHoldingAnObjectAndNothingElse)
{
    folder.createDirectory();
    const auto write = [this] (const juce::String& name, const juce::String& text)
    {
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
    write ("huge.tolvane", R"({"mix": 0.5})" + juce::String::repeatedString (" ", (int) PresetFile::maxBytes));

    juce::MemoryBlock binary (2048);
    juce::Random random (7);

    for (size_t i = 0; i < binary.getSize(); ++i)
        binary[i] = (char) random.nextInt (256);

    folder.getChildFile ("binary.tolvane").replaceWithData (binary.getData(), binary.getSize());

    const auto before = home.snapshot();
    const auto list = store.presetList();

    EXPECT_EQ (listedNames (list), (std::set<juce::String> { "a", ".hidden", "wrapped" }));

    for (const auto& item : *list["items"].getArray())
    {
        // Two members, "name" first; a wrapper is listed whole.
        const auto& properties = item.getDynamicObject()->getProperties();
        ASSERT_EQ (properties.size(), 2);
        EXPECT_EQ (properties.getName (0).toString(), "name");
        EXPECT_EQ (properties.getName (1).toString(), "data");

        if (item["name"] == juce::var ("wrapped"))
        {
            EXPECT_EQ (json (item["data"]), R"({"data":{"mix":0.7},"other":1})");
        }
    }

    EXPECT_EQ (home.snapshot(), before) << "listing changed a file";
}

TEST_F (PresetStoreTest, deleteMovesTheNamedFileToTheTrash)
{
    const auto trash = home.root.getChildFile (".local/share/Trash");
    ASSERT_FALSE (trash.exists());
    ASSERT_TRUE (store.savePreset (payload ("Dub #2", presetData)));

    store.deletePreset (payload ("Dub #2"));

    EXPECT_FALSE (preset ("Dub 2").exists());
    EXPECT_EQ (bytesOf (trash.getChildFile ("files/Dub 2.tolvane")), asBytes (PresetFile::toBytes (presetData)));
    EXPECT_TRUE (trash.getChildFile ("info/Dub 2.tolvane.trashinfo").existsAsFile());
    EXPECT_EQ (json (store.presetList()), R"({"items":[]})");

    // Into the trash that now exists, beside the first one.
    ASSERT_TRUE (store.savePreset (payload ("Dub 2", parse (R"({"mix": 1})"))));
    store.deletePreset (payload ("Dub 2"));

    EXPECT_FALSE (preset ("Dub 2").exists());
    EXPECT_EQ (bytesOf (trash.getChildFile ("files/Dub 2.tolvane")), asBytes (PresetFile::toBytes (presetData)));
    EXPECT_EQ (bytesOf (trash.getChildFile ("files/Dub 2 (2).tolvane")), asBytes (PresetFile::toBytes (parse (R"({"mix": 1})"))));
}

TEST_F (PresetStoreTest, deleteMovesNothingElse)
{
    folder.createDirectory();
    preset ("a#b").replaceWithText (R"({"mix": 1})");  // placed by hand or by an import
    folder.getChildFile ("d.tolvane").createDirectory();
    preset ("keep").replaceWithText (R"({"mix": 1})");
    const auto before = home.snapshot();

    store.deletePreset (payload ("a#b"));    // the rule looks for "ab.tolvane"
    store.deletePreset (payload ("d"));      // a folder, not a preset
    store.deletePreset (payload ("missing"));
    store.deletePreset (payload (" ? "));
    store.deletePreset (payload (juce::var()));
    store.deletePreset (juce::var());

    EXPECT_EQ (home.snapshot(), before);
    EXPECT_TRUE (folder.getChildFile ("d.tolvane").isDirectory());
    EXPECT_EQ (listedNames (store.presetList()), (std::set<juce::String> { "a#b", "keep" }));
}

TEST_F (PresetStoreTest, importTable)
{
    const auto source = home.root.getChildFile ("elsewhere");
    source.createDirectory();

    struct Case { const char* file; juce::String content; const char* name; const char* data; };
    const Case cases[] {
        { "X.json",          R"({"data": {"mix": 0.5}, "other": 1})", "X",      R"({"mix":0.5})" },
        { "Plain.tolvane",   R"({"mix": 0.25, "mode": "normal"})",   "Plain",  R"({"mix":0.25,"mode":"normal"})" },
        { "Dub #2.json",     R"({"mix": 1})",                         "Dub #2", R"({"mix":1})" },
        { "~x.json",         R"({"mix": 1})",                         "~x",     R"({"mix":1})" },
        { "two.dots.json",   R"({"mix": 1})",                         "two.dots", R"({"mix":1})" },
        { "Twice.json",      R"({"data": {"data": {"mix": 1}}})",     "Twice",  R"({"data":{"mix":1}})" },
        { "broken.json",     R"({"mix": )",                           nullptr,  nullptr },
        { "number.json",     "5",                                     nullptr,  nullptr },
        { "array.json",      "[1, 2]",                                nullptr,  nullptr },
        { "nulldata.json",   R"({"data": null})",                     nullptr,  nullptr },
        { "numberdata.json", R"({"data": 3})",                        nullptr,  nullptr },
        { "arraydata.json",  R"({"data": [1]})",                      nullptr,  nullptr },
        { "empty.json",      "",                                      nullptr,  nullptr },
        { "huge.json",       R"({"mix": 1})" + juce::String::repeatedString (" ", (int) PresetFile::maxBytes), nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        folder.deleteRecursively();
        const juce::File chosen (source.getFullPathName() + "/" + c.file);  // getChildFile() would misread "~x"
        chosen.replaceWithText (c.content);
        const auto before = everythingElse();

        const auto loaded = store.importPreset (chosen);

        EXPECT_EQ (everythingElse(), before) << c.file;

        if (c.name == nullptr)
        {
            EXPECT_FALSE (loaded.has_value()) << c.file;
            EXPECT_TRUE (fileNamesIn (folder).empty()) << c.file;
            continue;
        }

        ASSERT_TRUE (loaded.has_value()) << c.file;
        EXPECT_EQ (json (*loaded), R"({"name":)" + juce::JSON::toString (c.name) + R"(,"data":)" + c.data + "}") << c.file;
        EXPECT_EQ (fileNamesIn (folder), std::set<juce::String> { juce::String (c.name) + ".tolvane" }) << c.file;
        EXPECT_EQ (bytesOf (preset (c.name)), asBytes (PresetFile::toBytes (parse (c.data)))) << c.file;
    }
}

TEST_F (PresetStoreTest, importRefusesWhatIsNotAFile)
{
    home.root.getChildFile ("a folder.json").createDirectory();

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

    ASSERT_TRUE (store.importPreset (chosen).has_value());
    EXPECT_EQ (bytesOf (preset ("Echo")), asBytes (PresetFile::toBytes (parse (R"({"mix": 0.9})"))));
}

TEST_F (PresetStoreTest, importOfAFileAlreadyInTheFolderWritesNothing)
{
    folder.createDirectory();
    const juce::String wrapper (R"({"data": {"mix": 0.3}})");
    preset ("Inside").replaceWithText (wrapper);
    const auto before = home.snapshot();

    const auto loaded = store.importPreset (preset ("Inside"));
    ASSERT_TRUE (loaded.has_value());
    EXPECT_EQ (json (*loaded), R"({"name":"Inside","data":{"mix":0.3}})");
    EXPECT_EQ (home.snapshot(), before);

#if JUCE_LINUX || JUCE_BSD
    // The same file reached by another path is still the same file.
    const auto alias = home.root.getChildFile ("alias");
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
    const auto upper = folder.getChildFile ("Mix.TOLVANE");
    upper.replaceWithText (R"({"mix": 0.6})");

    ASSERT_TRUE (store.importPreset (upper).has_value());
    EXPECT_EQ (bytesOf (preset ("Mix")), asBytes (PresetFile::toBytes (parse (R"({"mix": 0.6})"))));
    EXPECT_EQ (listedNames (store.presetList()), std::set<juce::String> { "Mix" });
}
#endif

TEST_F (PresetStoreTest, withoutAFolderNothingIsWrittenAnywhere)
{
    PresetStore nowhere { juce::File() };
    const auto chosen = home.root.getChildFile ("Pick.json");
    chosen.replaceWithText (R"({"mix": 1})");
    const auto before = home.snapshot();

    EXPECT_TRUE (nowhere.savePreset (payload ("x", presetData)));
    nowhere.deletePreset (payload ("x"));
    EXPECT_EQ (json (nowhere.presetList()), R"({"items":[]})");

    const auto loaded = nowhere.importPreset (chosen);
    ASSERT_TRUE (loaded.has_value());
    EXPECT_EQ (json (*loaded), R"({"name":"Pick","data":{"mix":1}})");
    EXPECT_EQ (home.snapshot(), before);
}
