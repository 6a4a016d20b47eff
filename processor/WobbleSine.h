#pragma once

#include <array>
#include <cmath>

// One wobble oscillator's sines, sin(2 pi phase) in double precision, for a run of samples.
//
// Four std::sin calls per sample would cost more than the rest of the echo path. A run
// instead starts from the exact sine and cosine of its first phase and turns them by k steps
// with tables of cos(k theta) and sin(k theta), built once per sample rate with std::cos and
// std::sin. Each value is then within a few units of double rounding of std::sin of the phase
// advanced sample by sample, far below the resolution of the single it is rounded to, and
// the samples of a run are independent of each other, so the loop vectorises.
struct WobbleSine
{
    static constexpr double twoPi = 6.283185307179586;
    static constexpr int maxRun = 128;

    void prepare (double phaseIncrement) noexcept
    {
        for (int k = 0; k < maxRun; ++k)
        {
            cosSteps[(size_t) k] = std::cos ((double) k * phaseIncrement * twoPi);
            sinSteps[(size_t) k] = std::sin ((double) k * phaseIncrement * twoPi);
        }
    }

    // out[k] := single (sin (2 pi phase_k)) for k < numSamples (at most maxRun), where phase_k
    // is `phase` advanced k times.
    void run (double phase, float* out, int numSamples) const noexcept
    {
        const auto s = std::sin (phase * twoPi);
        const auto c = std::cos (phase * twoPi);

        for (int k = 0; k < numSamples; ++k)
            out[k] = (float) (s * cosSteps[(size_t) k] + c * sinSteps[(size_t) k]);
    }

    // A phase in cycles gains its increment per sample and loses 1 when it reaches 1.
    static double advance (double phase, double increment) noexcept
    {
        phase += increment;
        return phase >= 1.0 ? phase - 1.0 : phase;
    }

    // Advances all four phases by numSamples steps, in one loop so that their chains overlap.
    static void advance (std::array<double, 4>& phases, const std::array<double, 4>& increments, int numSamples) noexcept
    {
        auto p0 = phases[0], p1 = phases[1], p2 = phases[2], p3 = phases[3];

        for (int k = 0; k < numSamples; ++k)
        {
            p0 = advance (p0, increments[0]);
            p1 = advance (p1, increments[1]);
            p2 = advance (p2, increments[2]);
            p3 = advance (p3, increments[3]);
        }

        phases = { p0, p1, p2, p3 };
    }

    std::array<double, maxRun> cosSteps {};
    std::array<double, maxRun> sinSteps {};
};
