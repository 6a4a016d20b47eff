/*
 * Builds the host's parameter layout: twelve continuous parameters come from a constant table
 * through makeFloat, then seven switches and two choices are added after them, and the order of
 * adding is the host order. The same file supplies the choice lists, the length in beats of each
 * division, and the skewed range that puts a chosen value at mid-travel.
 */
#include "ParameterLayout.h"

#include <array>
#include <cmath>

namespace
{
struct FloatSpec
{
    const char* id;
    const char* name;
    float minimum, maximum;
    float centre; // 0 for a linear range
    float defaultValue;
    const char* label;
};

// A positive centre selects a skewed range, so time (20 to 2000, centre 250) has 250 ms at half
// travel; a centre of 0 gives a linear range with no step interval.
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const FloatSpec& s)
{
    const auto range = s.centre > 0.0f ? rangeWithCentre (s.minimum, s.maximum, s.centre)
                                       : juce::NormalisableRange<float> (s.minimum, s.maximum);

    return std::make_unique<juce::AudioParameterFloat> (makeParameterId (s.id), s.name, range, s.defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel (s.label));
}

std::unique_ptr<juce::AudioParameterBool> makeBool (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (makeParameterId (id), name, defaultValue);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    // The order of these entries is the first twelve of the host order, so reordering them changes
    // how hosts index the parameters.
    static constexpr std::array<FloatSpec, 12> floats { {
        { "time", "Time", 20.0f, 2000.0f, 250.0f, 250.0f, "ms" },
        { "fb", "Feedback", 0.0f, 1.1f, 0.0f, 0.13f, "" },
        { "hp", "Low Cut", 20.0f, 2000.0f, 200.0f, 120.0f, "Hz" },
        { "lp", "High Cut", 400.0f, 18000.0f, 2700.0f, 6000.0f, "Hz" },
        { "res", "Resonance", -6.0f, 14.0f, 0.0f, 0.0f, "dB" },
        { "drive", "Heat", 0.0f, 1.0f, 0.0f, 0.0f, "" },
        { "wob", "Wobble", 0.0f, 1.0f, 0.0f, 0.2f, "" },
        { "mix", "Mix", 0.0f, 1.0f, 0.0f, 0.4f, "" },
        { "width", "Width", 0.0f, 1.0f, 0.0f, 1.0f, "" },
        { "pan", "Pan", -1.0f, 1.0f, 0.0f, 0.0f, "" },
        { "crazy", "Go Crazy", 0.0f, 1.0f, 0.0f, 0.0f, "" },
        { "duck", "Ducking", 0.0f, 1.0f, 0.0f, 0.0f, "" },
    } };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : floats)
        layout.add (makeFloat (spec));

    layout.add (makeBool ("pingpong", "Ping-Pong", true));
    layout.add (makeBool ("sat", "Saturation On", true));
    layout.add (std::make_unique<juce::AudioParameterChoice> (makeParameterId ("satType"), "Saturation Type",
                                                              satTypeChoices(), 0));
    layout.add (makeBool ("agc", "Auto Gain", true));
    layout.add (makeBool ("dryKill", "Kill Dry", false));
    layout.add (makeBool ("bypass", "Bypass", false));
    layout.add (makeBool ("sync", "Sync", true));
    // Default index 2 is "1/8", which divisionToBeats maps to 0.5 beats.
    layout.add (std::make_unique<juce::AudioParameterChoice> (makeParameterId ("div"), "Division",
                                                              divisionChoices(), 2));
    return layout;
}

juce::StringArray satTypeChoices()
{
    return { "Tape", "Tube", "Fuzz" };
}

juce::StringArray divisionChoices()
{
    return { "1/16", "1/8T", "1/8", "1/4T", "1/8D", "1/4", "1/4D", "1/2" };
}

float divisionToBeats (int index)
{
    static constexpr std::array<float, 8> beats { 0.25f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 0.75f, 1.0f, 1.5f, 2.0f };
    // Out-of-range indices clamp, so -3 gives 0.25 beats and 9 gives 2.0.
    return beats[(size_t) juce::jlimit (0, (int) beats.size() - 1, index)];
}

juce::NormalisableRange<float> rangeWithCentre (float minimum, float maximum, float centre)
{
    // JUCE maps half travel to min + (max - min) * 0.5^(1/skew), so this skew makes that point the
    // centre. For time, log 0.5 / log (230 / 1980) is about 0.32. The centre must lie strictly
    // between minimum and maximum.
    const auto skew = std::log (0.5f) / std::log ((centre - minimum) / (maximum - minimum));
    return { minimum, maximum, 0.0f, skew, false };
}

juce::ParameterID makeParameterId (const juce::String& id)
{
    return { id, 1 };
}

float readRawParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    // Unlike EngineParameter::read, a NaN stored by a host is returned as it is.
    return state.getRawParameterValue (id)->load();
}
