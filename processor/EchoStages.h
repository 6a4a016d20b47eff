#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "EchoControls.h"
#include "FilterLanes.h"
#include "SaturatorCurves.h"
#include "TolvaneAudioProcessor.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TOLVANE_WIDE_ECHO_PATH 1
#else
#define TOLVANE_WIDE_ECHO_PATH 0
#endif

// The per-sample echo path, one function per stage, run over chunks of up to chunkSize
// samples: every stage finishes the whole chunk before the next begins, so each loop is
// short, its independent samples can be vectorised and its serial chains (filters,
// followers) overlap. This is the same arithmetic in the same order per sample as running the
// path one sample at a time, because nothing a chunk writes into the delay lines is read back
// within the same chunk: the chunk is kept shorter than the shortest delay it can read at.
//
// The stages are defined here, in a header, so that the echo path can be compiled twice: once
// for any x86-64 CPU and once for CPUs with AVX2, chosen when the engine is prepared.
struct TolvaneAudioProcessor::EchoStages
{
    static constexpr int chunkSize = WobbleSine::maxRun;

    // One chunk's signals. The buffer's samples are the input on the way in and the output on
    // the way out. `tap` holds each sample's delay, then the sample read at it, then that
    // sample filtered; `echo` the saturated and levelled echo.
    struct Chunk
    {
        int n = 0;
        float* bufferLeft = nullptr;
        float* bufferRight = nullptr;
        float inL[chunkSize], inR[chunkSize];
        float tapL[chunkSize], tapR[chunkSize];
        float echoL[chunkSize], echoR[chunkSize];
        float duckGain[chunkSize];
    };

    // All stages, in order.
    static void run (TolvaneAudioProcessor& p, EchoControls& c, Chunk& x) noexcept
    {
        takeInput (x);
        delayTimes (p, c, x);
        readLines (p, x);
        filter (p, x);
        saturate (p, x);
        levelAndDuck (p, c, x);
        writeBack (p, c, x);
        widthPanAndMix (p, c, x);
        limitAndMeter (p, c, x);
    }

    // A non-finite input sample must not reach the lines, the filters or the followers.
    static void takeInput (Chunk& x) noexcept
    {
        for (int k = 0; k < x.n; ++k)
        {
            x.inL[k] = finiteOrZero (x.bufferLeft[k]);
            x.inR[k] = finiteOrZero (x.bufferRight[k]);
        }
    }

    // Each sample's delay: the glide toward the echo time plus the wobble, whose oscillators
    // then advance.
    static void delayTimes (TolvaneAudioProcessor& p, const EchoControls& c, Chunk& x) noexcept
    {
        p.smoothedDelayLeft = glide (p.smoothedDelayLeft, c.delayTargetSamples, c.delaySmoothing, x.tapL, x.n);
        p.smoothedDelayRight = glide (p.smoothedDelayRight, c.delayTargetSamples, c.delaySmoothing, x.tapR, x.n);

        if (! juce::exactlyEqual (c.wobbleDepthSlow, 0.0f) || ! juce::exactlyEqual (c.wobbleDepthFast, 0.0f))
        {
            float slowL[chunkSize], slowR[chunkSize], fastL[chunkSize], fastR[chunkSize];
            const auto& wobble = p.rateConstants.wobble;
            wobble[0].run (p.lfoPhase[0], slowL, x.n);
            wobble[1].run (p.lfoPhase[1], slowR, x.n);
            wobble[2].run (p.lfoPhase[2], fastL, x.n);
            wobble[3].run (p.lfoPhase[3], fastR, x.n);

            for (int k = 0; k < x.n; ++k)
            {
                x.tapL[k] += fastL[k] * c.wobbleDepthFast + slowL[k] * c.wobbleDepthSlow;
                x.tapR[k] += slowR[k] * c.wobbleDepthSlow + fastR[k] * c.wobbleDepthFast;
            }
        }

        WobbleSine::advance (p.lfoPhase, p.rateConstants.lfoIncrement, x.n);
    }

    // Reads, never closer than 1 sample nor further than the line allows; a delay that is not
    // a number reads at 1 sample.
    static void readLines (const TolvaneAudioProcessor& p, Chunk& x) noexcept
    {
        const auto* lineLeft = p.delayLineLeft.begin();
        const auto* lineRight = p.delayLineRight.begin();
        const auto length = p.delayLineLength;
        const auto longestDelay = (float) length - 4.0f;

        for (int k = 0, w = p.writeIndex; k < x.n; ++k)
        {
            const auto dL = ! (x.tapL[k] >= 1.0f) ? 1.0f : std::min (longestDelay, x.tapL[k]);
            const auto dR = ! (x.tapR[k] >= 1.0f) ? 1.0f : std::min (longestDelay, x.tapR[k]);
            x.tapL[k] = readLine (lineLeft, length, w, dL);
            x.tapR[k] = readLine (lineRight, length, w, dR);
            w = w + 1 == length ? 0 : w + 1;
        }
    }

