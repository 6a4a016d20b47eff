#include "TolvaneAudioProcessor.h"

#include <cmath>

#include "EchoControls.h"
#include "ParameterLayout.h"

namespace
{
// -14 dBFS for the Auto Gain, -1 dBFS for the output limiter.
const float agcThreshold = std::pow (10.0f, -0.7f);
const float limiterThreshold = std::pow (10.0f, -0.05f);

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
    useWideEchoPath = wideEchoPathAvailable();

    // An 80 ms one-pole glide for the delay; the wobble oscillators at 0.61 and 0.53 Hz (slow,
    // left and right) and 3.7 and 4.1 Hz (fast).
    rateConstants.delaySmoothing = 1.0f - std::exp (-1.0f / (float) (0.08 * sampleRate));
    rateConstants.lfoIncrement = { 0.61 / sampleRate, 0.53 / sampleRate, 3.7 / sampleRate, 4.1 / sampleRate };

    for (size_t i = 0; i < rateConstants.wobble.size(); ++i)
        rateConstants.wobble[i].prepare (rateConstants.lfoIncrement[i]);
}

// Sets saturationDrive and saturationNorm for the block. The normalisation takes 65 calls of
// saturate, so it is only redone when one of its inputs changed.
void TolvaneAudioProcessor::updateSaturationCurve (float drive)
{
    saturationDrive = 1.0f + 14.0f * drive;
    auto& curve = saturationCurve;

    if (curve.valid && curve.on == saturationOn && curve.type == saturationType && juce::exactlyEqual (curve.drive, drive))
    {
        saturationNorm = curve.norm;
        return;
    }

    // Normalised so that the largest value over -1 ... 1 has magnitude 1; the slope at 0
    // sets the trim that keeps the loop's small-signal gain at 1.
    saturationNorm = 1.0f;
    float peak = 0.0f;

    for (int i = 0; i <= 64; ++i)
        peak = juce::jmax (std::abs (saturate ((float) i * 0.03125f - 1.0f)), peak);

    saturationNorm = peak > 0.0f ? peak : 1.0f;
    curve = { true, saturationOn, saturationType, drive, saturationNorm,
              saturationOn ? juce::jmax (saturate (0.001f) / 0.001f, 1.0f) : 1.0f };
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

    const auto& p = parameters;
    const auto pingPong = p.pingpong.read() > 0.5f;
    const auto bypass = p.bypass.read() > 0.5f;
    const auto autoGain = p.agc.read() > 0.5f;
    const auto dryKill = p.dryKill.read() > 0.5f;
    const auto sync = p.sync.read() > 0.5f;
    const auto divisionIndex = (int) p.div.read();
    saturationOn = p.sat.read() > 0.5f;
    saturationType = (int) p.satType.read();
    const auto drive = p.drive.read();
    const auto feedback = p.fb.read();
    const auto mix = p.mix.read();
    const auto width = p.width.read();
    const auto wobble = p.wob.read();
    const auto crazy = p.crazy.read();
    const auto pan = p.pan.read();
    duckAmount.setTargetValue (p.duck.read());
    const auto resonanceDb = p.res.read();
    const auto lowCutHz = p.hp.read();
    const auto lowPassCutoff = juce::jmin ((float) (0.45 * sampleRate), p.lp.read());
    const auto timeMs = p.time.read();

    // Echo time: the Time knob, or a note division of the host tempo.
    float delayTimeMs = timeMs;

    if (sync)
    {
        const auto t = 60000.0f / syncTempo (hostBpm.load()) * divisionToBeats (divisionIndex);
        delayTimeMs = t < 20.0f ? 20.0f : juce::jmin (2000.0f, t);
    }

    EchoControls controls;
    controls.delayTargetSamples = (float) ((double) delayTimeMs * 0.001 * sampleRate);

    updateSaturationCurve (drive);
    const auto saturationSlope = saturationCurve.slope;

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

    // Resonance in dB around a flat 0.70710677; the Low Cut gets 60 % of the decibels. Each
    // setter recomputes coefficients with a tangent, so unchanged values are not set again.
    const auto setIfChanged = [] (auto& filter, float cutoff, float resonance)
    {
        if (! juce::exactlyEqual (filter.getCutoffFrequency(), cutoff))
            filter.setCutoffFrequency (cutoff);

        if (! juce::exactlyEqual (filter.getResonance(), resonance))
            filter.setResonance (resonance);
    };

    setIfChanged (highPass, lowCutHz, juce::jmax (0.1f, std::pow (10.0f, (resonanceDb * 0.6f) / 20.0f) * 0.70710677f));
    setIfChanged (lowPass, lowPassCutoff, juce::jmax (0.1f, std::pow (10.0f, resonanceDb / 20.0f) * 0.70710677f));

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
    controls.delaySmoothing = rateConstants.delaySmoothing;
    controls.wobbleDepthSlow = (float) sampleRate * (wobble * 0.0035f);
    controls.wobbleDepthFast = (float) sampleRate * (wobble * 0.00025f);
    controls.agcThreshold = agcThreshold;
    controls.limiterThreshold = limiterThreshold;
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
