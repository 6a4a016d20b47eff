/*
 * Checks the plug-in's state block from end to end: the exact bytes a fresh processor writes,
 * round trips that match bit for bit, and malformed blocks that are refused without changing
 * anything. Further cases pin down how the XML is read: the root tag's case, missing attributes,
 * the text uiNeg accepts, non-finite numbers, unknown children, and bytes after the text. They
 * also check that a save writes the values in force rather than the text that was restored. Blocks
 * are built with make and withRoot and compared through Snapshot. Many tests start from
 * moveEverything, so a value left unchanged proves a restore did nothing.
 */
#include <gtest/gtest.h>

#include "StateBlockHelpers.h"

using namespace stateblock;

namespace
{
// The exact text a fresh instance writes. Children are sorted by id, and each default is printed
// as a float widened to double, so fb's default shows as 0.1299999952316284.
const juce::String freshXml =
    R"(<?xml version="1.0" encoding="UTF-8"?> <TolvaneDelay uiTint="0.0" uiScale="0.0" uiNeg="0">)"
    R"(<PARAM id="agc" value="1.0"/><PARAM id="bypass" value="0.0"/><PARAM id="crazy" value="0.0"/>)"
    R"(<PARAM id="div" value="2.0"/><PARAM id="drive" value="0.0"/><PARAM id="dryKill" value="0.0"/>)"
    R"(<PARAM id="duck" value="0.0"/><PARAM id="fb" value="0.1299999952316284"/>)"
    R"(<PARAM id="hp" value="120.0000228881836"/><PARAM id="lp" value="6000.0"/>)"
    R"(<PARAM id="mix" value="0.4000000059604645"/><PARAM id="pan" value="0.0"/>)"
    R"(<PARAM id="pingpong" value="1.0"/><PARAM id="res" value="0.0"/><PARAM id="sat" value="1.0"/>)"
    R"(<PARAM id="satType" value="0.0"/><PARAM id="sync" value="1.0"/>)"
    R"(<PARAM id="time" value="249.9999847412109"/><PARAM id="width" value="1.0"/>)"
    R"(<PARAM id="wob" value="0.2000000029802322"/></TolvaneDelay>)";

// A processor moved away from every default, so that a refused restore is visible.
void moveEverything (TolvaneAudioProcessor& p)
{
    setRaw (p, "time", 777.0f);
    setRaw (p, "fb", 0.9f);
    setRaw (p, "hp", 300.0f);
    setRaw (p, "lp", 2000.0f);
    setRaw (p, "res", 7.5f);
    setRaw (p, "drive", 0.33f);
    setRaw (p, "wob", 0.6f);
    setRaw (p, "mix", 0.75f);
    setRaw (p, "width", 0.25f);
    setRaw (p, "pan", -0.4f);
    setRaw (p, "crazy", 0.1f);
    setRaw (p, "duck", 0.5f);
    setRaw (p, "pingpong", 0.0f);
    setRaw (p, "sat", 0.0f);
    setRaw (p, "satType", 2.0f);
    setRaw (p, "agc", 0.0f);
    setRaw (p, "dryKill", 1.0f);
    setRaw (p, "bypass", 1.0f);
    setRaw (p, "sync", 0.0f);
    setRaw (p, "div", 6.0f);
    p.uiTint = 0.37f;
    p.uiScale = 1.25f;
    p.uiNeg = true;
}

juce::String withRoot (const juce::String& attributes, const juce::String& children, const juce::String& tag = "TolvaneDelay")
{
    // Keeps the single space after the declaration that freshXml has. withRoot("", ...) therefore
    // yields "<TolvaneDelay >", a root with no attributes.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + " " + attributes + ">" + children + "</" + tag + ">";
}
} // namespace

