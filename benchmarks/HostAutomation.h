#pragma once

#include "HostedPlugin.h"

#include <juce_events/juce_events.h>

// Host automation as a DAW plays it back: every 10 ms (about once per audio block) a new value
// for each automated parameter, set from the message thread. Each value follows a triangle
// over the parameter's whole normalised range, 2 s up and down; a bool or choice parameter
// gets the ramp's values as they come, as from a lane drawn as a ramp, and changes its state
// where the ramp crosses a step.
class HostAutomation : private juce::Timer
{
public:
    // The parameters by the plug-in's own IDs; "all" stands for all twenty. An ID that the
    // plug-in does not have is skipped.
    HostAutomation (juce::AudioPluginInstance& plugin, const juce::String& which)
    {
        static const juce::StringArray all { "time", "fb", "hp", "lp", "res", "drive", "wob", "mix", "width", "pan",
                                             "crazy", "duck", "pingpong", "sat", "satType", "agc", "dryKill", "bypass",
                                             "sync", "div" };

        for (const auto& id : which == "all" ? all : juce::StringArray { which })
            if (auto* parameter = hosted::findParameter (plugin, id))
                parameters.push_back (parameter);

        if (! parameters.empty())
            startTimer (stepMs);
    }

    ~HostAutomation() override { stopTimer(); }

private:
    static constexpr int stepMs = 10;
    static constexpr int stepsPerSweep = 200;

    void timerCallback() override
    {
        step = (step + 1) % stepsPerSweep;
        const auto half = stepsPerSweep / 2;
        const auto value = (float) (step < half ? step : stepsPerSweep - step) / (float) half;

        for (auto* parameter : parameters)
            parameter->setValue (value);
    }

    std::vector<juce::AudioProcessorParameter*> parameters;
    int step = 0;
};
