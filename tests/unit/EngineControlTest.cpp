/*
 * Unit tests of the audio engine's control side. Each test builds a fresh EngineFixture, writes
 * raw parameter values, prepares at a sample rate and pushes blocks through processBlock. Most
 * checks read the processor's internal state directly (delay lines, smoother targets, followers,
 * meters and host atomics) rather than judging the output sound. Any FakePlayHead attached is
 * detached with setPlayHead (nullptr) at the end, so the processor keeps no pointer to it once it
 * is destroyed. Parameterised suites cover delay time, filter settings and the gain ramp laws.
 */
#include <gtest/gtest.h>

#include <limits>

#include "EngineFixture.h"

namespace
{
// Passed as a host tempo to check that a tempo which is not a number falls back.
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

TEST (Preparation, sizesAndClearsTheLines)
{
    // Each rate is paired with the line length the engine must choose for it.
    for (const auto& [rate, length] : { std::pair { 44100.0, 198458 }, std::pair { 48000.0, 216008 }, std::pair { 192000.0, 864008 } })
    {
        EngineFixture e;
        e.prepare (rate);
        // Filling the lines with noise and then preparing again proves that preparation clears old
        // contents, not just that fresh vectors start at zero.
        e.run (noise (e.samples (0.5), 0.5f, 1));
        e.prepare (rate);

        EXPECT_EQ (e.processor.delayLineLength, length);
        // Each line holds delayLineGuard slots beyond its length, and the loop below checks every
        // slot, guard included.
        ASSERT_EQ (e.processor.delayLineLeft.size(), length + TolvaneAudioProcessor::delayLineGuard);
        ASSERT_EQ (e.processor.delayLineRight.size(), length + TolvaneAudioProcessor::delayLineGuard);
        EXPECT_EQ (e.processor.writeIndex, 0);
        // The smoothed delay restarts at a quarter second: 11025 samples at 44.1 kHz, 48000 at 192
        // kHz.
        EXPECT_EQ (e.processor.smoothedDelayLeft, (float) (0.25 * rate));
        EXPECT_EQ (e.processor.smoothedDelayRight, (float) (0.25 * rate));

        for (int i = 0; i < e.processor.delayLineLeft.size(); ++i)
            ASSERT_EQ (e.processor.delayLineLeft[i] + e.processor.delayLineRight[i], 0.0f) << rate << " Hz, slot " << i;
    }
}

TEST (Preparation, firstPreparationFadesInSecondDoesNot)
{
    // Fade length in samples per rate: 1323 at 44.1 kHz and 1440 at 48 kHz, both 0.03 s.
    for (const auto& [rate, rampLength] : { std::pair { 44100.0, 1323 }, std::pair { 48000.0, 1440 } })
    {
        EngineFixture e;
        e.set ("mix", 0.0f); // dry only: the output is the dry ramp times the input
        e.prepare (rate);
        const std::vector<float> level ((size_t) rampLength + 200, 0.5f);
        auto out = e.run (level)[0];

        for (int i = 0; i < rampLength; ++i)
            ASSERT_NEAR (out[(size_t) i], 0.5f * (float) (i + 1) / (float) rampLength, 1.0e-5f) << rate << " Hz, sample " << i;

        // The second-to-last ramp sample must still be below full level, so the ramp cannot be
        // shorter than expected.
        EXPECT_LT (out[(size_t) rampLength - 2], 0.5f);
        EXPECT_EQ (out[(size_t) rampLength - 1], 0.5f);
        EXPECT_EQ (out.back(), 0.5f);

        // Preparing the same processor again must leave the dry path at full level from its first
        // sample.
        e.prepare (rate);
        out = e.run (level)[0];
        EXPECT_EQ (out[0], 0.5f) << "a second preparation must not fade in again";
    }
}

TEST (Preparation, restartsTheGlideAndForgetsOldEchoes)
{
    EngineFixture e;
    // Echo-only settings with a free 100 ms echo time: 4410 samples at 44.1 kHz, 4800 at 48 kHz.
    e.plainEchoes();
    e.set ("sync", 0.0f);
    e.set ("time", 100.0f);
    e.prepare (44100.0);
    e.silence (e.samples (1.0));
    e.run (impulse (64));
    // Re-preparing at 48 kHz resets the glide to a quarter second (12000 samples) and must drop
    // the impulse already in the line.
    e.prepare (48000.0);
    EXPECT_EQ (e.processor.smoothedDelayLeft, 12000.0f);

    // With nothing echoing in 1.5 s, the impulse is known to have been cleared, and by then the
    // glide has come down to 4800 samples.
    const auto out = e.silence (e.samples (1.5));
    EXPECT_EQ (peakOf (out[0]), 0.0f);
    EXPECT_EQ (peakOf (out[1]), 0.0f);
    EXPECT_NEAR (e.processor.smoothedDelayLeft, 4800.0f, 1.0f) << "glides from 250 ms to the current echo time";
}

TEST (BlockGuards, unpreparedOrEmptyBlocksAreLeftAlone)
{
    EngineFixture e;
    FakePlayHead host;
    host.bpm = 90.0;
    host.playing = true;
    e.processor.setPlayHead (&host);
    // Set before any preparation to see whether an unprepared or empty block consumes it.
    e.processor.panicRequested = true;

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.setSample (0, 3, 0.7f);
    buffer.setSample (1, 5, std::numeric_limits<float>::quiet_NaN());
    // Called without prepareToPlay: the block must come back unchanged, NaN included.
    e.processor.processBlock (buffer, e.midi);
    EXPECT_EQ (buffer.getSample (0, 3), 0.7f);
    EXPECT_TRUE (std::isnan (buffer.getSample (1, 5))) << "an unprepared block is not touched at all";

    e.prepare (44100.0);
    juce::AudioBuffer<float> empty (2, 0);
    // A zero-length block after preparation reads neither the play head nor the panic flag, so the
    // host values keep their defaults of 120 bpm and not playing.
    e.processor.processBlock (empty, e.midi);

    EXPECT_EQ (e.processor.hostBpm.load(), 120.0f);
    EXPECT_FALSE (e.processor.hostPlaying.load());
    EXPECT_TRUE (e.processor.panicRequested.load());
    EXPECT_EQ (e.processor.meterLeft.load(), 0.0f);

    // One real sample is enough to take the host's 90 bpm and transport state and to carry out the
    // pending panic.
    e.silence (1);
    EXPECT_EQ (e.processor.hostBpm.load(), 90.0f);
    EXPECT_TRUE (e.processor.hostPlaying.load());
    EXPECT_FALSE (e.processor.panicRequested.load());
    e.processor.setPlayHead (nullptr);
}

TEST (PlayHead, publishesWhatTheHostReports)
{
    EngineFixture e;
    FakePlayHead host;
    e.processor.setPlayHead (&host);
    e.prepare (44100.0);

    // Tempo, position and transport are copied into the atomics on each block.
    host.bpm = 133.0;
    host.seconds = 12.5;
    host.playing = true;
    e.silence (8);
    EXPECT_EQ (e.processor.hostBpm.load(), 133.0f);
    EXPECT_EQ (e.processor.hostTimeSeconds.load(), 12.5);
    EXPECT_TRUE (e.processor.hostPlaying.load());

    // No tempo and no time (as in the standalone program): both keep their values.
    host.bpm.reset();
    host.seconds.reset();
    host.playing = false;
    e.silence (8);
    EXPECT_EQ (e.processor.hostBpm.load(), 133.0f);
    EXPECT_EQ (e.processor.hostTimeSeconds.load(), 12.5);
    EXPECT_FALSE (e.processor.hostPlaying.load());

    // Without any position the tempo keeps its last value and playing reads false, even though the
    // fake host says 60 bpm and playing.
    host.hasPosition = false;
    host.bpm = 60.0;
    host.playing = true;
    e.silence (8);
    EXPECT_EQ (e.processor.hostBpm.load(), 133.0f);
    EXPECT_FALSE (e.processor.hostPlaying.load());
    e.processor.setPlayHead (nullptr);
}

struct DelayTimeCase
{
    bool sync;
    std::optional<double> bpm; // none: no play head at all
    // division is an index clamped to 0..7; timeMs is read only with sync off.
    float division, timeMs, expectedMs;
};

class DelayTime : public ::testing::TestWithParam<DelayTimeCase>
{};

// The smoothed delay settles on the echo time, short of it (from either side) by no more than
// the smoother's stall bound (glideStallBound).
TEST_P (DelayTime, glideSettlesOnTheEchoTime)
{
    const auto c = GetParam();
    EngineFixture e;
    FakePlayHead host;
    host.bpm = c.bpm;

    // Cases without a tempo leave the play head unset, so the engine sees no host at all.
    if (c.bpm)
        e.processor.setPlayHead (&host);

    e.set ("sync", c.sync ? 1.0f : 0.0f);
    e.set ("div", c.division);
    e.set ("time", c.timeMs);
    e.prepare (44100.0);
    // 2.5 s of silence lets the glide reach its target from the quarter-second start, up to the
    // stall bound.
    e.silence (e.samples (2.5));

    // Milliseconds to samples at 44.1 kHz: 250 ms becomes 11025 samples.
    const auto expected = c.expectedMs * 44.1f;
    EXPECT_NEAR (e.processor.smoothedDelayLeft, expected, glideStallBound (expected, 44100.0) + 0.01f);
    // Both sides glide toward the same target, so they must match exactly.
    EXPECT_EQ (e.processor.smoothedDelayLeft, e.processor.smoothedDelayRight);
    e.processor.setPlayHead (nullptr);
}

INSTANTIATE_TEST_SUITE_P (
    SyncAndTime, DelayTime,
    ::testing::Values (DelayTimeCase { true, std::nullopt, 2, 0, 250.0f }, // 120 bpm until a host reports one
                       DelayTimeCase { true, 0.0, 0, 0, 750.0f }, // tempo 0 reads as 20 bpm
                       DelayTimeCase { true, nan, 1, 0, 1000.0f }, // not a number: 20 bpm
                       DelayTimeCase { true, -40.0, 2, 0, 1500.0f }, // negative: 20 bpm
                       DelayTimeCase { true, 0.0, 3, 0, 2000.0f }, // longer divisions cap at 2 s
                       DelayTimeCase { true, nan, 7, 0, 2000.0f },
                       DelayTimeCase { true, 999.0, 0, 0, 20.0f }, // 15.02 ms rises to 20
                       DelayTimeCase { true, 999.0, 1, 0, 20.02002f }, // stays
                       DelayTimeCase { true, 90.0, 6, 0, 1000.0f },
                       DelayTimeCase { true, 140.0, 4, 0, 321.42857f },
                       DelayTimeCase { true, 120.0, -1, 0, 125.0f }, // index below 0: the first entry
                       DelayTimeCase { true, 120.0, 9, 0, 1000.0f }, // above 7: the last
                       DelayTimeCase { false, 30.0, 2, 1234.0f, 1234.0f }, // sync off: Time, tempo ignored
                       DelayTimeCase { false, std::nullopt, 2, 20.0f, 20.0f }));

struct LatchStep
{
    bool playing;
    // expectedTarget is the feedback smoother's target after the step.
    float crazy, expectedTarget;
};

TEST (TransportLatch, capsFeedbackOnlyWhileStoppedAndCalm)
{
    EngineFixture e;
    FakePlayHead host;
    e.processor.setPlayHead (&host);
    e.set ("fb", 1.1f);
    e.prepare (44100.0);

    // The steps run in order on one processor, so each one depends on the transport history before
    // it.
    const LatchStep steps[] = {
        { false, 0.0f, 1.1f }, // never played: idle, no cap
        { true, 0.0f, 1.1f }, // playing
        { false, 0.0f, 0.85f }, // stopped
        { false, 0.0f, 0.85f }, // stays stopped
        { false, 0.01f, 1.1f }, // Go Crazy lifts the cap
        { false, 0.0f, 0.85f },
        { true, 0.0f, 1.1f }, // playing again
        { false, 0.005f, 0.85f },
    };

    for (const auto& step : steps)
    {
        host.playing = step.playing;
        e.set ("crazy", step.crazy);
        // 16 samples per step make sure the new settings are read in at least one block.
        e.silence (16);
        // Only the target is checked, not the ramp. Go Crazy at 0.005 still leaves the 0.85 cap in
        // place, while 0.01 lifts it.
        EXPECT_FLOAT_EQ (e.processor.feedbackGain.getTargetValue(), step.expectedTarget)
            << "playing " << step.playing << " crazy " << step.crazy;
    }

    e.processor.setPlayHead (nullptr);
}

TEST (FeedbackTarget, capsBelowUnityWhenNothingHoldsTheLoop)
{
    // Feedback 1.1 is capped to 0.97 only when both Saturation and Auto Gain are zero; either one
    // alone keeps 1.1.
    for (const auto& [sat, agc, expected] : { std::tuple { 0.0f, 0.0f, 0.97f }, std::tuple { 1.0f, 0.0f, 1.1f },
                                              std::tuple { 0.0f, 1.0f, 1.1f }, std::tuple { 1.0f, 1.0f, 1.1f } })
    {
        EngineFixture e;
        e.set ("fb", 1.1f);
        e.set ("sat", sat);
        e.set ("agc", agc);
        e.prepare (44100.0);
        e.silence (4);
        EXPECT_FLOAT_EQ (e.processor.feedbackGain.getTargetValue(), expected) << "sat " << sat << " agc " << agc;
    }
}

struct FilterCase
{
    double rate;
    float hp, lp, resDb;
    // The Q each filter is expected to take, derived by the engine from resDb.
    float expectedLowPassCutoff, expectedLowPassQ, expectedHighPassQ;
};

class FilterSettings : public ::testing::TestWithParam<FilterCase>
{};

TEST_P (FilterSettings, cutoffsAndResonance)
{
    const auto c = GetParam();
    EngineFixture e;
    e.set ("hp", c.hp);
    e.set ("lp", c.lp);
    e.set ("res", c.resDb);
    e.prepare (c.rate);
    e.silence (4);

    // The high pass takes the requested cutoff exactly; only the low-pass cutoff is limited.
    EXPECT_EQ (e.processor.highPass.getCutoffFrequency(), c.hp);
    EXPECT_FLOAT_EQ (e.processor.lowPass.getCutoffFrequency(), c.expectedLowPassCutoff);
    EXPECT_NEAR (e.processor.lowPass.getResonance(), c.expectedLowPassQ, 1.0e-4f);
    EXPECT_NEAR (e.processor.highPass.getResonance(), c.expectedHighPassQ, 1.0e-4f);
    EXPECT_EQ (e.processor.highPass.getType(), juce::dsp::StateVariableTPTFilterType::highpass);
    EXPECT_EQ (e.processor.lowPass.getType(), juce::dsp::StateVariableTPTFilterType::lowpass);
}

// At 32 kHz the 18 kHz low pass comes out at 14400 Hz, 0.45 of the rate. With 0 dB resonance both
// filters sit at Q 1/sqrt(2), 0.70710677.
INSTANTIATE_TEST_SUITE_P (Settings, FilterSettings,
                          ::testing::Values (FilterCase { 44100.0, 120.0f, 6000.0f, 0.0f, 6000.0f, 0.70710677f, 0.70710677f },
                                             FilterCase { 32000.0, 20.0f, 18000.0f, 0.0f, 14400.0f, 0.70710677f, 0.70710677f },
                                             FilterCase { 48000.0, 2000.0f, 400.0f, -6.0f, 400.0f, 0.3544f, 0.4672f },
                                             FilterCase { 44100.0, 200.0f, 2700.0f, 14.0f, 2700.0f, 3.5439f, 1.8599f }));

struct RampCase
{
    float mix, width, pan;
    bool bypass, dryKill;
    // Expected smoother targets: the dry and wet gains, the width's direct and cross terms, then
    // the left and right pan gains.
    float dry, wet, direct, cross, left, right;
};

class RampTargets : public ::testing::TestWithParam<RampCase>
{};

TEST_P (RampTargets, followTheMixWidthAndPanLaws)
{
    const auto c = GetParam();
    EngineFixture e;
    e.set ("mix", c.mix);
    e.set ("width", c.width);
    e.set ("pan", c.pan);
    e.set ("bypass", c.bypass ? 1.0f : 0.0f);
    e.set ("dryKill", c.dryKill ? 1.0f : 0.0f);
    e.prepare (44100.0);
    // Two samples are enough for a block to set every ramp's target.
    e.silence (2);

    const auto& p = e.processor;
    EXPECT_NEAR (p.dryGain.getTargetValue(), c.dry, 1.0e-6f);
    EXPECT_NEAR (p.wetGain.getTargetValue(), c.wet, 1.0e-6f);
    EXPECT_NEAR (p.widthDirect.getTargetValue(), c.direct, 1.0e-6f);
    EXPECT_NEAR (p.widthCross.getTargetValue(), c.cross, 1.0e-6f);
    EXPECT_NEAR (p.panLeft.getTargetValue(), c.left, 1.0e-6f);
    EXPECT_NEAR (p.panRight.getTargetValue(), c.right, 1.0e-6f);
}

// Mix 0.5 gives equal dry and wet gains of 0.70710677. Width 0.25 gives direct 0.625 and cross
// 0.375, which is (1 ± width) / 2. Pan -1 mutes the right side, and pan 0.5 halves the left.
INSTANTIATE_TEST_SUITE_P (Laws, RampTargets,
                          ::testing::Values (RampCase { 0.5f, 1.0f, 0.0f, false, false, 0.70710677f, 0.70710677f, 1.0f, 0.0f, 1.0f, 1.0f },
                                             RampCase { 0.0f, 0.0f, -1.0f, false, false, 1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f },
                                             RampCase { 1.0f, 0.25f, 0.5f, false, true, 0.0f, 1.0f, 0.625f, 0.375f, 0.5f, 1.0f },
                                             // Bypass: dry 1, wet 0, Kill Dry ignored; the rest unchanged.
                                             RampCase { 0.4f, 1.0f, 1.0f, true, true, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f }));

TEST (Meters, holdTheBlockPeakAndDecayByFourFifths)
{
    EngineFixture e;
    e.set ("mix", 0.0f);
    // Mix 0 makes the meters read the dry input; 2048 silent samples settle them to 0.
    e.prepare (44100.0, 64);
    e.silence (2048, 64);
    EXPECT_EQ (e.processor.meterLeft.load(), 0.0f);

    // A sample far above full scale comes out clipped to exactly 1 before the limiter reacts.
    e.run (std::vector<float> { 4.0f }, std::vector<float> { 0.0f }, 1);
    EXPECT_EQ (e.processor.meterLeft.load(), 1.0f);
    EXPECT_EQ (e.processor.meterRight.load(), 0.0f);

    auto expected = 1.0f;

    // Each 64-sample silent block scales the held peak by 0.8, so after six blocks it reads 0.8^6,
    // about 0.262.
    for (int block = 0; block < 6; ++block)
    {
        e.silence (64, 64);
        expected *= 0.8f;
        EXPECT_FLOAT_EQ (e.processor.meterLeft.load(), expected);
    }
}

// The framework's bypass runs processBlockBypassed instead of processBlock: the meters,
// like everything else of the engine, stand still until it ends.
TEST (Meters, standStillWhileTheFrameworkBypasses)
{
    EngineFixture e;
    e.set ("mix", 0.0f);
    e.prepare (44100.0, 64);
    // 0.5 on the left and 0.25 on the right, dry only, give both meters a nonzero reading to hold.
    e.run (std::vector<float> (64, 0.5f), std::vector<float> (64, 0.25f), 64);
    const auto left = e.processor.meterLeft.load();
    const auto right = e.processor.meterRight.load();
    ASSERT_GT (left, 0.0f);

    juce::AudioBuffer<float> block (2, 64);
    block.clear();

    // Ten blocks are enough for any per-block decay to show in the readings.
    for (int i = 0; i < 10; ++i)
        e.processor.processBlockBypassed (block, e.midi);

    EXPECT_EQ (e.processor.meterLeft.load(), left);
    EXPECT_EQ (e.processor.meterRight.load(), right);
}

TEST (GainReduction, readsZeroWithAutoGainOffAndFloorsAtMinus60)
{
    EngineFixture e;
    e.prepare (44100.0);

    // Written straight into the follower to force the deepest reduction without feeding any audio.
    e.processor.agcFollower.value = 1000.0f; // far above any real echo level
    e.set ("agc", 0.0f);
    e.silence (64);
    EXPECT_EQ (e.processor.gainReductionDb.load(), 0.0f);
    EXPECT_EQ (e.processor.agcFollower.value, 1000.0f) << "the follower rests while Auto Gain is off";

    e.set ("agc", 1.0f);
    e.silence (64);
    // A follower that high would ask for more than 60 dB of reduction, so the reading is floored
    // there.
    EXPECT_EQ (e.processor.gainReductionDb.load(), -60.0f);

    e.prepare (44100.0);
    e.silence (64);
    EXPECT_EQ (e.processor.gainReductionDb.load(), 0.0f) << "no reduction within the block";
}

TEST (GainReduction, reportsTheDeepestGainOfTheBlock)
{
    EngineFixture e;
    e.plainEchoes();
    e.set ("agc", 1.0f);
    e.set ("sync", 0.0f);
    e.set ("time", 20.0f);
    e.prepare (44100.0);
    // A 0.9 sine with 20 ms echoes and no feedback keeps Auto Gain working through the whole run.
    e.run (sine (e.samples (0.5), 440.0, 44100.0, 0.9f));

    const auto db = e.processor.gainReductionDb.load();
    EXPECT_LT (db, -10.0f);
    EXPECT_GT (db, -20.0f);
}

TEST (HostReset, keepsTheEchoes)
{
    EngineFixture e;
    e.plainEchoes();
    e.prepare (44100.0);
    e.silence (e.samples (0.1));
    e.run (impulse (512));
    // The processor's reset(), as a host calls it, must not clear the delay lines: the impulse
    // still echoes within the next 0.3 s.
    e.processor.reset();
    const auto out = e.silence (e.samples (0.3));
    EXPECT_GT (peakOf (out[0]), 0.1f);
}

TEST (Panic, silencesTheLinesInTheSameBlockAndNewEchoesStartAtOnce)
{
    EngineFixture e;
    e.plainEchoes();
    // Feedback 0.9 keeps echoes circulating, so the panic has something to silence.
    e.set ("fb", 0.9f);
    e.set ("agc", 1.0f);
    e.prepare (44100.0);
    e.run (noise (e.samples (1.0), 0.5f, 7));
    ASSERT_GT (peakOf (e.silence (e.samples (0.3))[0]), 0.01f) << "echoes are sounding";

    e.processor.panicRequested = true;
    // The panic and a fresh impulse go in together. The first 11025 samples, a quarter second at
    // 44.1 kHz, must be silent on both sides, and the new impulse's echo must then arrive at
    // exactly that sample.
    const auto out = e.run (impulse (e.samples (0.3)));

    EXPECT_FALSE (e.processor.panicRequested.load());
    EXPECT_EQ (peakOf (out[0], 0, 11025), 0.0f);
    EXPECT_EQ (peakOf (out[1], 0, 11025), 0.0f);
    EXPECT_EQ (firstAbove (out[0], 1.0e-6f), 11025) << "the impulse sent with the panic echoes on time";
}

TEST (Panic, leavesDuckingGlideAndPhasesAlone)
{
    // Two processors with the same history; one of them gets a panic request.
    EngineFixture e;
    // The twin gets the same seed, block sizes and history, so any difference after the single
    // panic block comes from the panic alone.
    e.prepare (44100.0, 1);
    e.run (noise (2048, 0.5f, 3), 256);
    EngineFixture twin;
    twin.prepare (44100.0, 1);
    twin.run (noise (2048, 0.5f, 3), 256);
    e.processor.panicRequested = true;
    e.silence (1, 1);
    twin.silence (1, 1);

    EXPECT_EQ (e.processor.duckFollower.value, twin.processor.duckFollower.value);
    EXPECT_EQ (e.processor.smoothedDelayLeft, twin.processor.smoothedDelayLeft);
    EXPECT_EQ (e.processor.lfoPhase, twin.processor.lfoPhase);
    EXPECT_EQ (e.processor.writeIndex, twin.processor.writeIndex);
    // The panic zeroes the Auto Gain and limiter followers but not the ducking follower. That
    // follower is checked to be nonzero, so the equality above is not just two zeros.
    EXPECT_EQ (e.processor.agcFollower.value, 0.0f);
    EXPECT_EQ (e.processor.limiterFollower.value, 0.0f);
    EXPECT_NE (e.processor.duckFollower.value, 0.0f);
}

TEST (MonoInput, leftIsCopiedToTheRightChannel)
{
    EngineFixture e;
    juce::AudioProcessor::BusesLayout layout;
    // Mono in, stereo out; setBusesLayout must accept this layout before preparing.
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (e.processor.setBusesLayout (layout));
    e.set ("pingpong", 0.0f); // so that both lines hold the same signal
    e.set ("wob", 0.0f); // the two sides wobble at different rates
    e.prepare (44100.0);

    const auto left = noise (e.samples (0.5), 0.3f, 11);
    const auto right = noise (e.samples (0.5), 0.9f, 12); // garbage the host leaves in channel 1
    const auto out = e.run (left, right);

    // Exact sample-by-sample equality means the louder noise in the right input has no effect at
    // all.
    for (size_t i = 0; i < out[0].size(); ++i)
        ASSERT_EQ (out[0][i], out[1][i]) << "sample " << i;

    // Rules out the channels matching only because both are silent.
    EXPECT_GT (peakOf (out[1]), 0.0f);
}
} // namespace
