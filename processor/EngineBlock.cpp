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
        line->resize (delayLineLength + delayLineGuard);
        juce::FloatVectorOperations::clear (line->getRawDataPointer(), line->size());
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

    for (auto& start : wobbleStart)
        start.forget();
    echoPathWidth = widestEchoPath();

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

// The steps of a block, in the order processBlock takes them.
struct TolvaneAudioProcessor::BlockControl
{
    // Each parameter read once, by the reading convention.
    struct Settings
    {
        bool pingPong, bypass, autoGain, dryKill, sync;
        int division;
        float drive, feedback, mix, width, wobble, crazy, pan, duck, resonanceDb, lowCutHz, highCutHz, timeMs;
    };

    static bool canProcess (const TolvaneAudioProcessor& p, const juce::AudioBuffer<float>& buffer) noexcept
    {
        return p.getTotalNumOutputChannels() >= 2 && buffer.getNumChannels() >= 2 && buffer.getNumSamples() > 0
               && p.delayLineLength > 0;
    }

    // A panic empties the lines, the filters and the level followers at once.
    static void takePanic (TolvaneAudioProcessor& p) noexcept
    {
        // Looked at before it is taken: an exchange is a full barrier, which every block
        // would pay for.
        if (! p.panicRequested.load (std::memory_order_relaxed) || ! p.panicRequested.exchange (false))
            return;

        juce::FloatVectorOperations::clear (p.delayLineLeft.getRawDataPointer(), p.delayLineLeft.size());
        juce::FloatVectorOperations::clear (p.delayLineRight.getRawDataPointer(), p.delayLineRight.size());
        p.highPass.reset();
        p.lowPass.reset();
        p.agcFollower.value = 0.0f;
        p.limiterFollower.value = 0.0f;
    }

    // Relaxed, like the meters: each value stands alone.
    static void readPlayHead (TolvaneAudioProcessor& p)
    {
        auto* host = p.getPlayHead();

        if (host == nullptr)
            return;

        if (const auto position = host->getPosition())
        {
            constexpr auto relaxed = std::memory_order_relaxed;

            if (const auto bpm = position->getBpm())
                p.hostBpm.store ((float) *bpm, relaxed);

            p.hostPlaying.store (position->getIsPlaying(), relaxed);

            if (const auto seconds = position->getTimeInSeconds())
                p.hostTimeSeconds.store (*seconds, relaxed);
        }
    }

    static Settings readSettings (TolvaneAudioProcessor& p) noexcept
    {
        const auto& v = p.parameters;
        Settings s {};
        s.pingPong = v.pingpong.read() > 0.5f;
        s.bypass = v.bypass.read() > 0.5f;
        s.autoGain = v.agc.read() > 0.5f;
        s.dryKill = v.dryKill.read() > 0.5f;
        s.sync = v.sync.read() > 0.5f;
        s.division = (int) v.div.read();
        p.saturationOn = v.sat.read() > 0.5f;
        p.saturationType = (int) v.satType.read();
        s.drive = v.drive.read();
        s.feedback = v.fb.read();
        s.mix = v.mix.read();
        s.width = v.width.read();
        s.wobble = v.wob.read();
        s.crazy = v.crazy.read();
        s.pan = v.pan.read();
        s.duck = v.duck.read();
        s.resonanceDb = v.res.read();
        s.lowCutHz = v.hp.read();
        s.highCutHz = v.lp.read();
        s.timeMs = v.time.read();
        return s;
    }

    // The Time knob, or a note division of the host tempo.
    static float echoTimeMs (const TolvaneAudioProcessor& p, const Settings& s) noexcept
    {
        if (! s.sync)
            return s.timeMs;

        const auto t = 60000.0f / syncTempo (p.hostBpm.load()) * divisionToBeats (s.division);
        return t < 20.0f ? 20.0f : juce::jmin (2000.0f, t);
    }

    // Above unity only while something in the loop can hold the level; after the host stops,
    // runaway feedback is tamed unless Go Crazy asks for it.
    static float feedbackTarget (TolvaneAudioProcessor& p, const Settings& s) noexcept
    {
        auto target = s.feedback;

        if (! p.saturationOn && ! s.autoGain)
            target = juce::jmin (0.97f, s.feedback);

        if (p.hostPlaying.load())
        {
            p.wasPlaying = true;
            p.transportStopped = false;
        }
        else if (p.wasPlaying)
        {
            p.wasPlaying = false;
            p.transportStopped = true;
        }

        if (p.transportStopped && s.crazy < 0.01f)
            target = juce::jmin (0.85f, target);

        return target;
    }

    // Resonance in dB around a flat 0.70710677; the Low Cut gets 60 % of the decibels. Each
    // setter recomputes coefficients with a tangent, so unchanged values are not set again.
    static void setFilters (TolvaneAudioProcessor& p, const Settings& s)
    {
        auto& laws = p.blockLaws;

        if (! juce::exactlyEqual (laws.resonanceDb, s.resonanceDb))
        {
            laws.resonanceDb = s.resonanceDb;
            laws.lowCutResonance = juce::jmax (0.1f, std::pow (10.0f, (s.resonanceDb * 0.6f) / 20.0f) * 0.70710677f);
            laws.highCutResonance = juce::jmax (0.1f, std::pow (10.0f, s.resonanceDb / 20.0f) * 0.70710677f);
        }

        setIfChanged (p.highPass, s.lowCutHz, laws.lowCutResonance);
        setIfChanged (p.lowPass, juce::jmin ((float) (0.45 * p.currentSampleRate), s.highCutHz), laws.highCutResonance);
    }

