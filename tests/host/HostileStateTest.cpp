// Hostile state blocks handed to the built plug-in through the VST3 host, as a DAW hands over
// whatever a damaged or hostile project file holds. Each case is a test of its own, run in a
// process of its own, so a crash or a hang of one cannot hide the others.

#include "HostedPluginTest.h"
#include "HostileXml.h"

#include <chrono>
#include <iostream>

namespace
{
// The host's own state of a component (what StateTest reads back), here around a given block.
juce::MemoryBlock hostStateAround (const juce::MemoryBlock& processorBlock)
{
    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (processorBlock.toBase64Encoding());

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (head, state);
    return state;
}

class HostileStateBlockInAHost : public HostedPluginTest,
                                 public ::testing::WithParamInterface<hostile::Fixture>
{
};

std::string nameOf (const ::testing::TestParamInfo<hostile::Fixture>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (HostileStateBlockInAHost, isRefusedAndChangesNothing)
{
    setParameter (*plugin, "time", 0.75f);
    setParameter (*plugin, "mix", 0.9f);

    juce::MemoryBlock before;
    plugin->getStateInformation (before);

    const auto state = hostStateAround (hostile::toMemory (hostile::stateBlockBytes (GetParam())));

    const auto start = std::chrono::steady_clock::now();
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::cout << GetParam().name << ": decided in " << took.count() << " ms (with the host's own unpacking)" << std::endl;

    juce::MemoryBlock after;
    plugin->getStateInformation (after);
    EXPECT_EQ (after, before);
    EXPECT_FLOAT_EQ (hosted::findParameter (*plugin, "time")->getValue(), 0.75f);
    EXPECT_FLOAT_EQ (hosted::findParameter (*plugin, "mix")->getValue(), 0.9f);
}

INSTANTIATE_TEST_SUITE_P (Fixtures, HostileStateBlockInAHost, ::testing::ValuesIn (hostile::stateBlocks()), nameOf);

// The route above reaches the plug-in: a plain block sent the same way is taken.
TEST_F (HostedPluginTest, aPlainBlockSentTheSameWayIsTaken)
{
    const auto text = std::string (R"(<?xml version="1.0" encoding="UTF-8"?> <TolvaneDelay><PARAM id="mix" value="0.25"/></TolvaneDelay>)");
    const auto state = hostStateAround (hostile::toMemory (hostile::block (text)));
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_NEAR (hosted::findParameter (*plugin, "mix")->getValue(), 0.25f, 1.0e-6f);
}
