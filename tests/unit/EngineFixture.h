#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "TolvaneAudioProcessor.h"

// A processor driven the way a host drives it, with parameters written as exact raw values
// (what the engine reads) and helpers to feed signals through it block by block.
struct EngineFixture
{
    TolvaneAudioProcessor processor;
    juce::MidiBuffer midi;

    // A quiet, predictable starting point for tests of the echo path: one echo per input,
    // no wobble, no saturation, no Auto Gain, echoes only.
    void plainEchoes()
    {
        set ("fb", 0.0f);
        set ("wob", 0.0f);
        set ("sat", 0.0f);
        set ("agc", 0.0f);
        set ("pingpong", 0.0f);
        set ("dryKill", 1.0f);
        set ("mix", 1.0f);
        set ("hp", 20.0f);
        set ("lp", 18000.0f);
    }

    void set (const char* id, float value) { processor.apvts.getRawParameterValue (id)->store (value); }

    void prepare (double sampleRate, int blockSize = 512) { processor.prepareToPlay (sampleRate, blockSize); }

    double sampleRate() const { return processor.currentSampleRate; }

    // Processes `left`/`right` in blocks of `blockSize` and returns the output channels.
    std::vector<std::vector<float>> run (const std::vector<float>& left, const std::vector<float>& right, int blockSize = 512)
    {
        std::vector<std::vector<float>> out { left, right };
        juce::AudioBuffer<float> block (2, blockSize);

        for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
        {
            const auto n = (int) std::min ((size_t) blockSize, left.size() - start);
            block.setSize (2, n, false, false, true);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    block.setSample (ch, i, out[(size_t) ch][start + (size_t) i]);

            processor.processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    out[(size_t) ch][start + (size_t) i] = block.getSample (ch, i);
        }

        return out;
    }

    std::vector<std::vector<float>> run (const std::vector<float>& both, int blockSize = 512)
    {
        return run (both, both, blockSize);
    }

    std::vector<std::vector<float>> silence (int numSamples, int blockSize = 512)
    {
        return run (std::vector<float> ((size_t) numSamples, 0.0f), blockSize);
    }

    int samples (double seconds) const { return (int) (seconds * sampleRate()); }
};

// How far short of its target the single-precision delay smoother can stop: it stops moving
// once the remaining distance times its coefficient is below half a unit in the last place of
// the delay. About 1.7 samples around 11,000 samples at 44.1 kHz, 14 at 2 s.
inline float glideStallBound (float targetSamples, double sampleRate)
{
    const auto coefficient = 1.0f - std::exp (-1.0f / (float) (0.08 * sampleRate));
    const auto ulp = std::nextafter (targetSamples, 2.0f * targetSamples) - targetSamples;
    return 0.5f * ulp / coefficient;
}

// A host play head whose position the test sets.
struct FakePlayHead final : juce::AudioPlayHead
{
    std::optional<double> bpm;
    std::optional<double> seconds;
    bool playing = false;
    bool hasPosition = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;

        if (bpm)
            info.setBpm (*bpm);

        if (seconds)
            info.setTimeInSeconds (*seconds);

        info.setIsPlaying (playing);
        return info;
    }
};

inline std::vector<float> impulse (int numSamples, int at = 0, float height = 1.0f)
{
    std::vector<float> signal ((size_t) numSamples, 0.0f);
    signal[(size_t) at] = height;
    return signal;
}

inline std::vector<float> sine (int numSamples, double frequency, double sampleRate, float amplitude)
{
    std::vector<float> signal ((size_t) numSamples);

    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / sampleRate);

    return signal;
}

inline std::vector<float> noise (int numSamples, float level, int seed)
{
    juce::Random random (seed);
    std::vector<float> signal ((size_t) numSamples);

    for (auto& s : signal)
        s = (random.nextFloat() * 2.0f - 1.0f) * level;

    return signal;
}

// Index of the first sample whose magnitude exceeds `threshold`, from `from` on; -1 if none.
inline int firstAbove (const std::vector<float>& signal, float threshold, size_t from = 0)
{
    for (size_t i = from; i < signal.size(); ++i)
        if (std::abs (signal[i]) > threshold)
            return (int) i;

    return -1;
}

inline float peakOf (const std::vector<float>& signal, size_t from = 0, size_t to = SIZE_MAX)
{
    float peak = 0.0f;

    for (size_t i = from; i < std::min (to, signal.size()); ++i)
        peak = std::max (peak, std::abs (signal[i]));

    return peak;
}

// Amplitude of the component at `frequency` over [from, to), by correlation with a sine and
// a cosine; the window should hold a whole number of periods.
inline double amplitudeAt (const std::vector<float>& signal, double frequency, double sampleRate, size_t from, size_t to)
{
    double s = 0.0, c = 0.0;

    for (size_t i = from; i < to; ++i)
    {
        const auto w = 2.0 * juce::MathConstants<double>::pi * frequency * (double) i / sampleRate;
        s += signal[i] * std::sin (w);
        c += signal[i] * std::cos (w);
    }

    const auto n = (double) (to - from);
    return 2.0 * std::sqrt (s * s + c * c) / n;
}