    // Low Cut, then High Cut.
    static void filter (TolvaneAudioProcessor& p, Chunk& x) noexcept
    {
        filterLanes::run (p.highPass, p.lowPass, x.tapL, x.tapR, x.n);
    }

    // The saturation curve (a plain clip while saturation is off), then the trim.
    static void saturate (TolvaneAudioProcessor& p, Chunk& x) noexcept
    {
        float trim[chunkSize];
        fillRamp (p.saturationTrim, trim, x.n);

        if (! p.saturationOn)
        {
            for (int k = 0; k < x.n; ++k)
            {
                x.echoL[k] = saturatorCurves::clipUnit (x.tapL[k]) * trim[k];
                x.echoR[k] = saturatorCurves::clipUnit (x.tapR[k]) * trim[k];
            }

            return;
        }

        float part[chunkSize], otherPart[chunkSize];

        saturatorCurves::run (p.saturationType, p.saturationDrive, p.saturationNorm, x.tapL, trim, x.echoL, part, otherPart, x.n);
        saturatorCurves::run (p.saturationType, p.saturationDrive, p.saturationNorm, x.tapR, trim, x.echoR, part, otherPart, x.n);
    }

    // Auto Gain on the echoes (when on) and the ducking detector on the input: two independent
    // serial chains, in one loop so that they overlap. With Auto Gain off its follower rests.
    static void levelAndDuck (TolvaneAudioProcessor& p, EchoControls& c, Chunk& x) noexcept
    {
        float duck[chunkSize];
        fillRamp (p.duckAmount, duck, x.n);
        auto ducker = p.duckFollower;

        const auto duckStep = [&] (int k) {
            const auto d = ducker.step (std::max (std::abs (x.inR[k]), std::abs (x.inL[k])));
            x.duckGain[k] = 1.0f - duck[k] * std::min (4.0f * d, 1.0f);
        };

        if (c.autoGain)
        {
            auto agc = p.agcFollower;
            auto minGain = c.blockMinGain;
            const auto threshold = c.agcThreshold;

            for (int k = 0; k < x.n; ++k)
            {
                const auto g = gainAbove (threshold, agc.step (std::max (std::abs (x.echoR[k]), std::abs (x.echoL[k]))));
                x.echoL[k] *= g;
                x.echoR[k] *= g;
                minGain = std::min (g, minGain);
                duckStep (k);
            }

            p.agcFollower = agc;
            c.blockMinGain = minGain;
        }
        else
        {
            for (int k = 0; k < x.n; ++k)
                duckStep (k);
        }

        p.duckFollower = ducker;
    }

    // The levelled echo goes back into the lines through the feedback gain: each into its own
    // line, or crossed over with the input summed into the left line for ping-pong.
    static void writeBack (TolvaneAudioProcessor& p, const EchoControls& c, Chunk& x) noexcept
    {
        float feedback[chunkSize];
        fillRamp (p.feedbackGain, feedback, x.n);
        auto* lineLeft = p.delayLineLeft.getRawDataPointer();
        auto* lineRight = p.delayLineRight.getRawDataPointer();
        const auto length = p.delayLineLength;

        // In runs that do not wrap around the end of the lines, so that each run vectorises.
        for (int k = 0; k < x.n;)
        {
            const auto end = std::min (x.n, k + length - p.writeIndex);
            auto* left = lineLeft + p.writeIndex;
            auto* right = lineRight + p.writeIndex;

            if (c.pingPong)
            {
                for (int i = k; i < end; ++i)
                {
                    left[i - k] = (x.inR[i] + x.inL[i]) * 0.5f + feedback[i] * x.echoR[i];
                    right[i - k] = feedback[i] * x.echoL[i];
                }
            }
            else
            {
                for (int i = k; i < end; ++i)
                {
                    left[i - k] = feedback[i] * x.echoL[i] + x.inL[i];
                    right[i - k] = feedback[i] * x.echoR[i] + x.inR[i];
                }
            }

            p.writeIndex = (p.writeIndex + end - k) % length;
            k = end;
        }
    }

