#pragma once

#include <cstdint>
#include <cmath>
#include <cstring>

// tanh and exp for the saturation curves: evaluated in double precision and rounded once to
// single, so each result is the single nearest the true value except in a vanishing share of
// cases (where it is one unit away, as a library's single-precision function may also be).
// Written without branches or calls so that a loop over a run of samples vectorises; the
// library functions cost more than the rest of the echo path.
namespace saturatorMath
{
// e^t - 1 as its two parts 2^k and e^r - 1 with t = k ln 2 + r, |r| <= 0.35; e^r - 1 is
// computed without cancellation, to within a few units of double rounding, for |t| <= 700.
struct ExpParts
{
    double scale, fractionMinusOne;

    double exp() const noexcept { return scale * fractionMinusOne + scale; }
    double expMinusOne() const noexcept { return scale * fractionMinusOne + (scale - 1.0); }
};

inline ExpParts expParts (double t) noexcept
{
    constexpr double log2e = 1.4426950408889634;
    constexpr double ln2High = 6.93147180369123816490e-01; // ln 2 split so that k * ln2High is exact
    constexpr double ln2Low = 1.90821492927058770002e-10;
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer

    const auto shifted = t * log2e + shifter;
    const auto k = shifted - shifter;
    const auto r = (t - k * ln2High) - k * ln2Low;

    // e^r - 1 = r (1 + r/2 + r^2/6 + ...), the series to r^12 / 12!: under 1e-16 for |r| <= 0.35.
    auto p = 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;

    // 2^k from the integer that the shifter left in the low bits of `shifted`.
    std::uint64_t shiftedBits, shifterBits;
    std::memcpy (&shiftedBits, &shifted, sizeof (shiftedBits));
    std::memcpy (&shifterBits, &shifter, sizeof (shifterBits));
    const std::uint64_t scaleBits = (shiftedBits - shifterBits + 1023u) << 52;
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof (scale));
    return { scale, p * r };
}

// The single nearest e^x for a single x in -700 ... 700.
inline float expSingle (float x) noexcept
{
    return (float) expParts ((double) x).exp();
}

// The single nearest tanh(x) for a single x in -350 ... 350: (e^2a - 1) / (e^2a + 1) with
// a = |x|, written with e^2a - 1 so that small arguments lose nothing to cancellation.
inline float tanhSingle (float x) noexcept
{
    const auto em1 = expParts (2.0 * std::fabs ((double) x)).expMinusOne();
    return (float) std::copysign (em1 / (em1 + 2.0), (double) x);
}
} // namespace saturatorMath
