#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "WobbleSine.h"

namespace
{
// The wobble sines against std::sin of the phase advanced sample by sample: within 1e-12 in
// double, so the singles they are rounded to agree except when std::sin lies within that
// distance of a rounding boundary; the phases end exactly equal.
TEST (WobbleSine, matchesStdSinOverLongRuns)
{
    const double rates[] = { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const double frequencies[] = { 0.61, 0.53, 3.7, 4.1 };
    const double starts[] = { 0.0, 0.123456789, 0.5, 0.999999999 };
    constexpr int runLength = 4096;

    int singlesDiffering = 0, total = 0;

    for (const auto rate : rates)
    {
        for (const auto frequency : frequencies)
        {
            for (const auto start : starts)
            {
                const auto increment = frequency / rate;
                const auto rotation = WobbleSine::forIncrement (increment);
                std::vector<float> sines (runLength);
                auto phase = start;
                auto reference = start;

                // Several runs in a row, as the echo path calls it chunk after chunk.
                for (int run = 0; run < 4; ++run)
                {
                    rotation.run (phase, increment, sines.data(), runLength);

                    for (int k = 0; k < runLength; ++k)
                    {
                        const auto exact = std::sin (reference * WobbleSine::twoPi);
                        ASSERT_NEAR (sines[(size_t) k], (float) exact, 1.0e-7f);
                        ASSERT_LE (std::abs ((double) sines[(size_t) k] - exact), 6.0e-8);

                        if (sines[(size_t) k] != (float) exact)
                            ++singlesDiffering;

                        ++total;
                        reference = WobbleSine::advance (reference, increment);
                    }

                    ASSERT_EQ (phase, reference);
                }
            }
        }
    }

    EXPECT_LE (singlesDiffering, total / 10000) << singlesDiffering << " of " << total;
}

TEST (WobbleSine, doubleErrorOfTheRotationStaysAtRoundingLevel)
{
    constexpr double increment = 4.1 / 192000.0;
    const auto rotation = WobbleSine::forIncrement (increment);
    constexpr int runLength = 4096;

    // Recover the double values through a run of one sample at each position: a run starts
    // from the exact sine, so compare the carried value with a fresh one.
    auto phase = 0.3;
    auto s = std::sin (phase * WobbleSine::twoPi), c = std::cos (phase * WobbleSine::twoPi);
    auto worst = 0.0;

    for (int k = 0; k < runLength; ++k)
    {
        worst = std::max (worst, std::abs (s - std::sin (phase * WobbleSine::twoPi)));
        const auto next = s * rotation.cosStep + c * rotation.sinStep;
        c = c * rotation.cosStep - s * rotation.sinStep;
        s = next;
        phase = WobbleSine::advance (phase, increment);
    }

    EXPECT_LT (worst, 1.0e-12);
}

TEST (WobbleSine, skipAdvancesLikeRun)
{
    constexpr double increment = 3.7 / 44100.0;
    std::vector<float> unused (1000);
    auto a = 0.75, b = 0.75;
    WobbleSine::forIncrement (increment).run (a, increment, unused.data(), 1000);
    WobbleSine::skip (b, increment, 1000);
    EXPECT_EQ (a, b);
}
} // namespace
