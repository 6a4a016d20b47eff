#include "TolvaneAudioProcessor.h"
#include "XmlScreening.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const juce::Identifier tintId { "uiTint" };
const juce::Identifier scaleId { "uiScale" };
const juce::Identifier negId { "uiNeg" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

// A restored number that is not finite would become a 0 x 0 window or a broken tint;
// it reads as unset instead.
float finiteOrZero (const juce::var& v)
{
    const auto f = (float) (double) v;
    return std::isfinite (f) ? f : 0.0f;
}

// The block's XML text as the framework reads it: min(N, size - 8) bytes from offset 8, ending
// earlier at a zero byte. Refused before anything parses it, when it is not a plain document
// of the kind this processor writes (valid UTF-8, complete, no DOCTYPE or processing
// instruction, within generous limits). Only the first maxBytes + 1 bytes are ever looked at.
bool holdsPlainDocument (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return false;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return false;

    const auto* text = static_cast<const char*> (data) + 8;
    const auto available = (size_t) juce::jmin (length, sizeInBytes - 8);
    const auto searched = juce::jmin (available, XmlScreening::ourFiles.maxBytes + 1);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, searched));
    const auto textLength = zero != nullptr ? (size_t) (zero - text) : searched;

    return XmlScreening::isPlainDocument (text, textLength);
}

juce::StringArray parameterIdsInOrder (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    juce::StringArray ids;

    for (auto* p : parameters)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            ids.add (withId->paramID);

    ids.sort (false);
    return ids;
}

// Puts into each parameter's children the value the parameter is to take, as a number, so that
// the tree never keeps a restored text ("5e+", "-1e38", "nan") that is not the value in force:
// a usable value is brought into the range and onto its steps; a child without a value takes
// the default. The value-tree state would reset a parameter whose child is missing to its
// default and pass a non-finite value on to the parameter; instead both keep the parameter's
// current value: missing children are appended (in ID order, as the value-tree state itself
// would append them) holding it. Returns the value each parameter is to take, in the order of
// `ids`: that of its last child, as the value-tree state attaches each parameter to the last.
std::vector<float> settleRestoredValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts,
                                         const juce::StringArray& ids)
{
    std::vector<float> targets;

    for (const auto& id : ids)
    {
        auto* parameter = apvts.getParameter (id);
        const auto& range = parameter->getNormalisableRange();
        const auto current = apvts.getRawParameterValue (id)->load();
        auto target = current;
        bool found = false;

        for (auto child : tree)
        {
            if (child.getProperty (idProperty).toString() != id)
                continue;

            found = true;
            auto value = parameter->convertFrom0to1 (parameter->getDefaultValue());

            if (child.hasProperty (valueProperty))
            {
                const auto restored = (float) (double) child.getProperty (valueProperty);
                value = std::isfinite (restored) ? range.snapToLegalValue (juce::jlimit (range.start, range.end, restored))
                                                 : current;
            }

            child.setProperty (valueProperty, (double) value, nullptr);
            target = value;
        }

        if (! found)
        {
            juce::ValueTree child ("PARAM");
            child.setProperty (idProperty, id, nullptr);
            child.setProperty (valueProperty, (double) current, nullptr);
            tree.appendChild (child, nullptr);
        }

        targets.push_back (target);
    }

    return targets;
}

// The value-tree state sets a parameter through its normalised value, and on the skewed ranges
// the way there and back can land a float step or two away from the value restored, so a
// restored block would not save as itself. The value in force is made exactly the restored one,
// and the live tree holds it too.
void holdExactly (juce::AudioProcessorValueTreeState& apvts, const juce::StringArray& ids, const std::vector<float>& values)
{
    for (int i = 0; i < ids.size(); ++i)
    {
        const auto value = values[(size_t) i];
        auto& raw = *apvts.getRawParameterValue (ids[i]);

        if (! juce::exactlyEqual (raw.load(), value))
            raw.store (value);

        for (auto child : apvts.state)
            if (child.getProperty (idProperty).toString() == ids[i])
                child.setProperty (valueProperty, (double) value, nullptr);
    }
}

// Each parameter's child is written with the value in force, whatever text the tree kept.
void writeValuesInForce (juce::ValueTree& state, juce::AudioProcessorValueTreeState& apvts)
{
    for (auto child : state)
        if (auto* raw = apvts.getRawParameterValue (child.getProperty (idProperty).toString()))
            child.setProperty (valueProperty, (double) raw->load(), nullptr);
}
} // namespace

void TolvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    writeValuesInForce (state, apvts);
    state.setProperty (tintId, (double) uiTint.load(), nullptr);
    state.setProperty (scaleId, (double) uiScale.load(), nullptr);
    state.setProperty (negId, uiNeg.load(), nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TolvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! holdsPlainDocument (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // The root's name is matched ignoring case (compared here, since JUCE's own hasTagName
    // asserts on a match of another case).
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    uiTint.exchange (finiteOrZero (tree.getProperty (tintId, 0.0)));
    uiScale.exchange (finiteOrZero (tree.getProperty (scaleId, 0.0)));
    uiNeg.exchange ((bool) tree.getProperty (negId, false));

    const auto ids = parameterIdsInOrder (getParameters());
    const auto values = settleRestoredValues (tree, apvts, ids);
    apvts.replaceState (tree);
    holdExactly (apvts, ids, values);
}
