#include <gtest/gtest.h>

#include <cmath>

#include <juce_core/juce_core.h>

#include "WobbleSine.h"

namespace
{
// The wobble sines against std::sin of the phase advanced sample by sample, run after run as
// the echo path uses them: within 1e-13 in double, so the singles they are rounded to agree
// except when std::sin lies that close to a rounding boundary; the phases end exactly equal.
TEST (WobbleSine, matchesStdSinOfThePhaseAdvancedSampleBySample)
{
    const double rates[] = { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const double frequencies[] = { 0.61, 0.53, 3.7, 4.1 };
    const double starts[] = { 0.0, 0.123456789, 0.5, 0.999999999 };
    constexpr int runs = 400;

    int singlesDiffering = 0, total = 0;
    auto worst = 0.0;

    for (const auto rate : rates)
    {
        for (const auto frequency : frequencies)
        {
            for (const auto start : starts)
            {
                const auto increment = frequency / rate;
                WobbleSine sine;
                sine.prepare (increment);
                std::array<double, 4> phases { start, start, start, start };
                const std::array<double, 4> increments { increment, increment, increment, increment };
                auto reference = start;
                WobbleSine::Start carried;

                for (int run = 0; run < runs; ++run)
                {
                    const auto n = run % 3 == 0 ? WobbleSine::maxRun : 1 + run % WobbleSine::maxRun;
                    const auto values = sine.run (phases[0], carried, n);
                    WobbleSine::advance (phases, increments, n);

                    for (int k = 0; k < n; ++k)
                    {
                        const auto exact = std::sin (reference * WobbleSine::twoPi);
                        worst = std::max (worst, std::abs ((double) values.at (k) - (double) (float) exact));
                        singlesDiffering += juce::exactlyEqual (values.at (k), (float) exact) ? 0 : 1;
                        ++total;
                        reference = WobbleSine::advance (reference, increment);
                    }

                    ASSERT_EQ (phases[0], reference);
                    ASSERT_EQ (phases[3], reference);
                }
            }
        }
    }

    EXPECT_LE (worst, 6.0e-8) << "never more than one unit of the single";
    EXPECT_LE (singlesDiffering, total / 100000) << singlesDiffering << " of " << total;
}

// A run's phase advance, done in one step where it can be, must land exactly where stepping
// sample by sample lands: across increments, starting phases in every binade and near the
// wrap, and runs of every length.
TEST (WobbleSine, advancingARunEqualsSteppingEverySample)
{
    juce::Random random (77);
    int mismatches = 0;

    for (int trial = 0; trial < 20000; ++trial)
    {
        const auto increment = (0.5 + 4.0 * random.nextDouble()) / (8000.0 + 184000.0 * random.nextDouble());
        auto phase = std::ldexp (0.5 + 0.5 * random.nextDouble(), -random.nextInt (40));

        if (trial % 7 == 0)
            phase = 1.0 - increment * random.nextInt (200); // close to the wrap

        if (trial % 11 == 0)
            phase = 0.0;

        const auto n = 1 + random.nextInt (WobbleSine::maxRun);
        auto stepped = phase;

        for (int k = 0; k < n; ++k)
            stepped = WobbleSine::advance (stepped, increment);

        if (! juce::exactlyEqual (WobbleSine::advance (phase, increment, n), stepped) && ++mismatches <= 5)
            ADD_FAILURE() << "phase " << phase << " increment " << increment << " steps " << n;
    }

    EXPECT_EQ (mismatches, 0);
}

TEST (WobbleSine, doubleValuesStayAtRoundingLevel)
{
    constexpr double increment = 4.1 / 192000.0;
    WobbleSine sine;
    sine.prepare (increment);

    // The double value behind out[k] is s cos(k theta) + c sin(k theta); compare it with std::sin.
    auto phase = 0.3;
    const auto s = std::sin (phase * WobbleSine::twoPi), c = std::cos (phase * WobbleSine::twoPi);
    auto worst = 0.0;

    for (int k = 0; k < WobbleSine::tableLength; ++k)
    {
        const auto carried = s * sine.cosSteps[(size_t) k] + c * sine.sinSteps[(size_t) k];
        worst = std::max (worst, std::abs (carried - std::sin (phase * WobbleSine::twoPi)));
        phase = WobbleSine::advance (phase, increment);
    }

    EXPECT_LT (worst, 1.0e-13);
}
} // namespace
