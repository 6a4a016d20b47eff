#pragma once

// One-pole level follower with separate attack and release; used for the Auto Gain,
// the ducking detector and the output limiter.
struct EnvelopeFollower
{
    float value = 0.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;

    // One step toward a non-negative level: the attack coefficient while the level is above
    // the envelope, the release coefficient otherwise. Both candidates are computed before
    // the choice so that the comparison is not on the multiply chain of the next step; the
    // result is the same value either way.
    float step (float level) noexcept
    {
        const auto rising = (1.0f - attackCoef) * level + attackCoef * value;
        const auto falling = (1.0f - releaseCoef) * level + releaseCoef * value;
        value = level > value ? rising : falling;
        return value;
    }
};
