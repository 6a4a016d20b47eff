#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

// The engine's view of one parameter: its raw value and the start of its range, looked up
// once so that a block reads its twenty values without searching the parameter map.
struct EngineParameter
{
    EngineParameter (juce::AudioProcessorValueTreeState& state, juce::StringRef id)
        : raw (*state.getRawParameterValue (id)),
          rangeStart (state.getParameter (id)->getNormalisableRange().start)
    {
    }

    // A host can hand over a NaN, which the parameter keeps as it is. Reading it as the
    // range's start keeps it out of the ramps, the filters and the delay lines, where it
    // would otherwise stay for good.
    float read() const noexcept
    {
        const auto value = raw.load();
        return std::isnan (value) ? rangeStart : value;
    }

    const std::atomic<float>& raw;
    const float rangeStart;
};

// All twenty, by ID.
struct EngineParameters
{
    explicit EngineParameters (juce::AudioProcessorValueTreeState& s)
        : time (s, "time"), fb (s, "fb"), hp (s, "hp"), lp (s, "lp"), res (s, "res"), drive (s, "drive"),
          wob (s, "wob"), mix (s, "mix"), width (s, "width"), pan (s, "pan"), crazy (s, "crazy"), duck (s, "duck"),
          pingpong (s, "pingpong"), sat (s, "sat"), satType (s, "satType"), agc (s, "agc"), dryKill (s, "dryKill"),
          bypass (s, "bypass"), sync (s, "sync"), div (s, "div")
    {
    }

    EngineParameter time, fb, hp, lp, res, drive, wob, mix, width, pan, crazy, duck,
        pingpong, sat, satType, agc, dryKill, bypass, sync, div;
};
