#pragma once

#include <cmath>

// The wobble oscillators' sines, sin(2 pi phase) in double precision, for a run of samples.
//
// Four std::sin calls per sample would cost more than the rest of the echo path. Instead a
// run starts from the exact sine and cosine of its first phase and carries them forward by
// rotating through the per-sample angle step. Over a run of a few hundred samples the
// rotation stays within about 1e-13 of std::sin, far below the resolution of the single
// that each sine is rounded to. The phase itself advances and wraps exactly as it would
// sample by sample, so the next run starts from the exact phase again.
struct WobbleSine
{
    static constexpr double twoPi = 6.283185307179586;

    double sinStep = 0.0;
    double cosStep = 1.0;

    static WobbleSine forIncrement (double increment) noexcept
    {
        return { std::sin (increment * twoPi), std::cos (increment * twoPi) };
    }

    // The phase gains `increment` per sample and loses 1 when it reaches 1.
    static double advance (double phase, double increment) noexcept
    {
        phase += increment;
        return phase >= 1.0 ? phase - 1.0 : phase;
    }

    // out[k] := single (sin (2 pi phase)) with the phase as it stands before sample k's advance;
    // `phase` ends advanced by `numSamples` steps.
    void run (double& phase, double increment, float* out, int numSamples) const noexcept
    {
        auto s = std::sin (phase * twoPi);
        auto c = std::cos (phase * twoPi);
        auto p = phase;

        for (int k = 0; k < numSamples; ++k)
        {
            out[k] = (float) s;
            const auto nextSin = s * cosStep + c * sinStep;
            c = c * cosStep - s * sinStep;
            s = nextSin;
            p = advance (p, increment);
        }

        phase = p;
    }

    static void skip (double& phase, double increment, int numSamples) noexcept
    {
        auto p = phase;

        for (int k = 0; k < numSamples; ++k)
            p = advance (p, increment);

        phase = p;
    }
};
