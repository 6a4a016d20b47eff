#include "HostedPluginTest.h"

#include <cmath>

namespace
{
// Half-scale test audio, different on the two sides and well below the output limiter's
// threshold, so anything the plug-in adds or leaves out shows.
juce::AudioBuffer<float> stereoSignal (int numSamples, double sampleRate, juce::int64 seed)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    juce::Random random (seed);

    for (int n = 0; n < numSamples; ++n)
    {
        audio.setSample (0, n, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 441.0 * n / sampleRate));
        audio.setSample (1, n, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
    }

    return audio;
}

// Compares one channel exactly from a sample on; a failure says from where and by how much.
testing::AssertionResult samplesEqual (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected,
                                       int channel, int fromSample)
{
    int differing = 0, first = -1;
    float largest = 0.0f;

    for (int n = fromSample; n < expected.getNumSamples(); ++n)
    {
        const auto a = actual.getSample (channel, n);
        const auto e = expected.getSample (channel, n);

        if (! juce::exactlyEqual (a, e))
        {
            if (differing++ == 0)
                first = n;

            largest = juce::jmax (largest, std::abs (a - e));
        }
    }

    if (differing == 0)
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "channel " << channel << ": " << differing << " samples differ from "
                                       << first << " on, by up to " << largest;
}
} // namespace

// With Mix at 0 only the dry path reaches the output. Its gain fades in over 30 ms after
// the first preparation; from then on the output is the input, sample for sample.
TEST_F (HostedPluginTest, mixZeroPassesTheInputAfterTheFadeIn)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto instance = hosted::load (hosted::builtBundle(), rate, blockSize);
        setParameter (*instance, "mix", 0.0f);
        instance->prepareToPlay (rate, blockSize);

        const auto input = stereoSignal ((int) rate, rate, 1);
        auto output = input;
        hosted::processInBlocks (*instance, output, blockSize);

        const auto fadeIn = (int) (0.03 * rate);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_TRUE (samplesEqual (output, input, channel, fadeIn));
    }
}

// While the host's bypass is on, the plug-in's output is its input, whatever the echoes
// that were sounding when it began.
TEST_F (HostedPluginTest, hostBypassPassesStereoInput)
{
    plugin->prepareToPlay (sampleRate, blockSize);

    auto before = stereoSignal ((int) sampleRate / 2, sampleRate, 2);
    hosted::processInBlocks (*plugin, before, blockSize);

    setParameter (*plugin, "byps", 1.0f);

    const auto input = stereoSignal ((int) sampleRate, sampleRate, 3);
    auto output = input;
    hosted::processInBlocks (*plugin, output, blockSize);

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE (samplesEqual (output, input, channel, 0));
}

// The host's bypass freezes the engine: an echo that was still in the lines when the bypass
// began is heard once it ends, as late as the bypass lasted.
TEST_F (HostedPluginTest, echoesInTheLinesComeBackAfterTheHostBypass)
{
    for (const auto& [id, text] : { std::pair { "sync", "0" }, { "time", "250" }, { "wob", "0" }, { "fb", "0" }, { "mix", "1" }, { "pingpong", "0" } })
    {
        auto* parameter = hosted::findParameter (*plugin, id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }

    plugin->prepareToPlay (sampleRate, blockSize);

    // An impulse, then 100 ms of silence: the echo, due at 250 ms (where the delay starts
    // after preparation, so there is no glide), is still in the lines.
    const auto echoAt = (int) (0.25 * sampleRate);
    const auto before = (int) (0.1 * sampleRate);
    juce::AudioBuffer<float> audio (2, before);
    audio.clear();
    audio.setSample (0, 0, 0.5f);
    audio.setSample (1, 0, 0.5f);
    hosted::processInBlocks (*plugin, audio, blockSize);

    setParameter (*plugin, "byps", 1.0f);
    juce::AudioBuffer<float> bypassed (2, (int) sampleRate);
    bypassed.clear();
    hosted::processInBlocks (*plugin, bypassed, blockSize);
    EXPECT_EQ (bypassed.getMagnitude (0, bypassed.getNumSamples()), 0.0f);

    setParameter (*plugin, "byps", 0.0f);
    juce::AudioBuffer<float> after (2, echoAt);
    after.clear();
    hosted::processInBlocks (*plugin, after, blockSize);

    // The whole echo lands where the lines left off: the rest of the 250 ms after the bypass.
    const auto expectedAt = echoAt - before;
    EXPECT_EQ (after.getMagnitude (0, 0, expectedAt - 2), 0.0f);
    EXPECT_GT (after.getMagnitude (0, expectedAt - 2, 4), 0.1f);
    EXPECT_GT (after.getMagnitude (1, expectedAt - 2, 4), 0.1f);
}

// A mono input under the host's bypass is heard on the left only.
TEST_F (HostedPluginTest, hostBypassPlaysMonoInputOnTheLeft)
{
    juce::AudioProcessor::BusesLayout monoIn;
    monoIn.inputBuses.add (juce::AudioChannelSet::mono());
    monoIn.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (plugin->setBusesLayout (monoIn));

    setParameter (*plugin, "byps", 1.0f);
    plugin->prepareToPlay (sampleRate, blockSize);

    auto input = stereoSignal ((int) sampleRate / 2, sampleRate, 4);
    auto output = input;
    hosted::processInBlocks (*plugin, output, blockSize);

    EXPECT_TRUE (samplesEqual (output, input, 0, 0));

    juce::AudioBuffer<float> silence (2, input.getNumSamples());
    silence.clear();
    EXPECT_TRUE (samplesEqual (output, silence, 1, 0));
}
