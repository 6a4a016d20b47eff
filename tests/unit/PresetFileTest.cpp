/*
 * Tests PresetFile, which turns preset values into file bytes and back. toBytes fixes the exact
 * byte layout, isPresetValues accepts only JSON objects, read rejects whatever is not usable JSON
 * from a regular file of bounded size and depth, and write replaces a file whole. Each read case
 * goes through a fresh file in a temporary home made by TempHome. On Linux and BSD further tests
 * use a named pipe, a device link, symbolic links and a file-size limit to check that read does
 * not hang and that write neither leaves a partial file nor writes through a link.
 */
#include <gtest/gtest.h>

#include "PresetFile.h"
#include "TempHome.h"

#if JUCE_LINUX || JUCE_BSD
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace
{
// Compact JSON with no spacing, so expected results can be written as one-line strings.
juce::String json (const juce::var& value)
{
    return juce::JSON::toString (value, juce::JSON::FormatOptions {}.withSpacing (juce::JSON::Spacing::none));
}
} // namespace

// Byte for byte: UTF-8 written as it is (no escapes, no byte-order mark), CR LF after every
// line but the last.
TEST (PresetFile, bytesAreJuceJsonWithCrLfAndNoFinalLineEnd)
{
    const auto value = juce::JSON::parse (juce::String::fromUTF8 (
        R"({"agc": true, "mode": "pp", "time": 250, "fb": 0.13, "div": null, "name": "Dämpfer ☂ \"q\"",)"
        R"( "nested": {"a": [1, 2.5], "e": {}}, "list": []})"));

    // Two-space indents with CR LF between lines; non-ASCII bytes appear raw and quotes are
    // escaped with backslashes. An empty object still spans two lines, while an empty array stays
    // "[]".
    EXPECT_EQ (asBytes (PresetFile::toBytes (value)),
               "{\r\n"
               "  \"agc\": true,\r\n"
               "  \"mode\": \"pp\",\r\n"
               "  \"time\": 250,\r\n"
               "  \"fb\": 0.13,\r\n"
               "  \"div\": null,\r\n"
               "  \"name\": \"D\xc3\xa4mpfer \xe2\x98\x82 \\\"q\\\"\",\r\n"
               "  \"nested\": {\r\n"
               "    \"a\": [\r\n"
               "      1,\r\n"
               "      2.5\r\n"
               "    ],\r\n"
               "    \"e\": {\r\n"
               "    }\r\n"
               "  },\r\n"
               "  \"list\": []\r\n"
               "}");

    // The smallest object is a brace, CR LF and a closing brace, with no line end after it.
    EXPECT_EQ (asBytes (PresetFile::toBytes (juce::JSON::parse ("{}"))), "{\r\n}");
}

TEST (PresetFile, onlyAJsonObjectHoldsPresetValues)
{
    const auto array = juce::JSON::parse ("[1, 2]");
    ASSERT_TRUE (array.isArray());
    EXPECT_TRUE (array.isObject()); // JUCE counts arrays as objects, hence the stricter test
    // The stricter check turns away the array that isObject() accepted.
    EXPECT_FALSE (PresetFile::isPresetValues (array));

    EXPECT_TRUE (PresetFile::isPresetValues (juce::JSON::parse ("{}")));
    EXPECT_TRUE (PresetFile::isPresetValues (juce::JSON::parse (R"({"mix": 0.5})")));

    // Void, numbers, text and booleans are refused as well.
    for (const auto& other : { juce::var(), juce::var (5), juce::var (0.5), juce::var ("text"), juce::var (true) })
        EXPECT_FALSE (PresetFile::isPresetValues (other)) << other.toString();
}

