#pragma once

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define TOLVANE_FOLLOWER_LANE 1
#else
#define TOLVANE_FOLLOWER_LANE 0
#endif

// One-pole level follower with separate attack and release; used for the Auto Gain,
// the ducking detector and the output limiter.
struct EnvelopeFollower
{
    float value = 0.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;

    // The follower over a run of steps, each toward the louder of a left and a right sample.
    // A step takes the attack coefficient while the level is above the envelope, the release
    // coefficient otherwise: both candidates are computed and one is picked by a compare mask,
    // as a plain conditional becomes a branch that a signal such as noise mispredicts about
    // every other sample. The envelope is a serial chain from step to step, so it stays in
    // the first lane of a register for the whole run: moving it between the scalar and the
    // vector form would lengthen every step.
    class Run
    {
    public:
        explicit Run (const EnvelopeFollower& f) noexcept
#if TOLVANE_FOLLOWER_LANE
            : value (_mm_set_ss (f.value)), attack (_mm_set_ss (f.attackCoef)), release (_mm_set_ss (f.releaseCoef)),
              oneMinusAttack (_mm_set_ss (1.0f - f.attackCoef)), oneMinusRelease (_mm_set_ss (1.0f - f.releaseCoef))
#else
            : follower (f)
#endif
        {
        }

        // One step toward max (|*right|, |*left|); returns the new envelope.
        float step (const float* left, const float* right) noexcept
        {
#if TOLVANE_FOLLOWER_LANE
            const auto noSign = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
            const auto l = _mm_and_ps (_mm_load_ss (left), noSign);
            const auto r = _mm_and_ps (_mm_load_ss (right), noSign);
            // max (|right|, |left|) picks |right| unless |left| is greater, as std::max does.
            const auto level = _mm_max_ss (l, r);
            const auto rising = _mm_add_ss (_mm_mul_ss (oneMinusAttack, level), _mm_mul_ss (attack, value));
            const auto falling = _mm_add_ss (_mm_mul_ss (oneMinusRelease, level), _mm_mul_ss (release, value));
            const auto mask = _mm_cmpgt_ss (level, value);
            value = _mm_or_ps (_mm_and_ps (mask, rising), _mm_andnot_ps (mask, falling));
            return _mm_cvtss_f32 (value);
#else
            const auto level = std::max (std::abs (*right), std::abs (*left));
            const auto rising = (1.0f - follower.attackCoef) * level + follower.attackCoef * follower.value;
            const auto falling = (1.0f - follower.releaseCoef) * level + follower.releaseCoef * follower.value;
            follower.value = level > follower.value ? rising : falling;
            return follower.value;
#endif
        }

        // Where the run left the envelope.
        void store (EnvelopeFollower& f) const noexcept
        {
#if TOLVANE_FOLLOWER_LANE
            f.value = _mm_cvtss_f32 (value);
#else
            f.value = follower.value;
#endif
        }

    private:
#if TOLVANE_FOLLOWER_LANE
        __m128 value;
        const __m128 attack, release, oneMinusAttack, oneMinusRelease;
#else
        EnvelopeFollower follower;
#endif
    };
};
