#include "TolvaneAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "EchoControls.h"
#include "SaturatorMath.h"

// The per-sample echo path. For speed it runs in chunks of up to chunkSize samples, stage by
// stage: every stage finishes the whole chunk before the next begins, so each loop is short,
// its independent samples can be vectorised and its serial chains (filters, followers)
// overlap. This is the same arithmetic in the same order per sample as running the path one
// sample at a time, because nothing a chunk writes into the delay lines is read back within
// the same chunk: the chunk is kept shorter than the shortest delay it can read at.

namespace
{
constexpr int chunkSize = WobbleSine::maxRun;

// -1 below -1, else min (1, x); written as max/min so that the loops using it vectorise.
float clipUnit (float x) noexcept
{
    return std::max (std::min (1.0f, x), -1.0f);
}

float tapeCurve (float y, float drive) noexcept
{
    return saturatorMath::tanhSingle (drive * y);
}

// Softer and lower on the negative half, lifted by a small square term that grows with drive.
// Takes tanh(drive y) and tanh(0.55 drive y), so that a run can compute them in a vector loop.
float tubeFromTanh (float y, float drive, float tanhFull, float tanhSoft) noexcept
{
    return y >= 0.0f ? tanhFull : 0.85f * tanhSoft + ((drive - 1.0f) * 0.02f / 14.0f) * y * y;
}

float tubeCurve (float y, float drive) noexcept
{
    return tubeFromTanh (y, drive, saturatorMath::tanhSingle (drive * y), saturatorMath::tanhSingle (0.55f * drive * y));
}

// An exponential knee that flattens once it reaches 0.8. Takes exp(-|1.6 drive y|).
float fuzzKneeArgument (float y, float drive) noexcept
{
    return -std::abs (1.6f * drive * y);
}

float fuzzFromExp (float y, float knee) noexcept
{
    // The sign is -1 below 0, else 1 (y + 0 turns -0 into +0); the clamp is -0.8 below -0.8,
    // else min (0.8, v). Both written without branches: the sign of an echo is unpredictable.
    const auto sign = std::copysign (1.0f, y + 0.0f);
    const auto v = (1.0f - knee) * sign;
    return std::max (std::min (0.8f, v), -0.8f) / 0.8f;
}

float fuzzCurve (float y, float drive) noexcept
{
    return fuzzFromExp (y, saturatorMath::expSingle (fuzzKneeArgument (y, drive)));
}

// A non-finite input sample must not reach the lines, the filters or the followers.
float finiteOrZero (float x) noexcept
{
    return std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f;
}

float readLine (const float* line, int length, int writeIndex, float delay) noexcept
{
    auto pos = (float) writeIndex - delay;

    while (pos < 0.0f)
        pos += (float) length;

    // pos can round up to exactly `length` when it was a hair below 0; that read wraps to slot 0.
    const auto i = (int) pos;
    const auto frac = pos - (float) i;
    const auto i1 = i + 1;
    const auto a = line[i >= length ? i - length : i];
    const auto b = line[i1 >= length ? i1 - length : i1];
    return (b - a) * frac + a;
}

// n steps of a gain ramp, the same as n calls of getNextValue.
void fillRamp (juce::SmoothedValue<float>& ramp, float* out, int n) noexcept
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
float glide (float current, float target, float coefficient, float* out, int n) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        const auto next = (target - current) * coefficient + current;

        if (juce::exactlyEqual (next, current))
        {
            for (; k < n; ++k)
                out[k] = current;

            return current;
        }

        current = next;
        out[k] = current;
    }

    return current;
}

// saturate (with saturation on), then the trim, over a run; `in` is clipped in place and
// `scratchA`, `scratchB` are overwritten. Each step has a loop of its own so that the
// transcendental functions vectorise, which they do not next to the clip or the selects.
void saturateRun (int type, float drive, float norm, float* in, const float* trim, float* out,
                  float* scratchA, float* scratchB, int n) noexcept
{
    for (int k = 0; k < n; ++k)
        in[k] = clipUnit (in[k]);

    switch (type)
    {
        case 0:
            for (int k = 0; k < n; ++k)
                out[k] = (saturatorMath::tanhSingle (drive * in[k]) / norm) * trim[k];
            break;

        case 1:
            for (int k = 0; k < n; ++k)
            {
                scratchA[k] = saturatorMath::tanhSingle (drive * in[k]);
                scratchB[k] = saturatorMath::tanhSingle (0.55f * drive * in[k]);
            }

            for (int k = 0; k < n; ++k)
                out[k] = (tubeFromTanh (in[k], drive, scratchA[k], scratchB[k]) / norm) * trim[k];
            break;

        default:
            for (int k = 0; k < n; ++k)
                scratchA[k] = saturatorMath::expSingle (fuzzKneeArgument (in[k], drive));

            for (int k = 0; k < n; ++k)
                out[k] = (fuzzFromExp (in[k], scratchA[k]) / norm) * trim[k];
            break;
    }
}
} // namespace