    static void setIfChanged (TptFilter& filter, float cutoff, float resonance)
    {
        if (! juce::exactlyEqual (filter.getCutoffFrequency(), cutoff))
            filter.setCutoffFrequency (cutoff);

        if (! juce::exactlyEqual (filter.getResonance(), resonance))
            filter.setResonance (resonance);
    }

    // The targets of the gain ramps: the equal-power mix, width, pan, ducking, feedback and the
    // saturator's trim.
    static void setRampTargets (TolvaneAudioProcessor& p, const Settings& s, float feedback, float saturationSlope)
    {
        auto& laws = p.blockLaws;

        if (! juce::exactlyEqual (laws.mix, s.mix))
        {
            constexpr auto halfPi = 1.5707964f;
            laws.mix = s.mix;
            laws.dry = std::cos (s.mix * halfPi);
            laws.wet = std::sin (s.mix * halfPi);
        }

        p.dryGain.setTargetValue (s.bypass ? 1.0f : (s.dryKill ? 0.0f : laws.dry));
        p.wetGain.setTargetValue (s.bypass ? 0.0f : laws.wet);
        p.feedbackGain.setTargetValue (feedback);
        p.widthDirect.setTargetValue ((s.width + 1.0f) * 0.5f);
        p.widthCross.setTargetValue ((1.0f - s.width) * 0.5f);
        p.panLeft.setTargetValue (juce::jmin (1.0f - s.pan, 1.0f));
        p.panRight.setTargetValue (juce::jmin (s.pan + 1.0f, 1.0f));
        p.duckAmount.setTargetValue (s.duck);

        // At Go Crazy 0 the trim undoes the curve's slope, so the loop's small-signal gain is
        // 1; at 1 it keeps the curve's own gain, lowered by the drive.
        const auto crazyTrim = p.saturationOn ? 1.0f / (1.0f + 0.35f * s.drive) : 1.0f;

        if (! juce::exactlyEqual (laws.slope, saturationSlope) || ! juce::exactlyEqual (laws.crazy, s.crazy)
            || ! juce::exactlyEqual (laws.crazyTrim, crazyTrim))
        {
            const auto unityTrim = 1.0f / saturationSlope;
            laws.slope = saturationSlope;
            laws.crazy = s.crazy;
            laws.crazyTrim = crazyTrim;
            laws.trim = unityTrim * std::pow (crazyTrim / unityTrim, s.crazy);
            laws.makeup = std::pow (std::sqrt (juce::jmin (4.0f, saturationSlope)), 1.0f - s.crazy);
        }

        p.saturationTrim.setTargetValue (laws.trim);
    }

    // What the per-sample loop needs beside the ramps.
    static EchoControls loopControls (const TolvaneAudioProcessor& p, const Settings& s, float delayTimeMs) noexcept
    {
        const auto sampleRate = p.currentSampleRate;
        EchoControls c;
        c.delayTargetSamples = (float) ((double) delayTimeMs * 0.001 * sampleRate);
        c.wetMakeup = p.blockLaws.makeup;
        c.delaySmoothing = p.rateConstants.delaySmoothing;
        c.wobbleDepthSlow = (float) sampleRate * (s.wobble * 0.0035f);
        c.wobbleDepthFast = (float) sampleRate * (s.wobble * 0.00025f);
        c.agcThreshold = agcThreshold;
        c.limiterThreshold = limiterThreshold;
        c.pingPong = s.pingPong;
        c.autoGain = s.autoGain;
        return c;
    }

    // Meters hold the block's peak and fall by a factor of 0.8 per block; the Auto Gain's
    // deepest reduction of the block in dB, floored at -60 (0 when it reduced nothing). Each
    // value stands alone, so the stores need no ordering (and no barrier on every block).
    static void publishMeters (TolvaneAudioProcessor& p, const EchoControls& c) noexcept
    {
        constexpr auto relaxed = std::memory_order_relaxed;
        p.meterLeft.store (juce::jmax (0.8f * p.meterLeft.load (relaxed), c.blockPeakLeft), relaxed);
        p.meterRight.store (juce::jmax (0.8f * p.meterRight.load (relaxed), c.blockPeakRight), relaxed);

        auto reductionDb = 0.0f;

        if (c.autoGain && ! (c.blockMinGain >= 1.0f))
            reductionDb = c.blockMinGain > 0.0f ? juce::jmax (-60.0f, 20.0f * std::log10 (c.blockMinGain)) : -60.0f;

        p.gainReductionDb.store (reductionDb, relaxed);
    }
};

void TolvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    if (! BlockControl::canProcess (*this, buffer))
        return;

    if (getTotalNumInputChannels() == 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());

    BlockControl::takePanic (*this);
    BlockControl::readPlayHead (*this);

    const auto settings = BlockControl::readSettings (*this);
    const auto delayTimeMs = BlockControl::echoTimeMs (*this, settings);
    updateSaturationCurve (settings.drive);
    const auto feedback = BlockControl::feedbackTarget (*this, settings);
    BlockControl::setFilters (*this, settings);
    BlockControl::setRampTargets (*this, settings, feedback, saturationCurve.slope);

    auto controls = BlockControl::loopControls (*this, settings, delayTimeMs);
    runEchoPath (buffer, controls);
    BlockControl::publishMeters (*this, controls);
}
