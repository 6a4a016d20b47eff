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
// short and its independent samples can be vectorised. This is the same arithmetic in the
// same order per sample as running the path one sample at a time, because nothing a chunk
// writes into the delay lines is read back within the same chunk: the chunk is kept shorter
// than the shortest delay it can read at.
//
// The serial chains (the filters and the three level followers) would each leave the CPU
// mostly idle, so the chunks are pipelined to run them side by side: while chunk i is
// filtered and its input feeds the ducking detector, chunk i - 1's echoes go through the Auto
// Gain and chunk i - 2's output through the limiter. Chunk i - 1's echoes then go back into
// the lines and are mixed, and chunk i is saturated. Chunk i is read before chunk i - 1 is
// written back, so a pipelined chunk pair must together be shorter than the shortest delay;
// where it is not, the earlier chunk is finished first. The block's last chunks are finished
// by `finish`.
//
// The stages are defined here, in a header, so that the echo path can be compiled for any
// x86-64 CPU, for CPUs with AVX2 and for CPUs with AVX-512; the widest the CPU runs is chosen
// when the engine is prepared, and AVX-512 is left for steps long enough to gain from it.
struct TolvaneAudioProcessor::EchoStages
{
    static constexpr int chunkSize = WobbleSine::maxRun;

    // The length of a block's chunks, before the delay shortens them. The block's last chunks
    // run without the pipeline's overlap, so a block is cut into as many as eight chunks (but
    // none planned shorter than 48 samples nor longer than chunkSize): that leaves less of
    // its serial work in the open. The length is a multiple of 16 samples, one AVX-512
    // vector, as loops with a remainder cost more than the extra chunk they would save.
    static int evenChunkLength (int numSamples) noexcept
    {
        const auto count = std::max ((numSamples + chunkSize - 1) / chunkSize, std::min (8, numSamples / 48));
        return std::min (chunkSize, ((numSamples + count - 1) / count + 15) / 16 * 16);
    }

    // One chunk's signals. The buffer's samples are the input on the way in and the output on
    // the way out. `start` is the line slot of its first sample. `tap` holds each sample's
    // delay, then the sample read at it, then that sample filtered; `echo` the saturated and
    // levelled echo.
    struct Chunk
    {
        int n = 0;
        int start = 0;
        float* bufferLeft = nullptr;
        float* bufferRight = nullptr;
        float inL[chunkSize], inR[chunkSize];
        float tapL[chunkSize], tapR[chunkSize];
        float echoL[chunkSize], echoR[chunkSize];
        float duckGain[chunkSize];
    };

    // A chunk of output that is mixed but not yet limited.
    struct Unlimited
    {
        float* left = nullptr;
        float* right = nullptr;
        int n = 0;
    };

    // What is left to do for the chunks before: the chunk whose Auto Gain, write-back and mix
    // are to come (`levelling`, when not null), and the output still to be limited.
    struct Pending
    {
        Chunk* levelling = nullptr;
        Unlimited unlimited;
    };

    // One step of the pipeline: chunk x's stages up to the saturator, beside the pending
    // chunks' later stages. Leaves x pending.
    static void run (TolvaneAudioProcessor& p, EchoControls& c, Chunk& x, Pending& pending) noexcept
    {
        takeInput (x);
        delayTimes (p, c, x);
        readLines (p, x);
        filterBeside (p, c, &x, pending);
        saturate (p, x);
        pending.levelling = &x;
    }

    // A step of the pipeline with chunk x, or with x null, the end of the block's pipeline.
    static void step (TolvaneAudioProcessor& p, EchoControls& c, Chunk* x, Pending& pending) noexcept
    {
        if (x != nullptr)
            run (p, c, *x, pending);
        else
            finish (p, c, pending);
    }

    // The pending chunks' remaining stages, with no new chunk beside them.
    static void finish (TolvaneAudioProcessor& p, EchoControls& c, Pending& pending) noexcept
    {
        if (pending.levelling != nullptr)
            filterBeside (p, c, nullptr, pending);

        filterBeside (p, c, nullptr, pending);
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
            const auto& wobble = p.rateConstants.wobble;
            const auto slowL = wobble[0].run (p.lfoPhase[0], p.wobbleStart[0], x.n);
            const auto slowR = wobble[1].run (p.lfoPhase[1], p.wobbleStart[1], x.n);
            const auto fastL = wobble[2].run (p.lfoPhase[2], p.wobbleStart[2], x.n);
            const auto fastR = wobble[3].run (p.lfoPhase[3], p.wobbleStart[3], x.n);

            for (int k = 0; k < x.n; ++k)
            {
                x.tapL[k] += fastL.at (k) * c.wobbleDepthFast + slowL.at (k) * c.wobbleDepthSlow;
                x.tapR[k] += slowR.at (k) * c.wobbleDepthSlow + fastR.at (k) * c.wobbleDepthFast;
            }
        }
        else
        {
            for (auto& start : p.wobbleStart)
                start.forget();
        }

