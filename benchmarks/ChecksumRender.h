#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "TolvaneAudioProcessor.h"

// The engine benchmark's fixed render and its checksum, shared with the golden test so that
// both hash exactly the same thing: any change to the engine's arithmetic shows in the hash.
namespace checksumRender
{
using Settings = std::vector<std::pair<const char*, float>>;

inline const Settings everythingOn { { "sync", 1.0f }, { "wob", 1.0f }, { "crazy", 1.0f }, { "duck", 1.0f }, { "satType", 2.0f }, { "sat", 1.0f }, { "pingpong", 1.0f }, { "fb", 1.1f }, { "res", 14.0f } };

// Set as a host does, through the normalised value.
inline void apply (TolvaneAudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

inline juce::AudioBuffer<float> noise (int numSamples, float level)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (1234);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * level);

    return buffer;
}

// FNV-1a, one sample's bits at a time.
inline void hashSamples (std::uint64_t& hash, const float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        hash = (hash ^ bits) * 1099511628211ull;
    }
}

constexpr std::uint64_t hashStart = 1469598103934665603ull;

// FNV-1a over the output bits of 20 s at 48 kHz with every feature moving.
inline std::uint64_t checksum()
{
    TolvaneAudioProcessor processor;
    apply (processor, everythingOn);
    processor.prepareToPlay (48000.0, 500);
    const auto source = noise (48000, 0.5f);
    juce::AudioBuffer<float> block (2, 500);
    juce::MidiBuffer midi;
    auto hash = hashStart;

    for (int b = 0; b < 1920; ++b)
    {
        const auto phase = (float) b / 1920.0f;
        apply (processor, { { "wob", phase }, { "time", 20.0f + 500.0f * phase }, { "sync", b < 960 ? 1.0f : 0.0f }, { "satType", (float) (b / 160 % 3) }, { "duck", 1.0f - phase }, { "agc", (float) (b / 320 % 2) } });

        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, source, ch, (b % 96) * 500, 500);

        if (b % 480 >= 240)
            block.clear();

        processor.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            hashSamples (hash, block.getReadPointer (ch), 500);
    }

    return hash;
}
} // namespace checksumRender
