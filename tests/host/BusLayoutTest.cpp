#include "HostedPluginTest.h"

namespace
{
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

// What a host may choose through the VST3 interface. VST3 lets a host switch any bus off
// (IComponent::activateBus), so a disabled input or output is always accepted there: JUCE's
// client then keeps the processor's own stereo layout, feeds it silence for the switched-off
// input and drops the switched-off output. Channel sets, which the host proposes with
// setBusArrangements, are the processor's to accept or refuse.
TEST_F (HostedPluginTest, busLayoutsTheHostCanChoose)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        Set in, out;
        bool supported;
    };

    const Case cases[] {
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), true },
        { "disabled in, stereo out", Set::disabled(), Set::stereo(), true },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "stereo in, disabled out", Set::stereo(), Set::disabled(), true },
        { "stereo in, 5.1 out", Set::stereo(), Set::create5point1(), false },
        { "5.1 in, stereo out", Set::create5point1(), Set::stereo(), false },
        { "mono in, mono out", Set::mono(), Set::mono(), false },
        { "two discrete in, stereo out", Set::discreteChannels (2), Set::stereo(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.supported) << c.name;

    // Asking changes nothing.
    EXPECT_EQ (plugin->getBusesLayout(), layoutOf (Set::stereo(), Set::stereo()));
}

TEST_F (HostedPluginTest, monoInputLayoutIsApplied)
{
    const auto monoIn = layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());

    ASSERT_TRUE (plugin->setBusesLayout (monoIn));
    EXPECT_EQ (plugin->getBusesLayout(), monoIn);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 1);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
}

TEST_F (HostedPluginTest, switchedOffInputIsHeardAsSilence)
{
    ASSERT_TRUE (plugin->setBusesLayout (layoutOf (juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo())));
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);

    plugin->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> audio (2, (int) sampleRate / 2);

    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (audio.getWritePointer (channel), 0.5f, audio.getNumSamples());

    hosted::processInBlocks (*plugin, audio, blockSize);

    EXPECT_EQ (audio.getMagnitude (0, audio.getNumSamples()), 0.0f);
}
