#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

// JUCE's topology-preserving state-variable filter (juce::dsp::StateVariableTPTFilter) for two
// channels, with JUCE's coefficients and JUCE's arithmetic in JUCE's order, so that its output
// is JUCE's bit for bit. Unlike JUCE's class it opens its coefficients and state to the echo
// path, which runs both channels of the Low Cut and the High Cut side by side in one vector
// instead of four out-of-line calls per sample.
class TptFilter
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    TptFilter() { update(); }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        reset();
        update();
    }

    void reset() noexcept { s1 = s2 = { 0.0f, 0.0f }; }

    void setType (Type newType) noexcept { type = newType; }
    Type getType() const noexcept { return type; }

    void setCutoffFrequency (float newCutoffHz)
    {
        cutoffFrequency = newCutoffHz;
        update();
    }

    float getCutoffFrequency() const noexcept { return cutoffFrequency; }

    void setResonance (float newResonance)
    {
        resonance = newResonance;
        update();
    }

    float getResonance() const noexcept { return resonance; }

    // One sample of one channel: the output of the filter's type.
    float processSample (int channel, float input) noexcept
    {
        auto& ls1 = s1[(size_t) channel];
        auto& ls2 = s2[(size_t) channel];

        const auto yHP = h * (input - ls1 * (g + R2) - ls2);

        const auto yBP = yHP * g + ls1;
        ls1 = yHP * g + yBP;

        const auto yLP = yBP * g + ls2;
        ls2 = yBP * g + yLP;

        switch (type)
        {
            case Type::highpass: return yHP;
            case Type::bandpass: return yBP;
            case Type::lowpass:
            default: return yLP;
        }
    }

    // Coefficients and per-channel state, for the vector form in the echo path.
    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    std::array<float, 2> s1 { 0.0f, 0.0f }, s2 { 0.0f, 0.0f };

private:
    void update()
    {
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate));
        R2 = static_cast<float> (1.0 / resonance);
        h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
    }

    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    float cutoffFrequency = 1000.0f;
    float resonance = static_cast<float> (1.0 / std::sqrt (2.0));
};
