/*
 * Checks the fixed answers the processor gives a host: its name, tail, MIDI and editor flags, and
 * its single program, which cannot be renamed. It also checks its one stereo input bus and one
 * stereo output bus, which bus layouts it accepts, and the starting values of the fields it
 * publishes. Each test builds a fresh processor and never prepares it, so every value checked
 * comes from construction alone.
 */
#include <gtest/gtest.h>

#include "TolvaneAudioProcessor.h"

using Set = juce::AudioChannelSet;

TEST (Processor, reportsWhatHostsAsk)
{
    TolvaneAudioProcessor p;
    EXPECT_EQ (p.getName(), "Tolvane Delay");
    // The tail is compared as an exact double, so it must be exactly ten seconds.
    EXPECT_EQ (p.getTailLengthSeconds(), 10.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    // nullptr means the processor names none of its parameters as its bypass.
    EXPECT_EQ (p.getBypassParameter(), nullptr);

    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    // An index past the single program yields an empty name rather than failing.
    EXPECT_EQ (p.getProgramName (5), "");
    // Selecting a program that does not exist and renaming the only one are both ignored: the
    // current program stays 0 and its name stays Default.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
}

TEST (Processor, declaresStereoInputAndOutputBuses)
{
    TolvaneAudioProcessor p;
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabledByDefault());
    // The layout is fixed: no input bus may be added and the output bus may not be removed.
    EXPECT_FALSE (p.canAddBus (true));
    EXPECT_FALSE (p.canRemoveBus (false));
}

// Only a single stereo output fed by a single mono or stereo input is accepted. Each other row
// changes one side to a disabled, absent, wider or discrete-channel bus.
TEST (Processor, busRule)
{
    struct Case
    {
        const char* what;
        juce::Array<Set> in, out;
        bool supported;
    };
    const Case cases[] = {
        { "stereo in, stereo out", { Set::stereo() }, { Set::stereo() }, true },
        { "mono in, stereo out", { Set::mono() }, { Set::stereo() }, true },
        { "disabled in, stereo out", { Set::disabled() }, { Set::stereo() }, false },
        { "no input bus, stereo out", {}, { Set::stereo() }, false },
        { "stereo in, mono out", { Set::stereo() }, { Set::mono() }, false },
        { "stereo in, disabled out", { Set::stereo() }, { Set::disabled() }, false },
        { "stereo in, no output bus", { Set::stereo() }, {}, false },
        { "stereo in, 5.1 out", { Set::stereo() }, { Set::create5point1() }, false },
        { "two discrete in, stereo out", { Set::discreteChannels (2) }, { Set::stereo() }, false },
        { "stereo in, two discrete out", { Set::stereo() }, { Set::discreteChannels (2) }, false },
        { "5.1 in, stereo out", { Set::create5point1() }, { Set::stereo() }, false },
    };

    TolvaneAudioProcessor p;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.in;
        layout.outputBuses = c.out;
        // The case label is streamed into the failure message, so a failing row names itself.
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported) << c.what;
    }
}

TEST (Processor, publishedFieldsStartAtTheirDefaults)
{
    TolvaneAudioProcessor p;
    EXPECT_EQ (p.meterLeft.load(), 0.0f);
    EXPECT_EQ (p.meterRight.load(), 0.0f);
    EXPECT_EQ (p.gainReductionDb.load(), 0.0f);
    EXPECT_EQ (p.hostBpm.load(), 120.0f);
    EXPECT_FALSE (p.hostPlaying.load());
    EXPECT_EQ (p.hostTimeSeconds.load(), 0.0);
    EXPECT_EQ (p.uiTint.load(), 0.0f);
    EXPECT_EQ (p.uiScale.load(), 0.0f);
    EXPECT_FALSE (p.panicRequested.load());
    EXPECT_FALSE (p.uiNeg.load());
    // Before prepare, the delay line has length 0 and the sample rate holds its 44100 default.
    EXPECT_EQ (p.delayLineLength, 0);
    EXPECT_EQ (p.currentSampleRate, 44100.0);
    EXPECT_TRUE (p.saturationOn);

    // The test requires these atomics to be lock-free, so loading or storing them never takes a
    // lock.
    EXPECT_TRUE (p.meterLeft.is_lock_free());
    EXPECT_TRUE (p.hostTimeSeconds.is_lock_free());
    EXPECT_TRUE (p.panicRequested.is_lock_free());
}
