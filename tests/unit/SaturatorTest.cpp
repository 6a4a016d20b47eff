/*
 * Tests the processor's saturation stage through saturate and the members derived from the sat,
 * satType, drive and crazy parameters. The Saturator fixture sets those parameters, prepares the
 * processor and processes one silent block before any check. Published points and normalisation
 * values pin fixed cases. A double-precision closed form checks each curve across drive and input,
 * and saturatorCurves::run must match saturate bit for bit. Further tests cover the plain clip
 * when saturation is off, out-of-range types acting as fuzz, and the trim at crazy 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "EngineFixture.h"
#include "SaturatorCurves.h"

namespace
{
// A processor whose saturation members were set by one processed block, as in use.
struct Saturator : EngineFixture
{
    Saturator (bool on, int type, float drive, float crazy = 0.0f)
    {
        set ("sat", on ? 1.0f : 0.0f);
        set ("satType", (float) type);
        set ("drive", drive);
        set ("crazy", crazy);
        prepare (44100.0, 1);
        silence (1, 1);
    }

    // The slope of the curve at 0: at crazy 0 the trim is its inverse.
    float slope() const { return 1.0f / processor.saturationTrim.getTargetValue(); }
};

struct CurvePoint
{
    int type;
    float drive, x, expected;
};

class SaturateReference : public ::testing::TestWithParam<CurvePoint>
{};

TEST_P (SaturateReference, matchesPublishedValue)
{
    const auto point = GetParam();
    Saturator s (true, point.type, point.drive);
    // Type 0 at drive 0 has drive factor 1, so tanh(0.5) / tanh(1) = 0.46212 / 0.76159 = 0.60678.
    EXPECT_NEAR (s.processor.saturate (point.x), point.expected, 1.0e-5f);
}

// Type 1 is asymmetric: at -0.5 and drive 0 it gives 0.85 tanh(-0.275) / tanh(1) = -0.22803 /
// 0.76159 = -0.29941, while at +0.5 it matches type 0.
INSTANTIATE_TEST_SUITE_P (Curves, SaturateReference,
                          ::testing::Values (CurvePoint { 0, 0.0f, 0.5f, 0.60678f }, CurvePoint { 0, 0.0f, 1.0f, 1.0f },
                                             CurvePoint { 0, 0.0f, -1.0f, -1.0f }, CurvePoint { 1, 0.0f, 0.5f, 0.60678f },
                                             CurvePoint { 1, 0.0f, -0.5f, -0.29941f }, CurvePoint { 1, 0.0f, -1.0f, -0.55862f },
                                             CurvePoint { 2, 0.0f, 0.5f, 0.68997f }, CurvePoint { 2, 0.0f, 1.0f, 1.0f },
                                             CurvePoint { 2, 0.0f, -1.0f, -1.0f }, CurvePoint { 1, 1.0f, -1.0f, -0.83000f },
                                             // Inputs beyond +-1 are clipped before the curve.
                                             CurvePoint { 0, 0.0f, 3.0f, 1.0f }, CurvePoint { 2, 0.0f, -7.0f, -1.0f }));

struct NormCase
{
    bool on;
    int type;
    float drive, norm, slope;
};

class SaturationNormalisation : public ::testing::TestWithParam<NormCase>
{};

TEST_P (SaturationNormalisation, normAndSlope)
{
    const auto c = GetParam();
    Saturator s (c.on, c.type, c.drive);
    // saturationNorm is the raw curve at +1: tanh(1) = 0.76159 for types 0 and 1 at drive 0, and
    // (1 - e^-1.6) / 0.8 = 0.99763 for fuzz. With saturation off, norm and slope are both 1.
    EXPECT_NEAR (s.processor.saturationNorm, c.norm, 1.0e-5f);
    EXPECT_NEAR (s.slope(), c.slope, 1.0e-4f * c.slope);
}

INSTANTIATE_TEST_SUITE_P (Curves, SaturationNormalisation,
                          ::testing::Values (NormCase { true, 0, 0.0f, 0.76159f, 1.31303f }, NormCase { true, 1, 0.0f, 0.76159f, 1.31303f },
                                             NormCase { true, 2, 0.0f, 0.99763f, 2.00315f }, NormCase { true, 0, 1.0f, 1.0f, 14.9989f },
                                             NormCase { false, 0, 1.0f, 1.0f, 1.0f }, NormCase { false, 2, 0.0f, 1.0f, 1.0f }));

// The curves in closed form, in double precision, normalised by their value at +1 (their
// largest magnitude over -1 ... 1 for every drive).
double closedForm (int type, double d, double x)
{
    // Tube is plain tanh for y >= 0. Negative y gets a scaled, gentler tanh plus a quadratic term
    // that is zero at d = 1, so drive 0 adds no extra even part.
    const auto tube = [d] (double y) { return y >= 0.0 ? std::tanh (d * y) : 0.85 * std::tanh (0.55 * d * y) + (d - 1.0) * 0.02 / 14.0 * y * y; };
    // Fuzz is 1 - exp(-|1.6 d y|) with the sign of y, clamped to ±0.8 and divided by 0.8, so the
    // clamp lands exactly on ±1.
    const auto fuzz = [d] (double y) { return std::clamp ((1.0 - std::exp (-std::abs (1.6 * d * y))) * (y < 0 ? -1.0 : 1.0), -0.8, 0.8) / 0.8; };

    switch (type)
    {
        case 0: return std::tanh (d * x) / std::tanh (d);
        case 1: return tube (x) / tube (1.0);
        // Every type other than 0 and 1 takes the fuzz form, as the unknown-type test expects of
        // saturate.
        default: return fuzz (x) / fuzz (1.0);
    }
}

TEST (Saturate, followsTheCurvesAcrossDriveAndInput)
{
    for (int type = 0; type < 3; ++type)
    {
        for (const auto drive : { 0.0f, 0.3f, 0.77f, 1.0f })
        {
            Saturator s (true, type, drive);

            // x runs from -1.25 to 1.25 in steps of 1/32, so the ends exercise the clip. The
            // reference clips its input to ±1 and maps drive to d = 1 + 14 drive, giving d from 1
            // to 15.
            for (int i = -40; i <= 40; ++i)
            {
                const auto x = (float) i / 32.0f;
                EXPECT_NEAR (s.processor.saturate (x), closedForm (type, 1.0 + 14.0 * drive, juce::jlimit (-1.0, 1.0, (double) x)), 2.0e-6)
                    << "type " << type << " drive " << drive << " x " << x;
            }
        }
    }
}

// The echo path saturates whole runs; its form must give exactly what saturate gives, for
// every curve, across drives and over a dense table of inputs beyond the clip on both sides.
TEST (Saturate, theRunFormEqualsTheScalarFormBitForBit)
{
    constexpr int runLength = 128;
    std::vector<float> inputs { 0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 1.0f, -1.0f, 1.0e9f, -1.0e9f };

    // The grid spans -1.5 to 1.5 in steps of 1/40000, which is 120001 values. With the 8 listed
    // above that makes 120009, padded with 55 copies of 0.5 to 120064, a whole number of
    // 128-sample runs.
    for (int i = -60000; i <= 60000; ++i)
        inputs.push_back ((float) i / 40000.0f);

    while (inputs.size() % runLength != 0)
        inputs.push_back (0.5f);

    for (const auto type : { 0, 1, 2, 5 })
    {
        for (const auto drive : { 0.0f, 0.3f, 0.77f, 1.0f })
        {
            // For type 5 the fixture is built as fuzz and saturationType is then forced to 5, so
            // the run form is also checked on an out-of-range type.
            Saturator s (true, type == 5 ? 2 : type, drive);
            auto& p = s.processor;
            p.saturationType = type;
            const std::vector<float> unity (runLength, 1.0f);
            std::vector<float> in (runLength), out (runLength), part (runLength), otherPart (runLength);
            int mismatches = 0;

            for (size_t start = 0; start < inputs.size(); start += runLength)
            {
                std::copy_n (inputs.begin() + (std::ptrdiff_t) start, runLength, in.begin());
                saturatorCurves::run (p.saturationType, p.saturationDrive, p.saturationNorm, in.data(), unity.data(),
                                      out.data(), part.data(), otherPart.data(), runLength);

                for (int k = 0; k < runLength; ++k)
                {
                    const auto x = inputs[start + (size_t) k];
                    const auto expected = p.saturate (x);

                    // memcmp compares bits, so -0 against +0 counts as a mismatch. Only the first
                    // five mismatches are reported, but all are counted.
                    if (std::memcmp (&expected, &out[(size_t) k], sizeof (float)) != 0 && ++mismatches <= 5)
                        ADD_FAILURE() << "type " << type << " drive " << drive << " x " << x << ": " << out[(size_t) k]
                                      << " instead of " << expected;
                }
            }

            EXPECT_EQ (mismatches, 0) << "type " << type << " drive " << drive;
        }
    }
}

TEST (Saturate, offIsAPlainClipWithoutNormalisation)
{
    // Off ignores type and drive: values inside ±1 pass unchanged and larger ones clip to ±1.
    Saturator s (false, 2, 1.0f);

    for (const auto& [x, expected] : { std::pair { 0.3f, 0.3f }, std::pair { -0.7f, -0.7f }, std::pair { 2.0f, 1.0f }, std::pair { -3.0f, -1.0f } })
        EXPECT_EQ (s.processor.saturate (x), expected);
}

TEST (Saturate, unknownTypeBehavesAsFuzz)
{
    Saturator s (true, 2, 0.4f);
    const auto fuzz = s.processor.saturate (0.3f);
    // A type above the range and a negative type must both give exactly the fuzz result.
    s.processor.saturationType = 7;
    EXPECT_EQ (s.processor.saturate (0.3f), fuzz);
    s.processor.saturationType = -1;
    EXPECT_EQ (s.processor.saturate (0.3f), fuzz);
}

TEST (Saturate, crazyTrimKeepsTheCurvesOwnGainLoweredByDrive)
{
    // At crazy 1 the trim is 1 / (1 + 0.35 drive), whatever the slope.
    Saturator on (true, 0, 0.6f, 1.0f);
    // For drive 0.6: 1 / (1 + 0.35 × 0.6) = 1 / 1.21 = 0.82645.
    EXPECT_NEAR (on.processor.saturationTrim.getTargetValue(), 1.0f / (1.0f + 0.35f * 0.6f), 1.0e-6f);

    Saturator off (false, 0, 0.6f, 1.0f);
    // With saturation off, the trim stays 1 even at crazy 1.
    EXPECT_NEAR (off.processor.saturationTrim.getTargetValue(), 1.0f, 1.0e-6f);
}
} // namespace
