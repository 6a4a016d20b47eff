#include "HostedPluginTest.h"

namespace
{
// The host keeps the VST3 component's state, base64-encoded, in an XML block of its own.
// JUCE's VST3 client writes the processor's state block at the start of it and appends
// private data (the framework's bypass) after that; this returns the processor's block:
// magic "VC2!", the length N of the XML text, the text, a zero byte.
juce::MemoryBlock processorBlock (const juce::MemoryBlock& hostState)
{
    const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText());

    const auto* bytes = static_cast<const juce::uint8*> (component.getData());

    if (component.getSize() < 9 || juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return {};

    const auto textLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (9 + textLength > component.getSize() || bytes[8 + textLength] != 0)
        return {};

    return { bytes, 9 + textLength };
}

double storedValue (const juce::XmlElement& root, const juce::String& id)
{
    for (auto* param : root.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            return param->getDoubleAttribute ("value");

    ADD_FAILURE() << "no PARAM " << id;
    return 0.0;
}
} // namespace

TEST_F (HostedPluginTest, stateRestoresIntoASecondInstance)
{
    struct Change
    {
        const char* id;
        float normalised;
        double stored; // the real-world value in the state block
    };

    const Change changes[] {
        { "time", 0.75f, 830.3 },
        { "fb", 0.5f, 0.55 },
        { "mix", 0.0f, 0.0 },
        { "pingpong", 0.0f, 0.0 },
        { "satType", 1.0f, 2.0 },
        { "div", 5.0f / 7.0f, 5.0 },
    };

    for (const auto& c : changes)
        setParameter (*plugin, c.id, c.normalised);

    // The framework's bypass travels in the VST3 client's private data, beside the block.
    setParameter (*plugin, "byps", 1.0f);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    auto second = load();
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto& original = plugin->getParameters();
    const auto& restored = second->getParameters();
    ASSERT_EQ (restored.size(), original.size());

    for (int i = 0; i < original.size(); ++i)
        EXPECT_FLOAT_EQ (restored[i]->getValue(), original[i]->getValue()) << original[i]->getName (100);

    for (const auto& c : changes)
        EXPECT_NEAR (hosted::findParameter (*second, c.id)->getValue(), c.normalised, 1.0e-6f) << c.id;

    EXPECT_EQ (second->getBypassParameter()->getValue(), 1.0f);

    // What the second instance saves is what it was given, byte for byte.
    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);

    const auto block = processorBlock (saved);
    ASSERT_FALSE (block.isEmpty()) << "no state block of the processor in the host's state";
    EXPECT_EQ (processorBlock (savedAgain), block);
    EXPECT_EQ (savedAgain, saved);

    const auto root = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("TolvaneDelay"));
    EXPECT_EQ (root->getNumChildElements(), 20);

    for (const auto& c : changes)
        EXPECT_NEAR (storedValue (*root, c.id), c.stored, 0.05) << c.id;
}
