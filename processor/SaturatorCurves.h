#pragma once

#include <algorithm>
#include <cmath>

#include "SaturatorMath.h"

// The three saturation curves, defined once here and used both one sample at a time (the
// processor's saturate, which the block control calls for the curve's norm and slope) and
// over a run of samples (the echo path). A run computes each curve's transcendental parts in
// a loop of their own, so that they vectorise, which they do not next to the clip or the
// selects; the parts and the way they combine are the same functions in both forms.
namespace saturatorCurves
{
// -1 below -1, else min (1, x); written as max/min so that the loops using it vectorise.
inline float clipUnit (float x) noexcept
{
    return std::max (std::min (1.0f, x), -1.0f);
}

// Tape: tanh (drive y), symmetric.
inline float tape (float y, float drive) noexcept
{
    return saturatorMath::tanhSingle (drive * y);
}

// Tube: tape's curve on the positive half; softer and lower on the negative half, lifted by
// a small square term that grows with drive. tubeSoft is the negative half's tanh.
inline float tubeSoft (float y, float drive) noexcept
{
    return saturatorMath::tanhSingle (0.55f * drive * y);
}

inline float tubeFromParts (float y, float drive, float tapePart, float softPart) noexcept
{
    return y >= 0.0f ? tapePart : 0.85f * softPart + ((drive - 1.0f) * 0.02f / 14.0f) * y * y;
}

inline float tube (float y, float drive) noexcept
{
    return tubeFromParts (y, drive, tape (y, drive), tubeSoft (y, drive));
}

// Fuzz: an exponential knee, exp (-|1.6 drive y|), that flattens once it reaches 0.8.
inline float fuzzKnee (float y, float drive) noexcept
{
    return saturatorMath::expSingle (-std::abs (1.6f * drive * y));
}

inline float fuzzFromKnee (float y, float knee) noexcept
{
    // The sign is -1 below 0, else 1 (y + 0 turns -0 into +0); the clamp is -0.8 below -0.8,
    // else min (0.8, v). Both written without branches: the sign of an echo is unpredictable.
    const auto sign = std::copysign (1.0f, y + 0.0f);
    const auto v = (1.0f - knee) * sign;
    return std::max (std::min (0.8f, v), -0.8f) / 0.8f;
}

inline float fuzz (float y, float drive) noexcept
{
    return fuzzFromKnee (y, fuzzKnee (y, drive));
}

// The curve of a type (0 Tape, 1 Tube, anything else Fuzz) at a clipped input, not normalised.
inline float curve (int type, float y, float drive) noexcept
{
    switch (type)
    {
        case 0: return tape (y, drive);
        case 1: return tube (y, drive);
        default: return fuzz (y, drive);
    }
}

// out[k] := (curve (type, clipUnit (in[k]), drive) / norm) * trim[k] for a run of n samples.
// `in` is clipped in place; `part` and `otherPart` are overwritten.
inline void run (int type, float drive, float norm, float* in, const float* trim, float* out,
                 float* part, float* otherPart, int n) noexcept
{
    for (int k = 0; k < n; ++k)
        in[k] = clipUnit (in[k]);

    switch (type)
    {
        case 0:
            for (int k = 0; k < n; ++k)
                out[k] = (tape (in[k], drive) / norm) * trim[k];
            break;

        case 1:
            for (int k = 0; k < n; ++k)
            {
                part[k] = tape (in[k], drive);
                otherPart[k] = tubeSoft (in[k], drive);
            }

            for (int k = 0; k < n; ++k)
                out[k] = (tubeFromParts (in[k], drive, part[k], otherPart[k]) / norm) * trim[k];
            break;

        default:
            for (int k = 0; k < n; ++k)
                part[k] = fuzzKnee (in[k], drive);

            for (int k = 0; k < n; ++k)
                out[k] = (fuzzFromKnee (in[k], part[k]) / norm) * trim[k];
            break;
    }
}
} // namespace saturatorCurves
