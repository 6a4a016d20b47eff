#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

// One wobble oscillator's sines, sin(2 pi phase) in double precision, for a run of samples.
//
// Four std::sin calls per sample would cost more than the rest of the echo path. A run
// instead starts from the exact sine and cosine of its first phase and turns them by k steps
// with tables of cos(k theta) and sin(k theta), built once per sample rate with std::cos and
// std::sin. Each value is then within a few units of double rounding of std::sin of the phase
// advanced sample by sample, far below the resolution of the single it is rounded to, and
// the samples of a run are independent of each other, so a loop over them vectorises.
//
// The exact sine and cosine are also carried from run to run (`Start`) for as long as the
// tables reach, so that short runs, as in small host blocks, do not each pay for them.
struct WobbleSine
{
    static constexpr double twoPi = 6.283185307179586;
    static constexpr int maxRun = 128;
    static constexpr int tableLength = 2 * maxRun;

    // The exact sine and cosine at some earlier phase, and how many samples ago that was.
    struct Start
    {
        double sine = 0.0, cosine = 1.0;
        int age = tableLength;

        // The next run starts afresh.
        void forget() noexcept { age = tableLength; }
    };

    void prepare (double phaseIncrement) noexcept
    {
        for (int k = 0; k < tableLength; ++k)
        {
            cosSteps[(size_t) k] = std::cos ((double) k * phaseIncrement * twoPi);
            sinSteps[(size_t) k] = std::sin ((double) k * phaseIncrement * twoPi);
        }
    }

    // A run of numSamples (at most maxRun) sines: at (k) is single (sin (2 pi phase_k)), where
    // phase_k is the run's first phase advanced k times. Read in the loop that uses the
    // values, so that they need no array of their own.
    struct Run
    {
        double sine, cosine;
        const double* cosines;
        const double* sines;

        float at (int k) const noexcept { return (float) (sine * cosines[k] + cosine * sines[k]); }
    };

    // The run starting at `phase`. `start` must have been forgotten, or have been passed to the
    // run whose phase advanced to this one.
    Run run (double phase, Start& start, int numSamples) const noexcept
    {
        if (start.age + numSamples > tableLength)
            start = { std::sin (phase * twoPi), std::cos (phase * twoPi), 0 };

        const Run r { start.sine, start.cosine, cosSteps.data() + start.age, sinSteps.data() + start.age };
        start.age += numSamples;
        return r;
    }

    // A phase in cycles gains its increment per sample and loses 1 when it reaches 1.
    static double advance (double phase, double increment) noexcept
    {
        phase += increment;
        return phase >= 1.0 ? phase - 1.0 : phase;
    }

    // A phase advanced numSamples times, as that many calls of advance would leave it.
    //
    // Stepping costs a serial chain of additions per sample, so a run whose phase stays within
    // one binade [2^(e-1), 2^e) of the doubles is done in one sum: there every double is a
    // multiple of the same unit, the phase is one, and so each step adds the increment
    // rounded to the nearest multiple of the unit, the same integer multiple every time (unless
    // the increment lies exactly halfway between two, when rounding to even would depend on
    // the phase). Below 2^53 units the integer sum is exact. A run that leaves the binade or
    // wraps, or a phase too close to 0, is stepped.
    static double advance (double phase, double increment, int numSamples) noexcept
    {
        constexpr auto unitsPerBinade = 9007199254740992.0; // 2^53

        if (phase >= 0x1p-60 && phase < 1.0)
        {
            // The unit is 2^(E - 1075) for a phase with biased exponent E, and both it and its
            // inverse are built from their exponent bits: a call of frexp and ldexp would cost
            // more than the rest of a small block's wobble. Scaling by a power of two is exact,
            // so multiplying by the inverse gives the quotients bit for bit.
            std::uint64_t bits;
            std::memcpy (&bits, &phase, sizeof (bits));
            const auto biasedExponent = bits >> 52;
            const auto unitBits = (biasedExponent - 52) << 52;
            const auto inverseBits = (2098 - biasedExponent) << 52;
            double unit, inverse;
            std::memcpy (&unit, &unitBits, sizeof (unit));
            std::memcpy (&inverse, &inverseBits, sizeof (inverse));
            const auto stepUnits = increment * inverse;
            const auto roundedStep = std::nearbyint (stepUnits);
            const auto end = phase * inverse + (double) numSamples * roundedStep;
            const auto fraction = std::abs (stepUnits - std::trunc (stepUnits));

            if ((fraction < 0.5 || fraction > 0.5) && end < unitsPerBinade)
                return end * unit;
        }

        for (int k = 0; k < numSamples; ++k)
            phase = advance (phase, increment);

        return phase;
    }

    // Advances all four phases by numSamples steps.
    static void advance (std::array<double, 4>& phases, const std::array<double, 4>& increments, int numSamples) noexcept
    {
        for (size_t i = 0; i < phases.size(); ++i)
            phases[i] = advance (phases[i], increments[i], numSamples);
    }

    std::array<double, tableLength> cosSteps {};
    std::array<double, tableLength> sinSteps {};
};
