#include "HostedPlugin.h"

#include <stdexcept>

namespace hosted
{
juce::File builtBundle()
{
    return juce::File (TOLVANE_VST3_BUNDLE);
}

juce::PluginDescription describe (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
        throw std::runtime_error ("no VST3 plug-in found in " + bundle.getFullPathName().toStdString());

    return *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    juce::String error;
    auto plugin = formats.createPluginInstance (describe (bundle), sampleRate, blockSize, error);

    if (plugin == nullptr)
        throw std::runtime_error ("could not load " + bundle.getFullPathName().toStdString() + ": "
                                  + error.toStdString());

    return plugin;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    if (id == "byps")
        return plugin.getBypassParameter();

    // A host never sees the plug-in's ID texts: JUCE's VST3 client publishes each parameter
    // under a hash of its ID (with the top bit cleared, for Studio One), and that number is
    // what the hosted parameter reports as its ID.
    const auto vst3Id = juce::String (juce::VST3ClientExtensions::convertJuceParameterId (id, true));

    for (auto* parameter : plugin.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == vst3Id)
                return parameter;

    return nullptr;
}

void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        plugin.processBlock (block, midi);
        midi.clear();
    }
}
} // namespace hosted
