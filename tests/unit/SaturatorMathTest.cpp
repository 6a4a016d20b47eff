#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "SaturatorMath.h"

namespace
{
// Compares f with the double-precision reference rounded once to single, for every `stride`-th
// single of magnitude up to `limit`, both signs. Each result may differ from it by at most one
// unit, and only in a vanishing share of cases (on this project's reference platform, none).
template <typename Fast, typename Reference>
void compareSingles (Fast fast, Reference reference, float limit, std::uint32_t stride)
{
    long long differing = 0, total = 0;
    std::uint32_t last;
    std::memcpy (&last, &limit, sizeof (last));

    for (std::uint32_t bits = 0; bits <= last; bits += stride)
    {
        float magnitude;
        std::memcpy (&magnitude, &bits, sizeof (magnitude));

        for (const auto x : { magnitude, -magnitude })
        {
            const auto got = fast (x);
            const auto want = (float) reference ((double) x);

            if (! juce::exactlyEqual (got, want))
            {
                ++differing;
                ASSERT_TRUE (juce::exactlyEqual (got, std::nextafter (want, got))) << "x " << x << ": " << got << " vs " << want;
            }

            ++total;
        }
    }

    EXPECT_LE (differing, total / 1000000) << differing << " of " << total;
}

TEST (SaturatorMath, tanhIsTheNearestSingle)
{
    const auto fast = [] (float x) { return saturatorMath::tanhSingle (x); };
    const auto reference = [] (double x) { return std::tanh (x); };
    compareSingles (fast, reference, 20.0f, 401); // every exponent, small arguments included
    EXPECT_EQ (saturatorMath::tanhSingle (0.0f), 0.0f);
    EXPECT_EQ (saturatorMath::tanhSingle (15.0f), 1.0f);
    EXPECT_EQ (saturatorMath::tanhSingle (-15.0f), -1.0f);
    EXPECT_EQ (saturatorMath::tanhSingle (1.0e-30f), 1.0e-30f);
}

TEST (SaturatorMath, expIsTheNearestSingle)
{
    const auto fast = [] (float x) { return saturatorMath::expSingle (x); };
    const auto reference = [] (double x) { return std::exp (x); };
    compareSingles (fast, reference, 40.0f, 401);
    EXPECT_EQ (saturatorMath::expSingle (0.0f), 1.0f);
}
} // namespace