        WobbleSine::advance (p.lfoPhase, p.rateConstants.lfoIncrement, x.n);
    }

    // Reads, never closer than 1 sample nor further than the line allows; a delay that is not
    // a number reads at 1 sample. The positions are worked out in a loop of their own, which
    // vectorises, and then the slots are read.
    static void readLines (const TolvaneAudioProcessor& p, Chunk& x) noexcept
    {
        const auto length = p.delayLineLength;
        const auto longestDelay = (float) length - 4.0f;
        const auto writeIndex = x.start;
        int slotL[chunkSize], slotR[chunkSize];

        for (int k = 0; k < x.n; ++k)
        {
            const auto w = writeIndex + k < length ? writeIndex + k : writeIndex + k - length;
            const auto dL = ! (x.tapL[k] >= 1.0f) ? 1.0f : std::min (longestDelay, x.tapL[k]);
            const auto dR = ! (x.tapR[k] >= 1.0f) ? 1.0f : std::min (longestDelay, x.tapR[k]);
            x.tapL[k] = linePosition (length, w, dL, slotL[k]);
            x.tapR[k] = linePosition (length, w, dR, slotR[k]);
        }

        const auto* lineLeft = p.delayLineLeft.begin();
        const auto* lineRight = p.delayLineRight.begin();

        for (int k = 0; k < x.n; ++k)
        {
            x.tapL[k] = lineValue (lineLeft, slotL[k], x.tapL[k]);
            x.tapR[k] = lineValue (lineRight, slotR[k], x.tapR[k]);
        }
    }

    // The pipeline's serial chains in one loop, so that their recursions overlap: chunk x
    // (when not null) through Low Cut and High Cut and its input through the ducking detector;
    // the levelling chunk through the Auto Gain; the unlimited output through the limiter.
    // Then the levelling chunk goes back into the lines and is mixed, and becomes the output
    // to limit next.
    static void filterBeside (TolvaneAudioProcessor& p, EchoControls& c, Chunk* x, Pending& pending) noexcept
    {
        auto* levelling = pending.levelling;
        AutoGain agc (p, c, levelling);
        OutputLimiter limiter (p, c, pending.unlimited);
        const auto levelN = agc.active() ? levelling->n : 0;
        const auto limitN = pending.unlimited.n;
        const auto alongside = [&] (int k) {
            if (k < levelN)
                agc.step (k);

            if (k < limitN)
                limiter.step (k);
        };

        auto filteredN = 0;

        if (x != nullptr)
        {
            float duck[chunkSize];
            fillRamp (p.duckAmount, duck, x->n);
            EnvelopeFollower::Run ducker (p.duckFollower);

            filterLanes::run (p.highPass, p.lowPass, x->tapL, x->tapR, x->n, [&] (int k) {
                const auto d = ducker.step (x->inL + k, x->inR + k);
                x->duckGain[k] = 1.0f - duck[k] * std::min (4.0f * d, 1.0f);
                alongside (k);
            });

            ducker.store (p.duckFollower);
            filteredN = x->n;
        }

        for (int k = filteredN; k < std::max (levelN, limitN); ++k)
            alongside (k);

        agc.store (p, c);
        limiter.store (p, c);
        pending.unlimited = {};

        if (levelling != nullptr)
        {
            writeBack (p, c, *levelling);
            widthPanAndMix (p, c, *levelling);
            pending.unlimited = { levelling->bufferLeft, levelling->bufferRight, levelling->n };
            pending.levelling = nullptr;
        }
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

    // Auto Gain on a chunk's echoes, one sample at a time, so that it can run beside another
    // stage's loop. While Auto Gain is off (or there is no chunk) it is not active and its
    // follower rests.
    struct AutoGain
    {
        AutoGain (const TolvaneAudioProcessor& p, const EchoControls& c, Chunk* chunk) noexcept
            : follower (p.agcFollower), threshold (c.agcThreshold), minGain (c.blockMinGain),
              left (chunk != nullptr && c.autoGain ? chunk->echoL : nullptr), right (chunk != nullptr ? chunk->echoR : nullptr)
        {
        }

        bool active() const noexcept { return left != nullptr; }

        void step (int k) noexcept
        {
            const auto g = gainAbove (threshold, follower.step (left + k, right + k));
            left[k] *= g;
            right[k] *= g;
            minGain = std::min (g, minGain);
        }

        void store (TolvaneAudioProcessor& p, EchoControls& c) const noexcept
        {
            if (! active())
                return;

            follower.store (p.agcFollower);
            c.blockMinGain = minGain;
        }

        EnvelopeFollower::Run follower;
        const float threshold;
        float minGain;
        float* const left;
        float* const right;
    };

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
        p.writeIndex = x.start;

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

        for (int i = 0; i < delayLineGuard; ++i)
        {
            lineLeft[length + i] = lineLeft[i];
            lineRight[length + i] = lineRight[i];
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
    // block's peaks for the meters. One sample at a time, so that it can run beside another
    // stage's loop.
    struct OutputLimiter
    {
        OutputLimiter (const TolvaneAudioProcessor& p, const EchoControls& c, const Unlimited& output) noexcept
            : follower (p.limiterFollower), threshold (c.limiterThreshold), peakLeft (c.blockPeakLeft),
              peakRight (c.blockPeakRight), left (output.left), right (output.right)
        {
        }

        void step (int k) noexcept
        {
            const auto g = gainAbove (threshold, follower.step (left + k, right + k));
            left[k] = saturatorCurves::clipUnit (g * left[k]);
            right[k] = saturatorCurves::clipUnit (g * right[k]);
            peakLeft = std::max (std::abs (left[k]), peakLeft);
            peakRight = std::max (std::abs (right[k]), peakRight);
        }

        void store (TolvaneAudioProcessor& p, EchoControls& c) const noexcept
        {
            follower.store (p.limiterFollower);
            c.blockPeakLeft = peakLeft;
            c.blockPeakRight = peakRight;
        }

        EnvelopeFollower::Run follower;
        const float threshold;
        float peakLeft, peakRight;
        float* const left;
        float* const right;
    };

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
    // most length - 4, so one turn of the line brings any position back into it. A read at
    // the last slot takes its second sample from the guard slot that repeats slot 0, and pos
    // can round up to exactly `length` when it was a hair below 0, which reads the guard slots
    // as slots 0 and 1: no read has to wrap, so the read loop vectorises.
    static float readLine (const float* line, int length, int writeIndex, float delay) noexcept
    {
        int slot;
        const auto frac = linePosition (length, writeIndex, delay, slot);
        return lineValue (line, slot, frac);
    }

    // The slot before writeIndex - delay, and the fraction of the way to the next one.
    static float linePosition (int length, int writeIndex, float delay, int& slot) noexcept
    {
        // Adding 0 leaves a position unchanged (it is never -0, as delay is never 0); written so
        // that no addition is conditional, which keeps the loops that use it vectorisable.
        auto pos = (float) writeIndex - delay;
        pos += pos < 0.0f ? (float) length : 0.0f;
        slot = (int) pos;
        return pos - (float) slot;
    }

    static float lineValue (const float* line, int slot, float frac) noexcept
    {
        const auto a = line[slot];
        const auto b = line[slot + 1];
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

    // The samples a step works on: chunk x's, or when finishing, the longest pending run.
    static int stepLength (const Chunk* x, const Pending& pending) noexcept
    {
        if (x != nullptr)
            return x->n;

        return std::max (pending.levelling != nullptr ? pending.levelling->n : 0, pending.unlimited.n);
    }

    // AVX-512's loops pay for their width in set-up and remainders, so a short step (a host's
    // small block) runs faster as AVX2. Measured on a recent Xeon: AVX2 is ahead below
    // about 40 samples, AVX-512 from about 48.
    static constexpr int shortestAvx512Step = 48;

    // The echo path compiled for any x86-64 CPU, and (where the compiler can) for AVX2 and
    // for AVX-512. `x` null finishes the pending chunks.
    static void runBaseline (TolvaneAudioProcessor& p, EchoControls& c, Chunk* x, Pending& pending) noexcept;
#if TOLVANE_WIDE_ECHO_PATH
    __attribute__ ((target ("avx2"), flatten)) static void runAvx2 (TolvaneAudioProcessor& p, EchoControls& c, Chunk* x,
                                                                    Pending& pending) noexcept;
    __attribute__ ((target ("avx512f,avx512vl,avx512dq,avx512bw,prefer-vector-width=512"), flatten)) static void
    runAvx512 (TolvaneAudioProcessor& p, EchoControls& c, Chunk* x, Pending& pending) noexcept;
#endif
};
