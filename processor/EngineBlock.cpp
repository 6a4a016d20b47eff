#include "TolvaneAudioProcessor.h"

// Placeholder until the delay engine lands: audio passes through unchanged.
void TolvaneAudioProcessor::prepareToPlay (double, int) {}

void TolvaneAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
