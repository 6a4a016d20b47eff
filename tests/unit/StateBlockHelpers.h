/*
 * Helpers that build state blocks by hand and pass them through a TolvaneAudioProcessor. A block
 * is a magic int, a length int, the UTF-8 XML text and an optional zero byte. getStateInformation
 * and setStateInformation do the writing and restoring. Snapshot records every ranged parameter's
 * raw value plus uiTint, uiScale and uiNeg, so a test can compare a processor before and after a
 * restore.
 */
#pragma once

#include "ParameterLayout.h"
#include "TolvaneAudioProcessor.h"

#include <map>

// Builds and inspects plug-in state blocks (magic, length, XML text, zero byte).
namespace stateblock
{
// lengthField is written as given and never checked against the text, so tests can build blocks
// whose length lies, is zero or is negative.
inline juce::MemoryBlock make (const juce::String& xml, int lengthField, bool withZeroByte = true)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (lengthField);
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());

    if (withZeroByte)
        out.writeByte (0);

    return out.getMemoryBlock();
}

inline juce::MemoryBlock make (const juce::String& xml)
{
    // The length is the UTF-8 byte count rather than the character count, so text with multi-byte
    // characters still gets a matching length.
    return make (xml, (int) xml.getNumBytesAsUTF8());
}

inline juce::MemoryBlock write (TolvaneAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restore (TolvaneAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

inline juce::String xmlText (const juce::MemoryBlock& block)
{
    // Skips the 8 header bytes and drops the final byte, which is taken to be the zero byte. The
    // block must therefore hold at least 9 bytes.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// Every parameter's raw value plus the three interface fields, for before/after comparisons.
struct Snapshot
{
    std::map<juce::String, float> raw;
    float tint = 0, scale = 0;
    bool neg = false;

    // Exact: a restore must give back the same bits.
    bool operator== (const Snapshot& o) const
    {
        return raw == o.raw && juce::exactlyEqual (tint, o.tint) && juce::exactlyEqual (scale, o.scale) && neg == o.neg;
    }
};

inline std::ostream& operator<< (std::ostream& os, const Snapshot& s)
{
    for (const auto& [id, value] : s.raw)
        os << id << "=" << value << " ";

    return os << "tint=" << s.tint << " scale=" << s.scale << " neg=" << s.neg;
}

inline Snapshot snapshot (TolvaneAudioProcessor& p)
{
    Snapshot s;

    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            s.raw[ranged->paramID] = p.apvts.getRawParameterValue (ranged->paramID)->load();

    s.tint = p.uiTint.load();
    s.scale = p.uiScale.load();
    s.neg = p.uiNeg.load();
    return s;
}

inline void setRaw (TolvaneAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.apvts.getParameter (id);
    // The plain value is mapped into 0..1 first, because setValueNotifyingHost takes a normalised
    // value.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}
} // namespace stateblock
