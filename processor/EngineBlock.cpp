#include "TolvaneAudioProcessor.h"

#include <cmath>

#include "EchoControls.h"
#include "ParameterLayout.h"

namespace
{
float followerCoefficient (double sampleRate, double seconds)
{
    return std::exp (-1.0f / (float) (sampleRate * seconds));
}

// The tempo that sync uses: never below 20 bpm, and a host tempo that is not a number
// (or 0, or negative) counts as 20.
float syncTempo (float hostTempo)
{
    return hostTempo >= 20.0f ? hostTempo : 20.0f;
}
} // namespace

void TolvaneAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;

    // 4.5 s of audio: the longest echo (2 s) plus the deepest wobble, with room to spare.
    delayLineLength = 8 + (int) (4.5 * sampleRate);

    for (auto* line : { &delayLineLeft, &delayLineRight })
    {
        line->resize (delayLineLength);
        juce::FloatVectorOperations::clear (line->getRawDataPointer(), delayLineLength);
    }

    writeIndex = 0;
    smoothedDelayLeft = smoothedDelayRight = (float) (0.25 * sampleRate);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (maximumExpectedSamplesPerBlock, 1), 2 };
    highPass.prepare (spec);
    lowPass.prepare (spec);
    highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    highPass.reset();
    lowPass.reset();

    agcFollower = { 0.0f, followerCoefficient (sampleRate, 0.002), followerCoefficient (sampleRate, 0.180) };
    limiterFollower = { 0.0f, followerCoefficient (sampleRate, 0.001), followerCoefficient (sampleRate, 0.100) };
    duckFollower = { 0.0f, followerCoefficient (sampleRate, 0.005), followerCoefficient (sampleRate, 0.250) };

    // The ramps jump to their targets. On the first preparation those are still 0, so the
    // first block fades everything in; later preparations do not fade.
    for (auto* ramp : { &dryGain, &wetGain, &feedbackGain, &widthDirect, &widthCross,
                        &saturationTrim, &panLeft, &panRight, &duckAmount })
        ramp->reset (sampleRate, 0.03);

    lfoPhase = { 0.0, 0.0, 0.0, 0.0 };
}

float TolvaneAudioProcessor::readParameter (juce::StringRef id)
{
    const auto value = readRawParameter (apvts, id);

    // A host can hand over a NaN, which the parameter keeps as it is. Reading it as the
    // range's start keeps it out of the ramps, the filters and the delay lines, where it
    // would otherwise stay for good.
    if (std::isnan (value))
        return apvts.getParameter (id)->getNormalisableRange().start;

    return value;
}

void TolvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    if (getTotalNumOutputChannels() < 2 || buffer.getNumChannels() < 2 || numSamples == 0 || delayLineLength == 0)
        return;

    if (getTotalNumInputChannels() == 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    if (panicRequested.exchange (false))
    {
        juce::FloatVectorOperations::clear (delayLineLeft.getRawDataPointer(), delayLineLength);
        juce::FloatVectorOperations::clear (delayLineRight.getRawDataPointer(), delayLineLength);
        highPass.reset();
        lowPass.reset();
        agcFollower.value = 0.0f;
        limiterFollower.value = 0.0f;
    }

    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            if (const auto bpm = position->getBpm())
                hostBpm.store ((float) *bpm);

            hostPlaying.store (position->getIsPlaying());

            if (const auto seconds = position->getTimeInSeconds())
                hostTimeSeconds.store (*seconds);
        }
    }

    const auto sampleRate = currentSampleRate;

    const auto pingPong = readParameter ("pingpong") > 0.5f;
    const auto bypass = readParameter ("bypass") > 0.5f;
    const auto autoGain = readParameter ("agc") > 0.5f;
    const auto dryKill = readParameter ("dryKill") > 0.5f;
    const auto sync = readParameter ("sync") > 0.5f;
    const auto divisionIndex = (int) readParameter ("div");
    saturationOn = readParameter ("sat") > 0.5f;
    saturationType = (int) readParameter ("satType");
    const auto drive = readParameter ("drive");
    const auto feedback = readParameter ("fb");
    const auto mix = readParameter ("mix");
    const auto width = readParameter ("width");
    const auto wobble = readParameter ("wob");
    const auto crazy = readParameter ("crazy");
    const auto pan = readParameter ("pan");
    duckAmount.setTargetValue (readParameter ("duck"));
    const auto resonanceDb = readParameter ("res");
    const auto lowCutHz = readParameter ("hp");
    const auto lowPassCutoff = juce::jmin ((float) (0.45 * sampleRate), readParameter ("lp"));
    const auto timeMs = readParameter ("time");

    // Echo time: the Time knob, or a note division of the host tempo.
    float delayTimeMs = timeMs;

    if (sync)
    {
        const auto t = 60000.0f / syncTempo (hostBpm.load()) * divisionToBeats (divisionIndex);
        delayTimeMs = t < 20.0f ? 20.0f : juce::jmin (2000.0f, t);
    }

    EchoControls controls;
    controls.delayTargetSamples = (float) ((double) delayTimeMs * 0.001 * sampleRate);

    // Saturation curve: normalised so that its largest value over -1 ... 1 has magnitude 1;
    // its slope at 0 sets the trim that keeps the loop's small-signal gain at 1.
    saturationDrive = 1.0f + 14.0f * drive;
    saturationNorm = 1.0f;
    float peak = 0.0f;

    for (int i = 0; i <= 64; ++i)
        peak = juce::jmax (std::abs (saturate ((float) i * 0.03125f - 1.0f)), peak);

    saturationNorm = peak > 0.0f ? peak : 1.0f;
    const auto saturationSlope = saturationOn ? juce::jmax (saturate (0.001f) / 0.001f, 1.0f) : 1.0f;

    // Feedback: above unity only while something in the loop can hold the level.
    auto feedbackTarget = feedback;

    if (! saturationOn && ! autoGain)
        feedbackTarget = juce::jmin (0.97f, feedback);

    if (hostPlaying.load())
    {
        wasPlaying = true;
        transportStopped = false;
    }
    else if (wasPlaying)
    {
        wasPlaying = false;
        transportStopped = true;
    }

    // After the host stops, runaway feedback is tamed unless Go Crazy asks for it.
    if (transportStopped && crazy < 0.01f)
        feedbackTarget = juce::jmin (0.85f, feedbackTarget);

    // Resonance in dB around a flat 0.70710677; the Low Cut gets 60 % of the decibels.
    highPass.setCutoffFrequency (lowCutHz);
    highPass.setResonance (juce::jmax (0.1f, std::pow (10.0f, (resonanceDb * 0.6f) / 20.0f) * 0.70710677f));
    lowPass.setCutoffFrequency (lowPassCutoff);
    lowPass.setResonance (juce::jmax (0.1f, std::pow (10.0f, resonanceDb / 20.0f) * 0.70710677f));

    constexpr auto halfPi = 1.5707964f;
    dryGain.setTargetValue (bypass ? 1.0f : (dryKill ? 0.0f : std::cos (mix * halfPi)));
    wetGain.setTargetValue (bypass ? 0.0f : std::sin (mix * halfPi));
    feedbackGain.setTargetValue (feedbackTarget);
    widthDirect.setTargetValue ((width + 1.0f) * 0.5f);
    widthCross.setTargetValue ((1.0f - width) * 0.5f);
    panLeft.setTargetValue (juce::jmin (1.0f - pan, 1.0f));
    panRight.setTargetValue (juce::jmin (pan + 1.0f, 1.0f));

    const auto unityTrim = 1.0f / saturationSlope;
    const auto crazyTrim = saturationOn ? 1.0f / (1.0f + 0.35f * drive) : 1.0f;
    saturationTrim.setTargetValue (unityTrim * std::pow (crazyTrim / unityTrim, crazy));

    controls.wetMakeup = std::pow (std::sqrt (juce::jmin (4.0f, saturationSlope)), 1.0f - crazy);
    controls.delaySmoothing = 1.0f - std::exp (-1.0f / (float) (0.08 * sampleRate));
    controls.wobbleDepthSlow = (float) sampleRate * (wobble * 0.0035f);
    controls.wobbleDepthFast = (float) sampleRate * (wobble * 0.00025f);
    controls.lfoIncrement = { 0.61 / sampleRate, 0.53 / sampleRate, 3.7 / sampleRate, 4.1 / sampleRate };

    if (! juce::exactlyEqual (controls.wobbleDepthSlow, 0.0f) || ! juce::exactlyEqual (controls.wobbleDepthFast, 0.0f))
        for (size_t i = 0; i < controls.lfoRotation.size(); ++i)
            controls.lfoRotation[i] = WobbleSine::forIncrement (controls.lfoIncrement[i]);

    controls.agcThreshold = std::pow (10.0f, -0.7f);
    controls.limiterThreshold = std::pow (10.0f, -0.05f);
    controls.pingPong = pingPong;
    controls.autoGain = autoGain;

    runEchoPath (buffer, controls);

    meterLeft.store (juce::jmax (0.8f * meterLeft.load(), controls.blockPeakLeft));
    meterRight.store (juce::jmax (0.8f * meterRight.load(), controls.blockPeakRight));

    auto reductionDb = 0.0f;

    if (autoGain)
        reductionDb = controls.blockMinGain > 0.0f ? juce::jmax (-60.0f, 20.0f * std::log10 (controls.blockMinGain))
                                                   : -60.0f;

    gainReductionDb.store (reductionDb);
}