float TolvaneAudioProcessor::saturate (float x) const noexcept
{
    const auto y = clipUnit (x);

    if (! saturationOn)
        return y;

    switch (saturationType)
    {
        case 0:  return tapeCurve (y, saturationDrive) / saturationNorm;
        case 1:  return tubeCurve (y, saturationDrive) / saturationNorm;
        default: return fuzzCurve (y, saturationDrive) / saturationNorm;
    }
}

float TolvaneAudioProcessor::readDelay (const juce::Array<float>& line, float delay) const noexcept
{
    return readLine (line.begin(), delayLineLength, writeIndex, delay);
}

void TolvaneAudioProcessor::runEchoPath (juce::AudioBuffer<float>& buffer, EchoControls& c) noexcept
{
    auto* channelLeft = buffer.getWritePointer (0);
    auto* channelRight = buffer.getWritePointer (1);
    auto* lineLeft = delayLineLeft.getRawDataPointer();
    auto* lineRight = delayLineRight.getRawDataPointer();
    const auto length = delayLineLength;
    const auto longestDelay = (float) length - 4.0f;
    const auto wobbling = ! juce::exactlyEqual (c.wobbleDepthSlow, 0.0f) || ! juce::exactlyEqual (c.wobbleDepthFast, 0.0f);
    const auto wobbleReach = std::abs (c.wobbleDepthSlow) + std::abs (c.wobbleDepthFast);

    float inL[chunkSize], inR[chunkSize], delayL[chunkSize], delayR[chunkSize];
    float slowL[chunkSize], slowR[chunkSize], fastL[chunkSize], fastR[chunkSize];
    float echoL[chunkSize], echoR[chunkSize], duckGain[chunkSize];
    float trim[chunkSize], feedback[chunkSize], direct[chunkSize], cross[chunkSize];
    float gainL[chunkSize], gainR[chunkSize], duck[chunkSize], dry[chunkSize], wet[chunkSize];
    float scratchA[chunkSize], scratchB[chunkSize];

    for (int start = 0; start < buffer.getNumSamples();)
    {
        // Every delay in the chunk is at least `shortest`, so a chunk of shortest - 1 samples
        // reads only what was written before it. The margin covers rounding in the glide and
        // the rotation; at audio rates the shortest echo is hundreds of samples long.
        const auto shortest = juce::jmin (smoothedDelayLeft, smoothedDelayRight, c.delayTargetSamples) - wobbleReach - 2.0f;
        auto n = juce::jmin (buffer.getNumSamples() - start, chunkSize);

        if (! (shortest >= (float) (n + 1)))
            n = shortest >= 2.0f ? (int) shortest - 1 : 1;

        auto* outL = channelLeft + start;
        auto* outR = channelRight + start;

        for (int k = 0; k < n; ++k)
        {
            inL[k] = finiteOrZero (outL[k]);
            inR[k] = finiteOrZero (outR[k]);
        }

        // Delay smoothing and wobble.
        smoothedDelayLeft = glide (smoothedDelayLeft, c.delayTargetSamples, c.delaySmoothing, delayL, n);
        smoothedDelayRight = glide (smoothedDelayRight, c.delayTargetSamples, c.delaySmoothing, delayR, n);

        if (wobbling)
        {
            const auto& wobble = rateConstants.wobble;
            wobble[0].run (lfoPhase[0], slowL, n);
            wobble[1].run (lfoPhase[1], slowR, n);
            wobble[2].run (lfoPhase[2], fastL, n);
            wobble[3].run (lfoPhase[3], fastR, n);

            for (int k = 0; k < n; ++k)
            {
                delayL[k] += fastL[k] * c.wobbleDepthFast + slowL[k] * c.wobbleDepthSlow;
                delayR[k] += slowR[k] * c.wobbleDepthSlow + fastR[k] * c.wobbleDepthFast;
            }
        }

        WobbleSine::advance (lfoPhase, rateConstants.lfoIncrement, n);

        // Reads, never closer than 1 sample nor further than the line allows; a delay that is
        // not a number reads at 1 sample.
        for (int k = 0, w = writeIndex; k < n; ++k)
        {
            const auto dL = ! (delayL[k] >= 1.0f) ? 1.0f : juce::jmin (longestDelay, delayL[k]);
            const auto dR = ! (delayR[k] >= 1.0f) ? 1.0f : juce::jmin (longestDelay, delayR[k]);
            delayL[k] = readLine (lineLeft, length, w, dL);
            delayR[k] = readLine (lineRight, length, w, dR);

            if (++w == length)
                w = 0;
        }

        // Low Cut, then High Cut.
        for (int k = 0; k < n; ++k)
        {
            delayL[k] = lowPass.processSample (0, highPass.processSample (0, delayL[k]));
            delayR[k] = lowPass.processSample (1, highPass.processSample (1, delayR[k]));
        }

        // Saturator and trim.
        fillRamp (saturationTrim, trim, n);

        if (! saturationOn)
        {
            for (int k = 0; k < n; ++k)
            {
                echoL[k] = clipUnit (delayL[k]) * trim[k];
                echoR[k] = clipUnit (delayR[k]) * trim[k];
            }
        }
        else
        {
            saturateRun (saturationType, saturationDrive, saturationNorm, delayL, trim, echoL, scratchA, scratchB, n);
            saturateRun (saturationType, saturationDrive, saturationNorm, delayR, trim, echoR, scratchA, scratchB, n);
        }

        // Auto Gain and the ducking detector: two independent serial chains in one loop.
        fillRamp (duckAmount, duck, n);
        auto duckLevel = duckFollower;

        if (c.autoGain)
        {
            auto level = agcFollower;
            auto minGain = c.blockMinGain;
            const auto threshold = c.agcThreshold;

            for (int k = 0; k < n; ++k)
            {
                const auto v = level.step (juce::jmax (std::abs (echoR[k]), std::abs (echoL[k])));
                const auto g = v > threshold ? threshold / v : 1.0f;
                echoL[k] *= g;
                echoR[k] *= g;
                minGain = juce::jmin (g, minGain);

                const auto d = duckLevel.step (juce::jmax (std::abs (inR[k]), std::abs (inL[k])));
                duckGain[k] = 1.0f - duck[k] * juce::jmin (4.0f * d, 1.0f);
            }

            agcFollower = level;
            c.blockMinGain = minGain;
        }
        else
        {
            for (int k = 0; k < n; ++k)
            {
                const auto d = duckLevel.step (juce::jmax (std::abs (inR[k]), std::abs (inL[k])));
                duckGain[k] = 1.0f - duck[k] * juce::jmin (4.0f * d, 1.0f);
            }
        }

        duckFollower = duckLevel;

        // Feedback writes: the levelled echo goes back into the lines.
        fillRamp (feedbackGain, feedback, n);
        auto w = writeIndex;

        if (c.pingPong)
        {
            for (int k = 0; k < n; ++k)
            {
                lineLeft[w] = (inR[k] + inL[k]) * 0.5f + feedback[k] * echoR[k];
                lineRight[w] = feedback[k] * echoL[k];

                if (++w == length)
                    w = 0;
            }
        }
        else
        {
            for (int k = 0; k < n; ++k)
            {
                lineLeft[w] = feedback[k] * echoL[k] + inL[k];
                lineRight[w] = feedback[k] * echoR[k] + inR[k];

                if (++w == length)
                    w = 0;
            }
        }

        writeIndex = w;

        // Width, pan, ducking and the equal-power mix.
        fillRamp (widthDirect, direct, n);
        fillRamp (widthCross, cross, n);
        fillRamp (panLeft, gainL, n);
        fillRamp (panRight, gainR, n);
        fillRamp (dryGain, dry, n);
        fillRamp (wetGain, wet, n);
        const auto makeup = c.wetMakeup;

        for (int k = 0; k < n; ++k)
        {
            const auto wetL = (direct[k] * echoL[k] + cross[k] * echoR[k]) * gainL[k];
            const auto wetR = (direct[k] * echoR[k] + cross[k] * echoL[k]) * gainR[k];
            const auto wetLevel = wet[k] * duckGain[k] * makeup;
            outL[k] = wetL * wetLevel + dry[k] * inL[k];
            outR[k] = wetR * wetLevel + dry[k] * inR[k];
        }

        // Output limiter at -1 dBFS, then a hard clip for what gets past its attack.
        auto level = limiterFollower;
        auto peakL = c.blockPeakLeft;
        auto peakR = c.blockPeakRight;
        const auto threshold = c.limiterThreshold;

        for (int k = 0; k < n; ++k)
        {
            const auto v = level.step (juce::jmax (std::abs (outR[k]), std::abs (outL[k])));
            const auto g = v > threshold ? threshold / v : 1.0f;
            outL[k] = clipUnit (g * outL[k]);
            outR[k] = clipUnit (g * outR[k]);
            peakL = juce::jmax (std::abs (outL[k]), peakL);
            peakR = juce::jmax (std::abs (outR[k]), peakR);
        }

        limiterFollower = level;
        c.blockPeakLeft = peakL;
        c.blockPeakRight = peakR;

        start += n;
    }
}
