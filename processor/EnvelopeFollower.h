#pragma once

#include <cstdint>
#include <cstring>

// One-pole level follower with separate attack and release; used for the Auto Gain,
// the ducking detector and the output limiter.
struct EnvelopeFollower
{
    float value = 0.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;

    // One step toward a non-negative level: the attack coefficient while the level is above
    // the envelope, the release coefficient otherwise. Both candidates are computed and one
    // is picked by a bit mask: on a noisy signal a branch would be mispredicted half the time,
    // and the comparison stays off the multiply chain of the next step.
    float step (float level) noexcept
    {
        const auto rising = (1.0f - attackCoef) * level + attackCoef * value;
        const auto falling = (1.0f - releaseCoef) * level + releaseCoef * value;
        const auto mask = 0u - (std::uint32_t) (level > value);
        std::uint32_t risingBits, fallingBits;
        std::memcpy (&risingBits, &rising, sizeof (risingBits));
        std::memcpy (&fallingBits, &falling, sizeof (fallingBits));
        const auto bits = (risingBits & mask) | (fallingBits & ~mask);
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }
};
