#include "TolvaneAudioProcessor.h"

#include "ParameterLayout.h"
#include "QuitSignals.h"
#include "TolvaneAudioProcessorEditor.h"

TolvaneAudioProcessor::TolvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "TolvaneDelay", createParameterLayout())
{
}

const juce::String TolvaneAudioProcessor::getName() const { return "Tolvane Delay"; }

void TolvaneAudioProcessor::releaseResources() {}

double TolvaneAudioProcessor::getTailLengthSeconds() const { return 10.0; }
bool TolvaneAudioProcessor::acceptsMidi() const { return false; }
bool TolvaneAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* TolvaneAudioProcessor::createEditor()
{
    return new TolvaneAudioProcessorEditor (*this);
}

bool TolvaneAudioProcessor::hasEditor() const { return true; }

int TolvaneAudioProcessor::getNumPrograms() { return 1; }
int TolvaneAudioProcessor::getCurrentProgram() { return 0; }
void TolvaneAudioProcessor::setCurrentProgram (int) {}
// Hosts list the one program by this name; one without a name shows as an empty entry.
const juce::String TolvaneAudioProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }
void TolvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

bool TolvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A bus missing from the proposal counts as the empty set, as a disabled one does.
    const auto mainSet = [] (const juce::Array<juce::AudioChannelSet>& buses) {
        return buses.isEmpty() ? juce::AudioChannelSet() : buses.getReference (0);
    };

    const auto out = mainSet (layouts.outputBuses);
    const auto in = mainSet (layouts.inputBuses);

    if (out != juce::AudioChannelSet::stereo())
        return false;

    return in == juce::AudioChannelSet::stereo() || in == juce::AudioChannelSet::mono();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The standalone program's wrapper asks for its processor on the message thread, once
    // the message loop is set up.
    if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone)
        QuitSignals::install();

    return new TolvaneAudioProcessor();
}