TEST (PresetFile, readTakesJsonAndRefusesEverythingElse)
{
    TempHome home;
    const auto dir = home.root.getChildFile ("files");
    dir.createDirectory();

    // 4096 bytes from the fixed seed 42, so the binary case is the same on every run.
    juce::MemoryBlock binary (4096);
    juce::Random random (42);

    for (size_t i = 0; i < binary.getSize(); ++i)
        binary[i] = (char) random.nextInt (256);

    // nested(3) gives "[[[]]]": depth opening brackets, then as many closing ones.
    const auto nested = [] (int depth) {
        return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);
    };

    // Pads the 12-character object with spaces to exactly size characters; all of them are ASCII,
    // so padded(maxBytes) is maxBytes bytes long.
    const auto padded = [] (juce::int64 size) {
        const juce::String object (R"({"mix": 0.5})");
        return object + juce::String::repeatedString (" ", (int) (size - object.length()));
    };

    struct Case
    {
        const char* label;
        juce::MemoryBlock content;
        // Compact JSON of the read result; nullptr asks only that the result is not void.
        const char* expected;
    };
    const auto text = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };

    // read returns a {"data": …} wrapper as it is, without unwrapping, and skips a byte-order
    // mark. Both caps are inclusive: exactly maxBytes bytes or maxNesting levels still read, and
    // one more is refused. Half a million unclosed brackets give null. Digits too long for the
    // parser become null as values but stay whole inside strings and keys.
    const Case cases[] {
        { "object", text (R"({"mix": 0.5, "mode": "pp"})"), R"({"mix":0.5,"mode":"pp"})" },
        { "wrapper kept whole", text (R"({"data": {"mix": 1}})"), R"({"data":{"mix":1}})" },
        { "array", text ("[1, 2]"), "[1,2]" },
        { "number", text ("5"), "null" },
        { "not JSON", text ("{\"mix\": "), "null" },
        { "empty", text (""), "null" },
        { "binary", binary, "null" },
        { "byte-order mark", text (juce::String::fromUTF8 ("\xef\xbb\xbf") + R"({"a": 1})"), R"({"a":1})" },
        { "at the size cap", text (padded (PresetFile::maxBytes)), R"({"mix":0.5})" },
        { "past the size cap", text (padded (PresetFile::maxBytes + 1)), "null" },
        { "deepest allowed", text (nested (PresetFile::maxNesting)), nullptr },
        { "one level too deep", text (nested (PresetFile::maxNesting + 1)), "null" },
        { "stack-breaking depth", text (juce::String::repeatedString ("[", 500000)), "null" },
        // Numbers the parser's integer arithmetic cannot hold read as null, like any unusable value.
        { "whole part too long", text (R"({"hp": 123456789012345678901234567890, "mix": 0.5})"), R"({"hp":null,"mix":0.5})" },
        { "negative, spaced", text (R"({"hp": -  123456789012345678901234567890})"), R"({"hp":null})" },
        { "with a fraction", text (R"([99999999999999999999.5, 1e999999999999, -2E+00000000000000012])"), "[null,null,-2.0e12]" },
        { "in an array", text ("[1234567890123456789, 123456789012345678]"), "[null,123456789012345678]" },
        { "digits in texts kept", text (R"({"123456789012345678901": "123456789012345678901"})"),
          R"({"123456789012345678901":"123456789012345678901"})" },
        { "brackets in texts", text (R"({"a": ")" + juce::String::repeatedString ("[{", 200) + R"(\"[", "b": '{{{{'})"),
          nullptr },
    };

    for (const auto& c : cases)
    {
        // The same path serves every case; it is created empty, filled, read and deleted, so no
        // case sees bytes from the one before.
        const auto file = dir.getChildFile ("case.tolvane");
        ASSERT_TRUE (file.create());
        ASSERT_TRUE (file.appendData (c.content.getData(), c.content.getSize()));

        const auto value = PresetFile::read (file);

        if (c.expected != nullptr)
            EXPECT_EQ (json (value), juce::String (c.expected)) << c.label;
        else
            EXPECT_FALSE (value.isVoid()) << c.label;

        file.deleteFile();
    }
}