TEST (StateBlock, freshInstanceWritesTheExactBlock)
{
    TolvaneAudioProcessor p;
    const auto block = write (p);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto xmlBytes = (int) freshXml.getNumBytesAsUTF8();

    // The 8 header bytes plus the trailing zero byte make up the 9 bytes that the length field
    // does not count.
    ASSERT_EQ ((int) block.getSize(), 9 + xmlBytes);
    EXPECT_EQ (juce::MemoryBlock (bytes, 4), juce::MemoryBlock ("VC2!", 4));
    // The length field is read little-endian and counts only the XML text.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) xmlBytes);
    EXPECT_EQ (xmlText (block), freshXml);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
}

TEST (StateBlock, writeOverwritesTheHostsBlockFromItsStart)
{
    TolvaneAudioProcessor p;
    // The 5000 bytes are filled with 0xab, so any old byte left after the write, or a write
    // appended after them, would make the block differ from one written into an empty block.
    juce::MemoryBlock block (5000, true);
    block.fillWith (0xab);
    p.getStateInformation (block);
    EXPECT_EQ (block, write (p));
}

TEST (StateBlock, roundTripIsBitForBit)
{
    TolvaneAudioProcessor source;
    moveEverything (source);
    source.uiTint = 0.123456789f;
    source.uiScale = 0.9700000286102295f;
    const auto block = write (source);

    TolvaneAudioProcessor restored;
    restore (restored, block);

    EXPECT_EQ (snapshot (restored), snapshot (source));
    // Saving the restored copy gives identical bytes, so the round trip loses nothing and reorders
    // nothing.
    EXPECT_EQ (write (restored), block);
    EXPECT_TRUE (xmlText (block).contains (R"(uiScale="0.9700000286102295")"));
}

TEST (StateBlock, refusedBlocksChangeNothing)
{
    const auto good = make (withRoot ("uiTint=\"0.5\"", R"(<PARAM id="fb" value="0.2"/>)"));
    const auto goodXml = withRoot ("uiTint=\"0.5\"", R"(<PARAM id="fb" value="0.2"/>)");

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };
    // Each case breaks one thing. "eight bytes" is the header alone. "cut short" keeps half the
    // block, losing the end tag and the zero byte. "length past a cut text" claims 5000 bytes for
    // 60 bytes of text with no zero byte. substring(0, 52) ends just after "<TolvaneDelay", 39
    // characters of declaration and space plus 13, which is inside the start tag.
    // dropLastCharacters(4) leaves "</TolvaneD".
    const Case cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", [&] { auto b = good; static_cast<char*> (b.getData())[0] = 'X'; return b; }() },
        { "zero length", make (goodXml, 0) },
        { "negative length", make (goodXml, -5) },
        { "other root", make (withRoot ("uiTint=\"0.5\"", R"(<PARAM id="fb" value="0.2"/>)", "OtherPlugin")) },
        { "not xml", make ("this is not xml at all") },
        { "cut short", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "length past a cut text", make (goodXml.substring (0, 60), 5000, false) },
        { "cut inside the root's start tag", make (goodXml.substring (0, 52)) },
        { "cut inside the root's end tag", make (goodXml.dropLastCharacters (4)) },
        { "repeated attribute", make (withRoot ("uiTint=\"0.5\"", R"(<PARAM id="fb" value="x" value="0.2"/>)")) },
    };

    for (const auto& c : cases)
    {
        TolvaneAudioProcessor p;
        moveEverything (p);
        // Taken after moveEverything, so any field a refused block touched would differ from this
        // snapshot.
        const auto before = snapshot (p);
        restore (p, c.block);
        EXPECT_EQ (snapshot (p), before) << c.what;
    }
}

TEST (StateBlock, rootTagIsMatchedIgnoringCaseAndKeptAsWritten)
{
    TolvaneAudioProcessor p;
    // The root tag is written in a different case from "TolvaneDelay".
    restore (p, make (withRoot ("uiTint=\"0.25\"", R"(<PARAM id="mix" value="0.9"/>)", "TOLVANEdelay")));

    EXPECT_EQ (p.uiTint.load(), 0.25f);
    EXPECT_FLOAT_EQ (readRawParameter (p.apvts, "mix"), 0.9f);
    // The tree keeps the tag as it was read, so the next save writes it back in the same case.
    EXPECT_TRUE (xmlText (write (p)).contains ("<TOLVANEdelay "));
}

