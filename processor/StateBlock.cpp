#include "TolvaneAudioProcessor.h"
#include "XmlScreening.h"

#include <cmath>
#include <cstring>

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

bool hasChildFor (const juce::ValueTree& tree, const juce::String& paramId)
{
    for (const auto& child : tree)
        if (child.getProperty (idProperty).toString() == paramId)
            return true;

    return false;
}

// The value-tree state resets a parameter whose child is missing to its default, and would
// pass a non-finite value on to the parameter. Instead, both keep the parameter's current
// value: non-finite values are replaced, and missing children are appended (in ID order,
// as the value-tree state itself would append them) holding the current value.
void keepCurrentValuesWhereUnusable (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts,
                                     const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    juce::StringArray ids;

    for (auto* p : parameters)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            ids.add (withId->paramID);

    ids.sort (false);

    for (const auto& id : ids)
    {
        const auto current = apvts.getRawParameterValue (id)->load();

        for (auto child : tree)
        {
            if (child.getProperty (idProperty).toString() != id || ! child.hasProperty (valueProperty))
                continue;

            if (! std::isfinite ((float) (double) child.getProperty (valueProperty)))
                child.setProperty (valueProperty, (double) current, nullptr);
        }

        if (! hasChildFor (tree, id))
        {
            juce::ValueTree child ("PARAM");
            child.setProperty (idProperty, id, nullptr);
            child.setProperty (valueProperty, (double) current, nullptr);
            tree.appendChild (child, nullptr);
        }
    }
}
} // namespace

void TolvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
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

    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    uiTint.exchange (finiteOrZero (tree.getProperty (tintId, 0.0)));
    uiScale.exchange (finiteOrZero (tree.getProperty (scaleId, 0.0)));
    uiNeg.exchange ((bool) tree.getProperty (negId, false));

    keepCurrentValuesWhereUnusable (tree, apvts, getParameters());
    apvts.replaceState (tree);
}
