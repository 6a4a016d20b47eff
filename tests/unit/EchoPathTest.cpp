/*
 * Checks the echo engine's audible behaviour by rendering test signals through an EngineFixture
 * and comparing the output with values worked out in the test. The areas covered are the echo
 * onset, the two filters against their analogue prototypes, ping-pong, width and pan, ducking,
 * Auto Gain, bypass, the LFO phases, delay-line reads, the limiter, runaway feedback, and
 * non-finite input or parameters. Each test builds a fresh fixture and sets parameters before
 * prepare, except where it writes engine fields or raw parameter values directly. It then takes
 * the output as per-channel sample vectors, indexed [channel][sample].
 */
#include <gtest/gtest.h>

#include <complex>
#include <limits>

#include "EngineFixture.h"
#include "ParameterLayout.h"

namespace
{
constexpr auto pi = juce::MathConstants<double>::pi;

TEST (ImpulseOnset, firstEchoIsSampleExactAfterPreparation)
{
    for (const auto at : { 0, 300 })
    {
        EngineFixture e;
        // At 120 bpm a beat lasts 0.5 s and "1/8" is half a beat, so the echo comes 0.25 s later:
        // 11025 samples at 44.1 kHz.
        e.plainEchoes(); // sync on, 120 bpm, "1/8", wobble 0, feedback 0
        e.prepare (44100.0);
        const auto out = e.run (impulse (e.samples (0.5), at));

        for (int ch = 0; ch < 2; ++ch)
        {
            // Starting the impulse at 300 as well as 0 shows that the delay is counted from the
            // impulse and not from the start of the run.
            EXPECT_EQ (firstAbove (out[(size_t) ch], 0.0f), at + 11025) << "channel " << ch;
            EXPECT_GT (std::abs (out[(size_t) ch][(size_t) at + 11025]), 0.1f);
        }
    }
}

struct OnsetCase
{
    double rate, bpm;
    int division;
};

class ImpulseOnsetAfterGlide : public ::testing::TestWithParam<OnsetCase>
{};

// Once the glide has settled the echo starts within 2 samples of tempo x division, plus
// the single-precision smoother's stall bound (glideStallBound: 0.2 to 1.7 samples for
// delays up to 16,384 samples at 44.1 kHz, more for long delays at high rates); a fractional
// delay puts the first non-zero sample at either neighbour.
TEST_P (ImpulseOnsetAfterGlide, landsWithinTwoSamplesOfTheDivision)
{
    const auto c = GetParam();
    EngineFixture e;
    FakePlayHead host;
    host.bpm = c.bpm;
    e.processor.setPlayHead (&host);
    e.plainEchoes();
    e.set ("div", (float) c.division);
    e.prepare (c.rate);
    // Three seconds of silence let the delay glide from its starting time to the tempo-derived one
    // before the impulse arrives.
    e.silence (e.samples (3.0));

    // Expected delay in samples: seconds per beat times the division's beats times the rate.
    const auto expected = 60.0 / c.bpm * (double) divisionToBeats (c.division) * c.rate;
    const auto stall = (double) glideStallBound ((float) expected, c.rate);
    // The impulse sits at the expected delay plus 0.1 s, so the echo of the impulse can only start
    // after it.
    const auto out = e.run (impulse ((int) expected + e.samples (0.1)));
    const auto onset = firstAbove (out[0], 0.0f);
    EXPECT_NEAR (onset, expected, stall + 2.0) << c.rate << " Hz, " << c.bpm << " bpm, division " << c.division;
    e.processor.setPlayHead (nullptr);
}

INSTANTIATE_TEST_SUITE_P (TempoDivisionRate, ImpulseOnsetAfterGlide,
                          ::testing::Values (OnsetCase { 44100.0, 120.0, 5 }, OnsetCase { 48000.0, 90.0, 1 },
                                             OnsetCase { 96000.0, 140.0, 4 }, OnsetCase { 192000.0, 60.0, 7 },
                                             OnsetCase { 32000.0, 200.0, 0 }, OnsetCase { 88200.0, 133.0, 3 },
                                             OnsetCase { 22050.0, 75.0, 6 }));

// Magnitudes of the two state-variable filters: the analogue prototypes evaluated at the
// prewarped frequency, which is what the trapezoidal filters compute exactly.
double svfMagnitude (bool highPass, double f, double cutoff, double q, double rate)
{
    // Bilinear prewarping: the ratio of tangents maps the digital frequency onto the analogue
    // axis, with the cutoff at w = 1.
    const auto w = std::tan (pi * f / rate) / std::tan (pi * cutoff / rate);
    const std::complex<double> s (0.0, w);
    // s squared over (s² + s/q + 1) is the high-pass and 1 over it the low-pass; at w = 1 the
    // denominator is j/q, so either magnitude equals q.
    const auto h = (highPass ? s * s : std::complex<double> (1.0)) / (s * s + s / q + 1.0);
    return std::abs (h);
}

struct SineCase
{
    float frequency, lowCut, highCut, resDb, mix;
};

class SteadySine : public ::testing::TestWithParam<SineCase>
{};

TEST_P (SteadySine, echoGainIsTheFiltersTimesTheMixLaw)
{
    const auto c = GetParam();
    constexpr auto rate = 44100.0;
    EngineFixture e;
    e.plainEchoes(); // saturation and Auto Gain off, crazy 0: no trim or makeup
    e.set ("sync", 0.0f);
    e.set ("time", 250.0f); // where the glide starts: no pitch bend
    e.set ("hp", c.lowCut);
    e.set ("lp", c.highCut);
    e.set ("res", c.resDb);
    e.set ("mix", c.mix);
    e.prepare (rate);

    constexpr auto amplitude = 0.05f; // small enough to stay clear of the clip and the limiter
    const auto out = e.run (sine (e.samples (1.0), c.frequency, rate, amplitude));
    // Only the second half of the one-second run is measured, from sample 22050 to 44100, after
    // the filters' start-up has died away.
    const auto measured = amplitudeAt (out[0], c.frequency, rate, 22050, 44100) / amplitude;

    // The Low Cut gets 0.6 of the resonance in dB: 14 dB becomes 8.4 dB, q = 10^0.42 × 0.7071 ≈
    // 1.86, against 3.544 for the High Cut.
    const auto qLow = std::pow (10.0, c.resDb * 0.6 / 20.0) * 0.70710677;
    const auto qHigh = std::pow (10.0, c.resDb / 20.0) * 0.70710677;
    const auto expected = svfMagnitude (true, c.frequency, c.lowCut, qLow, rate)
                          * svfMagnitude (false, c.frequency, c.highCut, qHigh, rate)
                          * std::sin (c.mix * pi / 2.0);

    // Tolerance is relative, 0.2% of the expected gain, so the small gains far into a filter's
    // stop band are held just as tightly.
    EXPECT_NEAR (measured, expected, 0.002 * expected);
}

INSTANTIATE_TEST_SUITE_P (Filters, SteadySine,
                          ::testing::Values (SineCase { 2000.0f, 20.0f, 2000.0f, 14.0f, 1.0f }, // at the High Cut: its Q, 3.5439
                                             SineCase { 2000.0f, 20.0f, 2000.0f, -6.0f, 1.0f },
                                             SineCase { 1000.0f, 120.0f, 6000.0f, 0.0f, 0.4f },
                                             SineCase { 150.0f, 200.0f, 6000.0f, 8.0f, 0.5f }, // near the Low Cut
                                             SineCase { 9000.0f, 120.0f, 3000.0f, 4.0f, 0.7f },
                                             SineCase { 700.0f, 700.0f, 18000.0f, 14.0f, 1.0f })); // at the Low Cut

TEST (SteadySine, atTheHighCutTheGainIsTheResonance)
{
    EngineFixture e;
    e.plainEchoes();
    e.set ("lp", 2000.0f);
    e.set ("res", 14.0f);
    e.prepare (44100.0);
    const auto out = e.run (sine (e.samples (1.0), 2000.0, 44100.0, 0.05f));
    const auto gain = amplitudeAt (out[0], 2000.0, 44100.0, 22050, 44100) / 0.05;
    // 10^(14/20) × 0.7071 ≈ 3.544: the low-pass gain at its own cutoff is its Q, checked here with
    // its default settings to within 0.01.
    EXPECT_NEAR (gain, std::pow (10.0, 14.0 / 20.0) * 0.70710677, 0.01);
}

TEST (PingPong, alternatesLeftAndRightFromALeftOnlyImpulse)
{
    EngineFixture e;
    e.plainEchoes();
    e.set ("pingpong", 1.0f);
    e.set ("fb", 0.5f);
    e.prepare (44100.0);
    const auto silent = std::vector<float> ((size_t) e.samples (1.2), 0.0f);
    // Left gets the impulse and right stays silent, so each echo can be traced to one side.
    const auto out = e.run (impulse ((int) silent.size()), silent);

    constexpr size_t delay = 11025;

    for (size_t echo = 1; echo <= 4; ++echo)
    {
        const auto from = echo * delay, to = from + 2000;
        // Odd echoes, at 11025 and 33075, land on the left; even ones, at 22050 and 44100, on the
        // right.
        const auto loud = echo % 2 == 1 ? 0 : 1;
        // The quiet side carries only the filters' tail of its previous echo.
        EXPECT_GT (peakOf (out[(size_t) loud], from, to), 1.0e-3f) << "echo " << echo;
        // The bound of 1e-9 allows for nothing but the decaying filter tail of the echo before.
        EXPECT_LT (peakOf (out[(size_t) (1 - loud)], from, to), 1.0e-9f) << "echo " << echo;
    }

    // Each later echo is the previous one through the feedback gain and the loop once more.
    EXPECT_LT (peakOf (out[1], 2 * delay, 2 * delay + 2000), peakOf (out[0], delay, delay + 2000));
}

TEST (EchoPath, feedbackZeroGivesOneEchoPerChannel)
{
    EngineFixture e;
    e.plainEchoes();
    e.prepare (44100.0);
    const auto out = e.run (impulse (e.samples (1.0)));

    for (int ch = 0; ch < 2; ++ch)
    {
        // Nothing reaches the output before the first echo, not even the impulse at sample 0, so
        // the dry signal is silent here.
        EXPECT_EQ (peakOf (out[(size_t) ch], 0, 11025), 0.0f);
        EXPECT_GT (peakOf (out[(size_t) ch], 11025, 13025), 0.1f);
        // The window starts 10 samples before a second echo would be due and runs to the end.
        EXPECT_LT (peakOf (out[(size_t) ch], 2 * 11025 - 10), 1.0e-6f) << "no second echo, only the filters' tail";
    }
}

TEST (EchoPath, widthZeroSharesTheEchoesAndPanMinusOneSilencesTheRightWet)
{
    const auto render = [] (float width, float pan) {
        EngineFixture e;
        e.plainEchoes();
        e.set ("width", width);
        e.set ("pan", pan);
        e.set ("mix", 0.5f);
        e.set ("dryKill", 0.0f);
        e.prepare (44100.0);
        const auto n = e.samples (0.4);
        // Left and right impulses of different heights, 0.8 and 0.3, make a shared echo
        // distinguishable from a per-channel one.
        return e.run (impulse (n, 0, 0.8f), impulse (n, 0, 0.3f));
    };

    const auto narrow = render (0.0f, 0.0f);
    const auto wide = render (1.0f, 0.0f);
    const auto panned = render (1.0f, -1.0f);

    for (size_t i = 11025; i < 13025; ++i)
    {
        ASSERT_EQ (narrow[0][i], narrow[1][i]) << i;
        // At width 0 both channels carry the mean of the two wide echoes.
        ASSERT_NEAR (narrow[0][i], 0.5f * (wide[0][i] + wide[1][i]), 1.0e-6f) << i;
        ASSERT_EQ (panned[0][i], wide[0][i]) << i;
        // Pan −1 leaves the left wet signal exactly as it is at pan 0 and silences the right wet
        // signal completely.
        ASSERT_EQ (panned[1][i], 0.0f) << i;
    }

    EXPECT_GT (peakOf (panned[0], 11025), 0.1f);
    EXPECT_EQ (panned[1][0], wide[1][0]) << "pan leaves the dry signal alone";
    // With Kill Dry off, the right dry impulse at sample 0 passes through unchanged by pan.
    EXPECT_GT (panned[1][0], 0.0f);
}

TEST (EchoPath, duckingSilencesTheEchoesUnderLoudInputAndReleases)
{
    EngineFixture e;
    e.plainEchoes();
    e.set ("duck", 1.0f);
    e.set ("fb", 0.6f);
    e.prepare (44100.0);

    auto input = noise (e.samples (1.0), 0.5f, 5);
    // One second of noise followed by one of silence: the echoes must stay silent while the noise
    // plays and come back once it stops.
    input.resize ((size_t) e.samples (2.0), 0.0f);
    const auto out = e.run (input);

    // The window starts at 0.1 s to leave room for the first echo at 0.25 s and the ducker's
    // attack.
    EXPECT_EQ (peakOf (out[0], (size_t) e.samples (0.1), (size_t) e.samples (1.0)), 0.0f);
    EXPECT_GT (peakOf (out[0], (size_t) e.samples (1.3)), 0.01f);
}

TEST (EchoPath, autoGainPullsASustainedEchoTowardMinus14dB)
{
    EngineFixture e;
    e.plainEchoes();
    e.set ("agc", 1.0f);
    e.set ("sync", 0.0f);
    e.set ("time", 20.0f);
    e.prepare (44100.0);
    const auto out = e.run (sine (e.samples (1.0), 440.0, 44100.0, 0.9f));

    const auto peak = peakOf (out[0], (size_t) e.samples (0.5));
    // −14 dB is about 0.1995 in amplitude; the window from 0.19 to 0.23 allows for Auto Gain's
    // settling from a 0.9 input.
    EXPECT_GT (peak, 0.19f);
    EXPECT_LT (peak, 0.23f);
}

TEST (EchoPath, bypassFadesToDryWhileTheLinesKeepRunning)
{
    EngineFixture e;
    e.plainEchoes();
    e.set ("fb", 0.6f);
    e.prepare (44100.0);
    e.silence (e.samples (0.1));

    // Bypass is switched on only after 0.1 s of processing, so the fade starts from a running
    // engine.
    e.set ("bypass", 1.0f); // Kill Dry stays on: no effect while bypassed
    const auto input = noise (e.samples (0.5), 0.3f, 9);
    const auto out = e.run (input);

    // After 1323 samples (30 ms at 44.1 kHz) the output must equal the input exactly, so the fade
    // to dry is complete by then.
    for (size_t i = 1323; i < input.size(); ++i)
        ASSERT_EQ (out[0][i], input[i]) << i;

    e.set ("bypass", 0.0f);
    // The echoes heard after bypass is turned off can only come from noise written into the lines
    // during bypass.
    EXPECT_GT (peakOf (e.silence (e.samples (0.5))[0]), 0.01f) << "echoes built up while bypassed";
}

TEST (EchoPath, wobbleZeroStillAdvancesThePhases)
{
    EngineFixture e;
    e.plainEchoes();
    e.prepare (44100.0);
    // 100000 samples of silence run the LFOs far enough for their phases to be compared with the
    // reference.
    e.silence (100000, 333);

    const double rates[] = { 0.61, 0.53, 3.7, 4.1 };

    for (size_t i = 0; i < 4; ++i)
    {
        auto phase = 0.0;

        for (int n = 0; n < 100000; ++n)
        {
            // The reference adds the same double increment per sample and wraps the same way, so
            // exact equality holds only if the engine accumulates sample by sample in double,
            // whatever the block size.
            phase += rates[i] / 44100.0;

            if (phase >= 1.0)
                phase -= 1.0;
        }

        EXPECT_EQ (e.processor.lfoPhase[i], phase);
    }
}

TEST (EchoPath, delayBelowOneSampleReadsThePreviousSample)
{
    for (const auto start : { -5.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        EngineFixture e;
        e.plainEchoes();
        e.prepare (44100.0);
        // Both smoothed delays are forced to −5 and then to NaN; in both cases the read still
        // lands one sample back.
        e.processor.smoothedDelayLeft = e.processor.smoothedDelayRight = start;
        const auto out = e.run (impulse (4), 1);
        // Silence at sample 0 and the impulse at sample 1 show that the delay is clamped to at
        // least one whole sample.
        EXPECT_EQ (out[0][0], 0.0f);
        EXPECT_NE (out[0][1], 0.0f) << "start " << start;
        EXPECT_TRUE (std::isfinite (out[0][1]));
    }
}

TEST (ReadDelay, interpolatesAndWrapsInsideTheLine)
{
    EngineFixture e;
    e.prepare (44100.0);
    auto& p = e.processor;
    const auto length = p.delayLineLength;

    // What the echo path writes: the guard slots after the end repeat the first slots.
    for (int i = 0; i < p.delayLineLeft.size(); ++i)
        p.delayLineLeft.set (i, (float) ((i % length) % 1000));

    struct Case
    {
        int writeIndex;
        float delay, expected;
    };

    // Worked cases: at writeIndex 100, delay 1.5 lies between slots 99 and 98, giving 98.5. Delay
    // 101 reaches slot −1, which wraps to length − 1. Delay length − 4 at writeIndex 50 reads slot
    // 54.
    const Case cases[] = {
        { 100, 1.0f, 99.0f }, // one step back: the sample written last
        { 100, 1.5f, 98.5f },
        { 100, 100.0f, 0.0f },
        { 100, 101.0f, (float) ((length - 1) % 1000) }, // wraps to the end
        { 0, 1.0f, (float) ((length - 1) % 1000) },
        { 5, 5.0001f, 0.0f }, // rounds up to exactly the length: slot 0
        { 50, (float) length - 4.0f, (float) ((50 + 4) % 1000) },
    };

    for (const auto& c : cases)
    {
        p.writeIndex = c.writeIndex;
        // Tolerance of 1e-3 allows for single-precision interpolation between neighbouring slots.
        EXPECT_NEAR (p.readDelay (p.delayLineLeft, c.delay), c.expected, 1.0e-3f) << c.writeIndex << " " << c.delay;
    }
}

TEST (Limiter, loudSineStaysInsideFullScaleAndSettlesNearMinus1dB)
{
    EngineFixture e;
    e.set ("mix", 0.0f); // dry only
    e.prepare (44100.0);
    e.silence (2048);
    // A sine of amplitude 4 is about 12 dB over full scale, and with mix 0 only the dry path
    // reaches the limiter.
    const auto out = e.run (sine (e.samples (1.0), 1000.0, 44100.0, 4.0f));

    for (const auto& channel : out)
        for (const auto s : channel)
            ASSERT_LE (std::abs (s), 1.0f);

    // Measured from 0.7 s, after the limiter has settled; −1 dB is about 0.891 in amplitude.
    const auto settledDb = 20.0f * std::log10 (peakOf (out[0], (size_t) e.samples (0.7)));
    EXPECT_NEAR (settledDb, -1.0f, 0.5f);
}

struct StressCase
{
    int satType;
    bool autoGain;
};

class RunawayFeedback : public ::testing::TestWithParam<StressCase>
{};

TEST_P (RunawayFeedback, staysFiniteBoundedAndSustains)
{
    const auto c = GetParam();
    EngineFixture e;
    // Feedback of 1.1 is above unity, and 14 dB of resonance adds gain near the cutoff, so only
    // saturation and the limiter keep the loop bounded.
    e.set ("fb", 1.1f);
    e.set ("satType", (float) c.satType);
    e.set ("agc", c.autoGain ? 1.0f : 0.0f);
    e.set ("res", 14.0f);
    e.prepare (44100.0);

    // A different noise seed for each saturation type; 30 s of noise is followed by 5 s of
    // silence.
    auto input = noise (e.samples (30.0), 0.7f, 21 + c.satType);
    input.resize ((size_t) e.samples (35.0), 0.0f);
    const auto out = e.run (input);

    for (const auto& channel : out)
        for (const auto s : channel)
            ASSERT_TRUE (std::isfinite (s) && std::abs (s) <= 1.0f);

    // The echoes still sounding after 34 s, four seconds into the silence, show the loop sustains
    // rather than being muted.
    EXPECT_GT (peakOf (out[0], (size_t) e.samples (34.0)), 0.01f) << "echoes go on after the input stops";
}

INSTANTIATE_TEST_SUITE_P (SaturationAndAutoGain, RunawayFeedback,
                          ::testing::Values (StressCase { 0, true }, StressCase { 0, false }, StressCase { 1, true },
                                             StressCase { 1, false }, StressCase { 2, true }, StressCase { 2, false }));

TEST (BadInput, nonFiniteSamplesActAsSilence)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto nanValue = std::numeric_limits<float>::quiet_NaN();

    EngineFixture poisoned, clean;

    for (auto* e : { &poisoned, &clean })
    {
        e->set ("duck", 0.5f);
        e->set ("fb", 0.8f);
        e->prepare (44100.0);
    }

    const auto n = clean.samples (2.0);
    auto left = noise (n, 0.4f, 31), right = noise (n, 0.4f, 32);
    left.resize ((size_t) n * 2, 0.0f);
    right.resize ((size_t) n * 2, 0.0f);
    auto badLeft = left, badRight = right;

    // NaN, +inf and −inf go in at samples 1000, 5000 and 9000 on the left and 7 samples later on
    // the right. The clean copy has zeros there.
    for (const auto& [at, value] : { std::pair { 1000, nanValue }, std::pair { 5000, inf }, std::pair { 9000, -inf } })
    {
        badLeft[(size_t) at] = value;
        badRight[(size_t) at + 7] = value;
        left[(size_t) at] = 0.0f;
        right[(size_t) at + 7] = 0.0f;
    }

    const auto a = poisoned.run (badLeft, badRight, 256);
    const auto b = clean.run (left, right, 256);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (size_t i = 0; i < a[0].size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (a[(size_t) ch][i])) << i;
            // Exact equality with the clean run requires each non-finite sample to be replaced by
            // zero before it reaches any filter, delay line or detector.
            ASSERT_EQ (a[(size_t) ch][i], b[(size_t) ch][i]) << "channel " << ch << ", sample " << i;
        }
    }

    // From n + 1000 on, both inputs are silent, so what remains is echo.
    EXPECT_GT (peakOf (a[0], (size_t) n + 1000), 0.001f) << "echoes go on after the bad samples";
}

