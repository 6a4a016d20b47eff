#include "EchoStages.h"

float TolvaneAudioProcessor::saturate (float x) const noexcept
{
    const auto y = saturatorCurves::clipUnit (x);
    return saturationOn ? saturatorCurves::curve (saturationType, y, saturationDrive) / saturationNorm : y;
}

float TolvaneAudioProcessor::readDelay (const juce::Array<float>& line, float delay) const noexcept
{
    return EchoStages::readLine (line.begin(), delayLineLength, writeIndex, delay);
}

TolvaneAudioProcessor::EchoPathWidth TolvaneAudioProcessor::widestEchoPath() noexcept
{
#if TOLVANE_WIDE_ECHO_PATH
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512dq")
        && __builtin_cpu_supports ("avx512bw"))
        return EchoPathWidth::avx512;

    if (__builtin_cpu_supports ("avx2"))
        return EchoPathWidth::avx2;
#endif
    return EchoPathWidth::baseline;
}

void TolvaneAudioProcessor::EchoStages::runBaseline (TolvaneAudioProcessor& p, EchoControls& c, Chunk* x,
                                                     Pending& pending) noexcept
{
    step (p, c, x, pending);
}

#if TOLVANE_WIDE_ECHO_PATH
// The same source with every stage inlined and compiled for AVX2, and for AVX-512 with its
// full vector width (the saturator's double-precision curves gain most). The file is
// compiled without contraction, so neither forms a fused multiply-add: that rounds once where
// the separate operations round twice, and the feedback loop would grow the difference.
void TolvaneAudioProcessor::EchoStages::runAvx2 (TolvaneAudioProcessor& p, EchoControls& c, Chunk* x,
                                                 Pending& pending) noexcept
{
    step (p, c, x, pending);
}

void TolvaneAudioProcessor::EchoStages::runAvx512 (TolvaneAudioProcessor& p, EchoControls& c, Chunk* x,
                                                   Pending& pending) noexcept
{
    step (p, c, x, pending);
}
#endif

void TolvaneAudioProcessor::runEchoPath (juce::AudioBuffer<float>& buffer, EchoControls& c) noexcept
{
    const auto wobbleReach = std::abs (c.wobbleDepthSlow) + std::abs (c.wobbleDepthFast);
    const auto numSamples = buffer.getNumSamples();
    EchoStages::Chunk chunks[2];
    EchoStages::Pending pending;
    auto cursor = writeIndex;
    const auto chunkLength = EchoStages::evenChunkLength (numSamples);

    const auto step = [&] (EchoStages::Chunk* x) {
#if TOLVANE_WIDE_ECHO_PATH
        switch (echoPathWidth)
        {
            case EchoPathWidth::avx512:
                if (EchoStages::stepLength (x, pending) >= EchoStages::shortestAvx512Step)
                {
                    EchoStages::runAvx512 (*this, c, x, pending);
                    return;
                }
                [[fallthrough]];
            case EchoPathWidth::avx2: EchoStages::runAvx2 (*this, c, x, pending); return;
            case EchoPathWidth::baseline: break;
        }
#endif
        EchoStages::runBaseline (*this, c, x, pending);
    };

    for (int start = 0, i = 0; start < numSamples; start += chunks[i].n, i = 1 - i)
    {
        auto& x = chunks[i];

        // Every delay in the chunk is at least `shortest`, so a chunk of shortest - 1 samples
        // reads only what was written before it. The margin covers rounding in the glide and
        // the rotation; at audio rates the shortest echo is hundreds of samples long.
        const auto shortest = juce::jmin (smoothedDelayLeft, smoothedDelayRight, c.delayTargetSamples) - wobbleReach - 2.0f;
        x.n = juce::jmin (numSamples - start, chunkLength);

        if (! (shortest >= (float) (x.n + 1)))
            x.n = shortest >= 2.0f ? (int) shortest - 1 : 1;

        // The chunk before is written back after this one is read: both must fit.
        if (pending.levelling != nullptr && ! (shortest >= (float) (x.n + pending.levelling->n + 1)))
            step (nullptr);

        x.start = cursor;
        cursor = (cursor + x.n) % delayLineLength;
        x.bufferLeft = buffer.getWritePointer (0) + start;
        x.bufferRight = buffer.getWritePointer (1) + start;
        step (&x);
    }

    step (nullptr);
}