TEST (StateBlock, missingInterfaceAttributesReadAsUnset)
{
    TolvaneAudioProcessor p;
    moveEverything (p);
    // The root has no interface attributes, so the fields set by moveEverything must go back to
    // unset rather than keep their values.
    restore (p, make (withRoot ("", R"(<PARAM id="mix" value="0.1"/>)")));

    EXPECT_EQ (p.uiTint.load(), 0.0f);
    EXPECT_EQ (p.uiScale.load(), 0.0f);
    EXPECT_FALSE (p.uiNeg.load());
    EXPECT_FLOAT_EQ (readRawParameter (p.apvts, "mix"), 0.1f);
}

TEST (StateBlock, negTextRules)
{
    struct Case
    {
        const char* text;
        bool expected;
    };
    // Leading and trailing whitespace and letter case are ignored. "yes" and any nonzero number
    // read as true. An empty text, "no", "0" and "false" read as false.
    const Case cases[] = {
        { "true", true },
        { "TRUE", true },
        { "yes", true },
        { "  yes ", true },
        { " True\t", true },
        { "2", true },
        { "1", true },
        { "no", false },
        { "0", false },
        { "", false },
        { "false", false },
    };

    for (const auto& c : cases)
    {
        TolvaneAudioProcessor p;
        // Each case starts from the opposite of its expected result, so a restore that left the
        // field alone fails.
        p.uiNeg = ! c.expected;
        restore (p, make (withRoot (juce::String ("uiNeg=\"") + c.text + "\"", "")));
        EXPECT_EQ (p.uiNeg.load(), c.expected) << "'" << c.text << "'";
    }
}

TEST (StateBlock, interfaceNumbersAreStoredUncheckedButFinite)
{
    struct Case
    {
        const char* tint;
        const char* scale;
        float expectedTint, expectedScale;
    };
    // Out-of-range numbers such as a tint of 5 or a scale of -1 are stored as they are.
    // Unparseable text and non-finite values become 0. 1e300 is finite as a double but not once
    // narrowed to a float, so it also becomes 0.
    const Case cases[] = {
        { "5", "-1", 5.0f, -1.0f },
        { "0.25", "abc", 0.25f, 0.0f },
        { "nan", "nan", 0.0f, 0.0f },
        { "inf", "-inf", 0.0f, 0.0f },
        { "1e300", "1.25", 0.0f, 1.25f }, // too big for a float: not finite once narrowed
    };

    for (const auto& c : cases)
    {
        TolvaneAudioProcessor p;
        // Both fields start nonzero, so each case must really overwrite them.
        p.uiTint = 0.5f;
        p.uiScale = 1.5f;
        restore (p, make (withRoot (juce::String ("uiTint=\"") + c.tint + "\" uiScale=\"" + c.scale + "\"", "")));
        EXPECT_EQ (p.uiTint.load(), c.expectedTint) << c.tint;
        EXPECT_EQ (p.uiScale.load(), c.expectedScale) << c.scale;
    }
}

TEST (StateBlock, missingChildrenKeepTheirValueAndChildrenWithoutValueTakeTheDefault)
{
    TolvaneAudioProcessor p;
    moveEverything (p);
    // mix gets a value. fb appears without a value and takes its default, 0.13 as in freshXml.
    // Parameters that are not listed keep moveEverything's values, such as time 777, pan -0.4 and
    // satType 2.
    restore (p, make (withRoot ("", R"(<PARAM id="mix" value="0.1"/><PARAM id="fb"/>)")));

    EXPECT_FLOAT_EQ (readRawParameter (p.apvts, "mix"), 0.1f);
    EXPECT_FLOAT_EQ (readRawParameter (p.apvts, "fb"), 0.13f);
    EXPECT_FLOAT_EQ (readRawParameter (p.apvts, "time"), 777.0f);
    EXPECT_FLOAT_EQ (readRawParameter (p.apvts, "pan"), -0.4f);
    EXPECT_EQ (readRawParameter (p.apvts, "satType"), 2.0f);

    // The restored children come first, then the missing ones in ID order.
    juce::StringArray ids;
    // Child order is read back from the next save, not from the processor.
    if (const auto xml = juce::parseXML (xmlText (write (p))))
        for (auto* child : xml->getChildIterator())
            ids.add (child->getStringAttribute ("id"));

    EXPECT_EQ (ids.joinIntoString (" "),
               "mix fb agc bypass crazy div drive dryKill duck hp lp pan pingpong res sat satType sync time width wob");
}

