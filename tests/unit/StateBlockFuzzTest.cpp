#include <gtest/gtest.h>

#include "StateBlockHelpers.h"

#include <cmath>

using namespace stateblock;

namespace
{
// Every parameter must stay finite and inside its range, and the interface fields finite,
// whatever block a host hands over.
void expectSane (TolvaneAudioProcessor& p, const juce::String& what)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto raw = p.apvts.getRawParameterValue (ranged->paramID)->load();
        const auto& range = ranged->getNormalisableRange();
        ASSERT_TRUE (std::isfinite (raw) && raw >= range.start && raw <= range.end)
            << ranged->paramID << " = " << raw << " after " << what;
        ASSERT_TRUE (std::isfinite (ranged->getValue())) << ranged->paramID << " after " << what;
    }

    ASSERT_TRUE (std::isfinite (p.uiTint.load())) << what;
    ASSERT_TRUE (std::isfinite (p.uiScale.load())) << what;
}

const char* const hostileValues[] = { "nan", "-nan", "inf", "-inf", "1e40", "-1e40", "1e308", "",
                                      "abc", "0x10", "  7 ", "99999999999999999999", "-0", "1.#INF",
                                      "\xc3\xa9", "&lt;", "2.5e-50" };

// A valid block with attribute values, tags and structure swapped for hostile ones.
juce::String mutatedXml (juce::Random& rng, const juce::String& base)
{
    auto xml = base;

    for (int edits = rng.nextInt ({ 1, 8 }); --edits >= 0;)
    {
        switch (rng.nextInt (6))
        {
            case 0: // replace one value="..." text
            case 1:
            {
                const auto start = xml.indexOf (rng.nextInt (juce::jmax (1, xml.length())), "value=\"");

                const auto end = start >= 0 ? xml.indexOf (start + 7, "\"") : -1;

                if (end >= 0)
                {
                    xml = xml.replaceSection (start + 7, end - start - 7, hostileValues[rng.nextInt ((int) std::size (hostileValues))]);
                }
                break;
            }
            case 2: // hostile interface values
                xml = xml.replace ("uiScale=\"0.0\"", juce::String ("uiScale=\"") + hostileValues[rng.nextInt ((int) std::size (hostileValues))] + "\"")
                          .replace ("uiTint=\"0.0\"", juce::String ("uiTint=\"") + hostileValues[rng.nextInt ((int) std::size (hostileValues))] + "\"");
                break;
            case 3: // drop a slice
            {
                const auto a = rng.nextInt (juce::jmax (1, xml.length()));
                xml = xml.replaceSection (a, rng.nextInt (40), "");
                break;
            }
            case 4: // duplicate a slice
            {
                const auto a = rng.nextInt (juce::jmax (1, xml.length()));
                xml = xml.replaceSection (a, 0, xml.substring (a, a + rng.nextInt (80)));
                break;
            }
            default: // flip a character
            {
                const auto a = rng.nextInt (juce::jmax (1, xml.length()));
                xml = xml.replaceSection (a, 1, juce::String::charToString ((juce::juce_wchar) rng.nextInt ({ 1, 128 })));
                break;
            }
        }
    }

    return xml;
}
} // namespace

TEST (StateBlockFuzz, randomAndMutatedBlocksNeverBreakTheProcessor)
{
    juce::Random rng (20261212);
    TolvaneAudioProcessor reference;
    const auto baseXml = xmlText (write (reference));

    TolvaneAudioProcessor p;

    for (int i = 0; i < 20000; ++i)
    {
        juce::MemoryBlock block;

        switch (i % 3)
        {
            case 0: // raw random bytes, sometimes behind a valid magic
            {
                juce::MemoryOutputStream out;
                if (rng.nextBool())
                    out.writeInt (0x21324356);
                for (int n = rng.nextInt (300); --n >= 0;)
                    out.writeByte ((char) rng.nextInt (256));
                block = out.getMemoryBlock();
                break;
            }
            case 1: // a well-formed header around a mutated document
                block = make (mutatedXml (rng, baseXml));
                break;
            default: // a mutated document with a lying length field
            {
                const auto xml = mutatedXml (rng, baseXml);
                block = make (xml, rng.nextInt ({ -10, (int) xml.getNumBytesAsUTF8() * 2 }), rng.nextBool());
                break;
            }
        }

        restore (p, block);
        expectSane (p, "block " + juce::String (i));

        if (HasFatalFailure())
            return;

        // A written block must always restore into a fresh instance unchanged, and save as
        // itself, byte for byte.
        if (i % 100 == 0)
        {
            const auto written = write (p);
            TolvaneAudioProcessor copy;
            restore (copy, written);
            ASSERT_EQ (snapshot (copy), snapshot (p)) << "block " << i;
            ASSERT_EQ (xmlText (write (copy)), xmlText (written)) << "block " << i;
        }
    }
}
