#pragma once

#include "TptFilter.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define TOLVANE_FILTER_LANES 1
#else
#define TOLVANE_FILTER_LANES 0
#endif

// The Low Cut and then the High Cut on both channels of a run, in place: the same as
//     x = lowCut.processSample (channel, x); x = highCut.processSample (channel, x);
// for every sample, left then right, bit for bit.
//
// The four filter sections run in the four lanes of one vector: Low Cut left and right on
// sample k next to High Cut left and right on sample k - 1, whose input the Low Cut lanes
// produced one step earlier. Each lane does exactly the scalar arithmetic of its section, so
// one vector step does the work of four calls and the sections' recursions overlap.
//
// The recursion is still a long chain of dependent operations per sample, with the CPU's
// units mostly idle, so `alongside (k)` is called once for each k in 0 ... n - 1, in order,
// inside the same loop: other serial work that does not depend on the filters runs in the
// filters' shadow instead of after them.
namespace filterLanes
{
#if TOLVANE_FILTER_LANES
struct Lanes
{
    explicit Lanes (const TptFilter& lowCut, const TptFilter& highCut) noexcept
        : g (_mm_setr_ps (lowCut.g, lowCut.g, highCut.g, highCut.g)),
          h (_mm_setr_ps (lowCut.h, lowCut.h, highCut.h, highCut.h)),
          gPlusR2 (_mm_setr_ps (lowCut.g + lowCut.R2, lowCut.g + lowCut.R2, highCut.g + highCut.R2, highCut.g + highCut.R2)),
          s1 (_mm_setr_ps (lowCut.s1[0], lowCut.s1[1], highCut.s1[0], highCut.s1[1])),
          s2 (_mm_setr_ps (lowCut.s2[0], lowCut.s2[1], highCut.s2[0], highCut.s2[1]))
    {
    }

    // One step of all four sections: the Low Cut lanes' high-pass output in lanes 0, 1 and
    // the High Cut lanes' low-pass output in lanes 2, 3.
    __m128 step (__m128 x) noexcept
    {
        const auto yHP = _mm_mul_ps (h, _mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (s1, gPlusR2)), s2));
        const auto yBP = _mm_add_ps (_mm_mul_ps (yHP, g), s1);
        s1 = _mm_add_ps (_mm_mul_ps (yHP, g), yBP);
        const auto yLP = _mm_add_ps (_mm_mul_ps (yBP, g), s2);
        s2 = _mm_add_ps (_mm_mul_ps (yBP, g), yLP);
        return _mm_shuffle_ps (yHP, yLP, _MM_SHUFFLE (3, 2, 1, 0));
    }

    // A step in which only the lanes in `advance` keep their new state: the first of a run,
    // before the High Cut has an input, and the last, after the Low Cut has none.
    __m128 partialStep (__m128 x, __m128 advance) noexcept
    {
        const auto oldS1 = s1, oldS2 = s2;
        const auto out = step (x);
        s1 = select (advance, s1, oldS1);
        s2 = select (advance, s2, oldS2);
        return out;
    }

    void store (TptFilter& lowCut, TptFilter& highCut) const noexcept
    {
        alignas (16) float a[4], b[4];
        _mm_store_ps (a, s1);
        _mm_store_ps (b, s2);
        lowCut.s1 = { a[0], a[1] };
        highCut.s1 = { a[2], a[3] };
        lowCut.s2 = { b[0], b[1] };
        highCut.s2 = { b[2], b[3] };
    }

    static __m128 select (__m128 mask, __m128 a, __m128 b) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
    }

    static __m128 lowCutLanes() noexcept { return _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0)); }
    static __m128 highCutLanes() noexcept { return _mm_castsi128_ps (_mm_setr_epi32 (0, 0, -1, -1)); }

    const __m128 g, h, gPlusR2;
    __m128 s1, s2;
};

template <typename Alongside>
void run (TptFilter& lowCut, TptFilter& highCut, float* left, float* right, int n, Alongside&& alongside) noexcept
{
    Lanes lanes (lowCut, highCut);

    // Lanes 0, 1: the next input pair; lanes 2, 3: the Low Cut's output of the step before.
    const auto pair = [&] (int k) { return _mm_unpacklo_ps (_mm_load_ss (left + k), _mm_load_ss (right + k)); };

    auto out = lanes.partialStep (pair (0), Lanes::lowCutLanes());
    alongside (0);

    for (int k = 1; k < n; ++k)
    {
        out = lanes.step (_mm_movelh_ps (pair (k), out));
        const auto high = _mm_movehl_ps (out, out);
        _mm_store_ss (left + k - 1, high);
        _mm_store_ss (right + k - 1, _mm_shuffle_ps (high, high, 1));
        alongside (k);
    }

    out = lanes.partialStep (_mm_movelh_ps (_mm_setzero_ps(), out), Lanes::highCutLanes());
    const auto high = _mm_movehl_ps (out, out);
    _mm_store_ss (left + n - 1, high);
    _mm_store_ss (right + n - 1, _mm_shuffle_ps (high, high, 1));

    lanes.store (lowCut, highCut);
}
#else
template <typename Alongside>
void run (TptFilter& lowCut, TptFilter& highCut, float* left, float* right, int n, Alongside&& alongside) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        left[k] = highCut.processSample (0, lowCut.processSample (0, left[k]));
        right[k] = highCut.processSample (1, lowCut.processSample (1, right[k]));
        alongside (k);
    }
}
#endif
} // namespace filterLanes