TEST (StateBlock, nonFiniteParameterValuesKeepTheCurrentValue)
{
    for (const auto* text : { "nan", "inf", "-inf", "NaN" })
    {
        TolvaneAudioProcessor p;
        moveEverything (p);
        const auto before = snapshot (p);
        // The attributes repeat moveEverything's interface values, so only the non-finite time and
        // div values could change the snapshot.
        restore (p, make (withRoot ("uiTint=\"0.37\" uiScale=\"1.25\" uiNeg=\"1\"",
                                    juce::String (R"(<PARAM id="time" value=")") + text + R"("/><PARAM id="div" value=")" + text + R"("/>)")));
        EXPECT_EQ (snapshot (p), before) << text;
    }
}

TEST (StateBlock, unknownChildrenAndAttributesStayInTheTree)
{
    TolvaneAudioProcessor p;
    restore (p, make (withRoot (R"(extra="x" uiTint="0.5")", R"(<PARAM id="ghost" value="3.0"/><PARAM id="mix" value="0.5"/>)")));
    // Changed after the restore, so the save must write 0.75 over the 0.5 held in the kept tree.
    p.uiTint = 0.75f;

    const auto xml = xmlText (write (p));
    // The unknown attribute keeps its place first. uiScale and uiNeg, which were absent from the
    // restored text, are added after uiTint, and the ghost child stays ahead of mix.
    EXPECT_TRUE (xml.contains (R"(<TolvaneDelay extra="x" uiTint="0.75" uiScale="0.0" uiNeg="0"><PARAM id="ghost" value="3.0"/><PARAM id="mix" value="0.5"/>)"))
        << xml;

    // ...and in every later block too.
    TolvaneAudioProcessor second;
    restore (second, write (p));
    EXPECT_TRUE (xmlText (write (second)).contains (R"(<PARAM id="ghost" value="3.0"/>)"));
}

TEST (StateBlock, trailingBytesAndMissingZeroByteAreIgnored)
{
    const auto xml = withRoot ("uiTint=\"0.5\"", R"(<PARAM id="mix" value="0.9"/>)");
    const auto length = (int) xml.getNumBytesAsUTF8();

    auto trailing = make (xml);
    // Bytes after the zero byte, including an angle-bracket tag, must not be read as part of the
    // XML.
    trailing.append ("garbage<after>", 14);

    // Four blocks: a plain one, one with trailing bytes, one with no zero byte, and one whose
    // length claims 1000 bytes past the block's end. All four hold complete text. The refused
    // "length past a cut text" case differs because its text is incomplete.
    const juce::MemoryBlock blocks[] = { make (xml), trailing, make (xml, length, false), make (xml, length + 1000, false) };

    for (const auto& block : blocks)
    {
        TolvaneAudioProcessor p;
        restore (p, block);
        EXPECT_EQ (p.uiTint.load(), 0.5f);
        EXPECT_FLOAT_EQ (readRawParameter (p.apvts, "mix"), 0.9f);
    }
}

TEST (StateBlock, textEndsAtTheFirstZeroByte)
{
    const auto xml = withRoot ("uiTint=\"0.5\"", "");
    // The length claims 20 bytes beyond the text, covering the zero byte and the appended
    // "<junk>", but reading stops at the zero byte.
    auto block = make (xml, (int) xml.getNumBytesAsUTF8() + 20);
    block.append ("<junk>", 6);

    TolvaneAudioProcessor p;
    restore (p, block);
    EXPECT_EQ (p.uiTint.load(), 0.5f);
}

TEST (StateBlock, aSaveWritesTheValuesInForceNotTheTextRestored)
{
    struct Case
    {
        const char* id;
        const char* text;
        const char* written;
    };
    // Values are parsed, then clamped or snapped. "5e+" is read as 5 and raised to time's minimum
    // of 20. lp's 99999 drops to its top of 18000. satType's 1.6 goes to choice 2 and sync's 0.2
    // to 0. A leading space is accepted. hp's text, though longer than a float prints, round-trips
    // to the same float.
    const Case cases[] = {
        { "time", "5e+", "20.0" }, // read as 5, clamped to the minimum
        { "fb", "-1e38", "0.0" },
        { "lp", "99999", "18000.0" },
        { "satType", "1.6", "2.0" },
        { "sync", "0.2", "0.0" },
        { "mix", " 0.25", "0.25" },
        { "hp", "120.0000457763672", "120.0000457763672" }, // kept exactly, not moved a float step
    };

    for (const auto& c : cases)
    {
        TolvaneAudioProcessor p;
        restore (p, make (withRoot ("", juce::String ("<PARAM id=\"") + c.id + "\" value=\"" + c.text + "\"/>")));

        const auto written = juce::String ("<PARAM id=\"") + c.id + "\" value=\"" + c.written + "\"/>";
        EXPECT_TRUE (xmlText (write (p)).contains (written)) << c.id << " " << c.text << ": " << xmlText (write (p));
        // The value in force equals the written text parsed back, so the save reflects the
        // parameter rather than the restored string.
        EXPECT_EQ (readRawParameter (p.apvts, c.id), juce::String (c.written).getFloatValue()) << c.id;
    }
}

// Whatever the values, a saved block restores into a fresh instance that saves it again byte
// for byte, and holds the same values bit for bit.
TEST (StateBlock, aSavedBlockIsAFixedPointOfRestoreAndSave)
{
    // A fixed seed makes every one of the 500 cases repeat from run to run.
    juce::Random rng (7);
    juce::StringArray ids;
    TolvaneAudioProcessor reference;

    for (auto* param : reference.getParameters())
        ids.add (dynamic_cast<juce::RangedAudioParameter*> (param)->paramID);

    for (int i = 0; i < 500; ++i)
    {
        TolvaneAudioProcessor p;
        juce::String nearDefaults;

        for (const auto& id : ids)
        {
            auto* param = p.apvts.getParameter (id);

            // About half the parameters get a random normalised value; the rest land a few float
            // steps from their default.
            if (rng.nextBool())
            {
                param->setValueNotifyingHost (rng.nextFloat());
                continue;
            }

            // Near the default, where the framework skips changes within its own tolerance.
            auto value = param->convertFrom0to1 (param->getDefaultValue());

            // steps falls in -4..4. Each pass moves value one representable float up or down and
            // brings steps one nearer zero, so steps 3 moves three floats up, and 0 leaves the
            // default exact.
            for (int steps = rng.nextInt ({ -4, 5 }); steps != 0; steps += steps > 0 ? -1 : 1)
                value = std::nextafter (value, steps > 0 ? 1.0e9f : -1.0e9f);

            // Twenty significant digits let the text parse back to the very same float.
            nearDefaults << "<PARAM id=\"" << id << "\" value=\"" << juce::String ((double) value, 20) << "\"/>";
        }

        restore (p, make (withRoot ("", nearDefaults)));

        const auto block = write (p);
        TolvaneAudioProcessor copy;
        restore (copy, block);
        // ASSERT ends the test at the first failing case, which the message names.
        ASSERT_EQ (xmlText (write (copy)), xmlText (block)) << "case " << i;
        ASSERT_EQ (snapshot (copy), snapshot (p)) << "case " << i;
    }
}
