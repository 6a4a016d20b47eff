#pragma once

// One-pole level follower with separate attack and release; used for the Auto Gain,
// the ducking detector and the output limiter.
struct EnvelopeFollower
{
    float value = 0.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
};