class NaNParameter : public ::testing::TestWithParam<const char*>
{};

// A host may hand over a NaN. The engine keeps every index in range and every value finite,
// and recovers fully once the value is a number again.
TEST_P (NaNParameter, neitherCrashesNorSticks)
{
    const juce::String id (GetParam());

    for (const auto sync : { 0.0f, 1.0f })
    {
        EngineFixture e;
        e.set ("sync", sync);
        e.set ("fb", 0.5f);
        e.prepare (44100.0);
        e.run (noise (e.samples (0.5), 0.5f, 41));

        auto* raw = e.processor.apvts.getRawParameterValue (id);
        const auto before = raw->load();
        // NaN is stored straight into the raw atomic value, past the parameter's range conversion,
        // as a host could leave it.
        raw->store (std::numeric_limits<float>::quiet_NaN());
        const auto during = e.run (noise (e.samples (0.3), 0.5f, 42));
        raw->store (before);

        auto after = noise (e.samples (0.5), 0.5f, 43);
        // Half a second of noise and then half a second of silence after the value is restored;
        // the checks look at the silent part from 0.6 s on.
        after.resize ((size_t) e.samples (1.0), 0.0f);
        const auto recovered = e.run (after);

        for (const auto* block : { &during, &recovered })
            for (const auto& channel : *block)
                for (const auto s : channel)
                    ASSERT_TRUE (std::isfinite (s) && std::abs (s) <= 1.0f) << id << ", sync " << sync;

        EXPECT_TRUE (std::isfinite (e.processor.smoothedDelayLeft));
        EXPECT_GT (peakOf (recovered[0], (size_t) e.samples (0.6)), 1.0e-4f) << id << ": echoes after recovery";
        // Recovery means echoes that are audible (above 1e-4) but not stuck at full scale (below
        // 0.5).
        EXPECT_LT (peakOf (recovered[0], (size_t) e.samples (0.6)), 0.5f) << id << ": no stuck full-scale output";
    }
}

// Every parameter id goes through the NaN test, each run with sync off and with sync on.
INSTANTIATE_TEST_SUITE_P (EveryParameter, NaNParameter,
                          ::testing::Values ("time", "fb", "hp", "lp", "res", "drive", "wob", "mix", "width", "pan", "crazy",
                                             "duck", "pingpong", "sat", "satType", "agc", "dryKill", "bypass", "sync", "div"));
} // namespace
