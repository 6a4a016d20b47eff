#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Loads the Tolvane Delay VST3 bundle from disk through JUCE's VST3 hosting code, the way a
// DAW does. Nothing of the plug-in is compiled into the host: all it knows is the bundle.
namespace hosted
{
// The bundle of this build.
juce::File builtBundle();

// What a host's scan of the bundle reports. Throws std::runtime_error when it finds nothing.
juce::PluginDescription describe (const juce::File& bundle);

// A new instance, not yet prepared. Throws std::runtime_error with the host's message when
// the bundle does not load.
std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize);

// The host's view of one of the plug-in's parameters, by the plug-in's own ID ("time",
// "mix", ...), or the framework's bypass for "byps"; nullptr when there is none.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id);

// Runs every sample of `audio` through the plug-in in place, in blocks of at most
// `blockSize` samples, as a host's audio callback would.
void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize);
} // namespace hosted
