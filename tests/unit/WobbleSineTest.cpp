#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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
                std::vector<float> out (WobbleSine::maxRun);

                for (int run = 0; run < runs; ++run)
                {
                    const auto n = run % 3 == 0 ? WobbleSine::maxRun : 1 + run % WobbleSine::maxRun;
                    sine.run (phases[0], out.data(), n);
                    WobbleSine::advance (phases, increments, n);

                    for (int k = 0; k < n; ++k)
                    {
                        const auto exact = std::sin (reference * WobbleSine::twoPi);
                        worst = std::max (worst, std::abs ((double) out[(size_t) k] - (double) (float) exact));
                        singlesDiffering += juce::exactlyEqual (out[(size_t) k], (float) exact) ? 0 : 1;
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

TEST (WobbleSine, doubleValuesStayAtRoundingLevel)
{
    constexpr double increment = 4.1 / 192000.0;
    WobbleSine sine;
    sine.prepare (increment);

    // The double value behind out[k] is s cos(k theta) + c sin(k theta); compare it with std::sin.
    auto phase = 0.3;
    const auto s = std::sin (phase * WobbleSine::twoPi), c = std::cos (phase * WobbleSine::twoPi);
    auto worst = 0.0;

    for (int k = 0; k < WobbleSine::maxRun; ++k)
    {
        const auto carried = s * sine.cosSteps[(size_t) k] + c * sine.sinSteps[(size_t) k];
        worst = std::max (worst, std::abs (carried - std::sin (phase * WobbleSine::twoPi)));
        phase = WobbleSine::advance (phase, increment);
    }

    EXPECT_LT (worst, 1.0e-13);
}
} // namespace
