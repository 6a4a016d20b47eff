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

bool TolvaneAudioProcessor::wideEchoPathAvailable() noexcept
{
#if TOLVANE_WIDE_ECHO_PATH
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

void TolvaneAudioProcessor::EchoStages::runBaseline (TolvaneAudioProcessor& p, EchoControls& c, Chunk* x,
                                                     Pending& pending) noexcept
{
    if (x != nullptr)
        run (p, c, *x, pending);
    else
        finish (p, c, pending);
}

#if TOLVANE_WIDE_ECHO_PATH
// The same source with every stage inlined and compiled for AVX2 (without FMA: a fused
// multiply-add rounds once where the separate operations round twice, and the feedback loop
// would grow that difference).
void TolvaneAudioProcessor::EchoStages::runWide (TolvaneAudioProcessor& p, EchoControls& c, Chunk* x,
                                                 Pending& pending) noexcept
{
    if (x != nullptr)
        run (p, c, *x, pending);
    else
        finish (p, c, pending);
}
#endif

void TolvaneAudioProcessor::runEchoPath (juce::AudioBuffer<float>& buffer, EchoControls& c) noexcept
{
    const auto wobbleReach = std::abs (c.wobbleDepthSlow) + std::abs (c.wobbleDepthFast);
    const auto numSamples = buffer.getNumSamples();
    EchoStages::Chunk chunks[2];
    EchoStages::Pending pending;
    auto cursor = writeIndex;

    const auto step = [&] (EchoStages::Chunk* x) {
#if TOLVANE_WIDE_ECHO_PATH
        if (useWideEchoPath)
        {
            EchoStages::runWide (*this, c, x, pending);
            return;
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
        x.n = juce::jmin (numSamples - start, EchoStages::chunkSize);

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
