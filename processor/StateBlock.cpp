#include "TolvaneAudioProcessor.h"

#include <cmath>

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

// JUCE's parser takes a text cut off inside the root's start or end tag as a whole
// document; such a block is refused like any other broken one. Only called once
// getXmlFromBinary has accepted the header.
bool textEndsWithATag (const void* data, int sizeInBytes)
{
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length));
    return text.trimEnd().endsWithChar ('>');
}

// Repeated attribute names make a document ill-formed, but JUCE's parser keeps them all,
// and the parameters would then read one copy while later blocks write the other.
bool hasRepeatedAttributes (const juce::XmlElement& element)
{
    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! names.addIfNotAlreadyThere (element.getAttributeName (i)))
            return true;

    for (const auto* child : element.getChildIterator())
        if (hasRepeatedAttributes (*child))
            return true;

    return false;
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
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // The root tag matches in any letter case. (XmlElement::hasTagName() does too, but asserts
    // when the case differs.)
    if (xml == nullptr || ! textEndsWithATag (data, sizeInBytes) || hasRepeatedAttributes (*xml)
        || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    uiTint.exchange (finiteOrZero (tree.getProperty (tintId, 0.0)));
    uiScale.exchange (finiteOrZero (tree.getProperty (scaleId, 0.0)));
    uiNeg.exchange ((bool) tree.getProperty (negId, false));

    keepCurrentValuesWhereUnusable (tree, apvts, getParameters());
    apvts.replaceState (tree);
}