#if JUCE_LINUX || JUCE_BSD
// A named pipe, an endless device, a folder and a missing path must each come back void at once.
TEST (PresetFile, readSkipsWhatIsNotARegularFileWithoutBlocking)
{
    TempHome home;
    const auto dir = home.root.getChildFile ("files");
    dir.createDirectory();

    const auto pipe = dir.getChildFile ("pipe.tolvane");
    // mkfifo creates a named pipe readable and writable by the owner.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (PresetFile::read (pipe).isVoid()); // would block for ever if opened

    const auto endless = dir.getChildFile ("zero.tolvane");
    // A link to /dev/zero has no end and no regular file behind it.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (endless, false));
    EXPECT_TRUE (PresetFile::read (endless).isVoid());

    const auto folder = dir.getChildFile ("folder.tolvane");
    folder.createDirectory();
    EXPECT_TRUE (PresetFile::read (folder).isVoid());
    EXPECT_TRUE (PresetFile::read (dir.getChildFile ("missing.tolvane")).isVoid());

    // A link to a regular file is followed, even though the target ends in .json.
    const auto target = dir.getChildFile ("target.json");
    target.replaceWithText (R"({"mix": 0.25})");
    const auto link = dir.getChildFile ("link.tolvane");
    ASSERT_TRUE (target.createSymbolicLink (link, false));
    EXPECT_EQ (json (PresetFile::read (link)), R"({"mix":0.25})");
}

TEST (PresetFile, aFailedWriteLeavesTheEarlierFileWhole)
{
    TempHome home;
    const auto target = home.root.getChildFile ("Keep.tolvane");
    const auto earlier = juce::JSON::parse (R"({"mix": 0.5})");
    ASSERT_TRUE (PresetFile::write (target, earlier));
    // Kept to prove that the failed write below leaves these bytes untouched.
    const auto earlierBytes = bytesOf (target);

    // Cap the size of files this process may write, so the new text is cut short on disk.
    auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored just above, so going past the limit makes the write call fail instead of
    // ending the process; the old limit is saved for restoring.
    rlimit previousLimit {};
    getrlimit (RLIMIT_FSIZE, &previousLimit);
    rlimit limit = previousLimit;
    // Only the soft limit is lowered. The earlier file is 18 bytes ("{", CR LF, "  \"mix\": 0.5",
    // CR LF, "}"), while the new text is well past 32 bytes.
    limit.rlim_cur = 32;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limit), 0);

    const auto longer = juce::JSON::parse (R"({"time": 250, "fb": 0.13, "hp": 120, "lp": 6000, "mix": 0.4})");
    const auto written = PresetFile::write (target, longer);

    // Limit and handler are restored before any check, so a failing check cannot leave them set
    // for later tests.
    setrlimit (RLIMIT_FSIZE, &previousLimit);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (written);
    EXPECT_EQ (bytesOf (target), earlierBytes);
    // Only Keep.tolvane may remain in the home root: any temporary file of the failed write must
    // be gone.
    EXPECT_EQ (home.root.findChildFiles (juce::File::findFiles, false).size(), 1) << "temporary file left behind";

    // With the limit lifted, the same write succeeds, so the failure above came from the limit.
    ASSERT_TRUE (PresetFile::write (target, longer));
    EXPECT_EQ (bytesOf (target), asBytes (PresetFile::toBytes (longer)));
}

TEST (PresetFile, writeReplacesALinkInsteadOfWritingThroughIt)
{
    TempHome home;
    const auto outside = home.root.getChildFile ("outside.txt");
    outside.replaceWithText ("keep me");
    const auto target = home.root.getChildFile ("presets/x.tolvane");
    target.getParentDirectory().createDirectory();
    ASSERT_TRUE (outside.createSymbolicLink (target, false));

    // The target is a link to outside.txt; write must replace the link rather than write through
    // it.
    ASSERT_TRUE (PresetFile::write (target, juce::JSON::parse (R"({"mix": 1})")));

    EXPECT_EQ (outside.loadFileAsString(), "keep me");
    // The link is now a regular file holding exactly the new bytes.
    EXPECT_FALSE (target.isSymbolicLink());
    EXPECT_EQ (bytesOf (target), asBytes (PresetFile::toBytes (juce::JSON::parse (R"({"mix": 1})"))));
}
#endif
