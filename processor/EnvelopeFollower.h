#pragma once

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#endif

// a > b ? ifGreater : otherwise, picked by a compare mask. The compiler turns the plain
// conditional into a branch, and on a signal such as noise that branch is mispredicted about
// every other sample; both values must have been computed anyway.
inline float pickIfGreater (float a, float b, float ifGreater, float otherwise) noexcept
{
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
    const auto mask = _mm_cmpgt_ss (_mm_set_ss (a), _mm_set_ss (b));
    return _mm_cvtss_f32 (_mm_or_ps (_mm_and_ps (mask, _mm_set_ss (ifGreater)), _mm_andnot_ps (mask, _mm_set_ss (otherwise))));
#else
    return a > b ? ifGreater : otherwise;
#endif
}

// One-pole level follower with separate attack and release; used for the Auto Gain,
// the ducking detector and the output limiter.
struct EnvelopeFollower
{
    float value = 0.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;

    // One step toward a non-negative level: the attack coefficient while the level is above
    // the envelope, the release coefficient otherwise. Both candidates are computed and one
    // picked by mask, which also keeps the comparison off the multiply chain of the next step.
    float step (float level) noexcept
    {
        const auto rising = (1.0f - attackCoef) * level + attackCoef * value;
        const auto falling = (1.0f - releaseCoef) * level + releaseCoef * value;
        value = pickIfGreater (level, value, rising, falling);
        return value;
    }
};
