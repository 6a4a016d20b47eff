#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The twenty parameters shared by the engine, the state block and the editor.
// Host order: time, fb, hp, lp, res, drive, wob, mix, width, pan, crazy, duck,
// pingpong, sat, satType, agc, dryKill, bypass, sync, div.

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Fresh lists on every call; the editor matches page texts against them.
juce::StringArray satTypeChoices();
juce::StringArray divisionChoices();

// Length of a division in quarter notes; indices outside 0..7 clamp to the ends.
float divisionToBeats (int index);

// A range whose skew puts `centre` at the middle of the normalised travel.
juce::NormalisableRange<float> rangeWithCentre (float minimum, float maximum, float centre);

juce::ParameterID makeParameterId (const juce::String& id);

// The parameter's current real-world value; lock-free, safe on the audio thread.
float readRawParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id);