    // Width, pan, ducking and the equal-power mix, into the buffer.
    static void widthPanAndMix (TolvaneAudioProcessor& p, const EchoControls& c, Chunk& x) noexcept
    {
        float direct[chunkSize], cross[chunkSize], gainL[chunkSize], gainR[chunkSize], dry[chunkSize], wet[chunkSize];
        fillRamp (p.widthDirect, direct, x.n);
        fillRamp (p.widthCross, cross, x.n);
        fillRamp (p.panLeft, gainL, x.n);
        fillRamp (p.panRight, gainR, x.n);
        fillRamp (p.dryGain, dry, x.n);
        fillRamp (p.wetGain, wet, x.n);
        const auto makeup = c.wetMakeup;

        for (int k = 0; k < x.n; ++k)
        {
            const auto wetL = (direct[k] * x.echoL[k] + cross[k] * x.echoR[k]) * gainL[k];
            const auto wetR = (direct[k] * x.echoR[k] + cross[k] * x.echoL[k]) * gainR[k];
            const auto wetLevel = wet[k] * x.duckGain[k] * makeup;
            x.bufferLeft[k] = wetL * wetLevel + dry[k] * x.inL[k];
            x.bufferRight[k] = wetR * wetLevel + dry[k] * x.inR[k];
        }
    }

    // The output limiter at -1 dBFS, then a hard clip for what gets past its attack; the
    // block's peaks for the meters.
    static void limitAndMeter (TolvaneAudioProcessor& p, EchoControls& c, Chunk& x) noexcept
    {
        auto limiter = p.limiterFollower;
        auto peakL = c.blockPeakLeft;
        auto peakR = c.blockPeakRight;
        const auto threshold = c.limiterThreshold;
        auto* outL = x.bufferLeft;
        auto* outR = x.bufferRight;

        for (int k = 0; k < x.n; ++k)
        {
            const auto g = gainAbove (threshold, limiter.step (std::max (std::abs (outR[k]), std::abs (outL[k]))));
            outL[k] = saturatorCurves::clipUnit (g * outL[k]);
            outR[k] = saturatorCurves::clipUnit (g * outR[k]);
            peakL = std::max (std::abs (outL[k]), peakL);
            peakR = std::max (std::abs (outR[k]), peakR);
        }

        p.limiterFollower = limiter;
        c.blockPeakLeft = peakL;
        c.blockPeakRight = peakR;
    }

    // threshold / envelope when the envelope exceeds the threshold, else 1.
    static float gainAbove (float threshold, float envelope) noexcept
    {
        return envelope > threshold ? threshold / envelope : 1.0f;
    }

    //==============================================================================
    static float finiteOrZero (float x) noexcept
    {
        return std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f;
    }

    // Linear interpolation between the two slots around writeIndex - delay. The delay is at
    // most length - 4, so one turn of the line brings any position back into it; pos can
    // round up to exactly `length` when it was a hair below 0, and that read wraps to slot 0.
    static float readLine (const float* line, int length, int writeIndex, float delay) noexcept
    {
        auto pos = (float) writeIndex - delay;
        pos = pos < 0.0f ? pos + (float) length : pos;

        const auto i = (int) pos;
        const auto frac = pos - (float) i;
        const auto i1 = i + 1;
        const auto a = line[i >= length ? i - length : i];
        const auto b = line[i1 >= length ? i1 - length : i1];
        return (b - a) * frac + a;
    }

    // n steps of a gain ramp, the same as n calls of getNextValue.
    static void fillRamp (juce::SmoothedValue<float>& ramp, float* out, int n) noexcept
    {
        int k = 0;

        for (; k < n && ramp.isSmoothing(); ++k)
            out[k] = ramp.getNextValue();

        const auto target = ramp.getTargetValue();

        for (; k < n; ++k)
            out[k] = target;
    }

    // n steps of the one-pole delay smoother. Once a step no longer changes the value it never
    // will again, so the rest is filled without the serial chain.
    static float glide (float current, float target, float coefficient, float* out, int n) noexcept
    {
        for (int k = 0; k < n; ++k)
        {
            const auto next = (target - current) * coefficient + current;

            if (juce::exactlyEqual (next, current))
            {
                std::fill (out + k, out + n, current);
                return current;
            }

            current = next;
            out[k] = current;
        }

        return current;
    }

    // The echo path compiled for any x86-64 CPU, and (where the compiler can) for AVX2.
    static void runBaseline (TolvaneAudioProcessor& p, EchoControls& c, Chunk& x) noexcept;
#if TOLVANE_WIDE_ECHO_PATH
    __attribute__ ((target ("avx2"), flatten)) static void runWide (TolvaneAudioProcessor& p, EchoControls& c, Chunk& x) noexcept;
#endif
};
