#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <limits>

#include "EngineParameters.h"
#include "EnvelopeFollower.h"
#include "TptFilter.h"
#include "WobbleSine.h"

// The delay effect of both deliverables. Its data members are public: the editor uses the
// value-tree state and the published atomics directly, and the engine's state lives here.
class TolvaneAudioProcessor : public juce::AudioProcessor
{
public:
    TolvaneAudioProcessor();
    ~TolvaneAudioProcessor() override = default;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The saturation curve selected by the four saturation members: Tape, Tube or Fuzz,
    // normalised by saturationNorm; a plain clip at +-1 while saturation is off.
    float saturate (float x) const noexcept;

    // Linear-interpolated read of a delay line `delay` samples behind writeIndex.
    // The echo path keeps the delay within 1 ... delayLineLength - 4.
    float readDelay (const juce::Array<float>& line, float delay) const noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;

    // Published fields: the only data besides the parameters that crosses threads.
    std::atomic<float> meterLeft { 0.0f };
    std::atomic<float> meterRight { 0.0f };
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<float> hostBpm { 120.0f };
    std::atomic<bool> hostPlaying { false };
    std::atomic<double> hostTimeSeconds { 0.0 };
    std::atomic<float> uiTint { 0.0f };
    std::atomic<float> uiScale { 0.0f };
    std::atomic<bool> panicRequested { false };
    std::atomic<bool> uiNeg { false };

    // Engine state, touched only by prepareToPlay and the audio thread.
    // Each delay line has delayLineLength slots and then delayLineGuard more that repeat its
    // first slots, so that an interpolating read never has to wrap.
    static constexpr int delayLineGuard = 2;
    juce::Array<float> delayLineLeft;
    juce::Array<float> delayLineRight;
    int writeIndex = 0;
    int delayLineLength = 0;
    double currentSampleRate = 44100.0;
    float smoothedDelayLeft = 0.0f;
    float smoothedDelayRight = 0.0f;
    bool wasPlaying = false;
    bool transportStopped = false;
    std::array<double, 4> lfoPhase { 0.0, 0.0, 0.0, 0.0 };
    std::array<WobbleSine::Start, 4> wobbleStart {};
    TptFilter highPass;
    TptFilter lowPass;
    EnvelopeFollower agcFollower;
    EnvelopeFollower limiterFollower;
    juce::SmoothedValue<float> dryGain;
    juce::SmoothedValue<float> wetGain;
    juce::SmoothedValue<float> feedbackGain;
    juce::SmoothedValue<float> widthDirect;
    juce::SmoothedValue<float> widthCross;
    juce::SmoothedValue<float> saturationTrim;
    juce::SmoothedValue<float> panLeft;
    juce::SmoothedValue<float> panRight;
    juce::SmoothedValue<float> duckAmount;
    EnvelopeFollower duckFollower;
    int saturationType = 0;
    bool saturationOn = true;
    float saturationDrive = 1.0f;
    float saturationNorm = 1.0f;

    // The echo path is compiled for any x86-64 CPU, for AVX2 and for AVX-512; prepareToPlay
    // picks the widest the CPU runs (with AVX-512, short steps still run as AVX2). Every build
    // gives the baseline's output bit for bit.
    enum class EchoPathWidth
    {
        baseline,
        avx2,
        avx512
    };

    static EchoPathWidth widestEchoPath() noexcept;
    EchoPathWidth echoPathWidth = EchoPathWidth::baseline;

private:
    struct EchoControls;
    struct EchoStages;
    struct BlockControl;

    // What depends only on the sample rate, computed by prepareToPlay.
    struct RateConstants
    {
        float delaySmoothing = 0.0f;
        std::array<double, 4> lfoIncrement {}; // in lfoPhase order
        std::array<WobbleSine, 4> wobble {};
    };

    // The saturation curve's normalisation, kept for the settings it was computed for.
    struct SaturationCurve
    {
        bool valid = false, on = false;
        int type = 0;
        float drive = 0.0f, norm = 1.0f, slope = 1.0f;
    };

    // The block control's powers, sines and cosines, kept with the settings they came from:
    // a host's small blocks would otherwise spend much of their time on them.
    struct BlockLaws
    {
        float resonanceDb = std::numeric_limits<float>::quiet_NaN(), lowCutResonance = 0.0f, highCutResonance = 0.0f;
        float mix = std::numeric_limits<float>::quiet_NaN(), dry = 0.0f, wet = 0.0f;
        float slope = std::numeric_limits<float>::quiet_NaN(), crazy = 0.0f, crazyTrim = 0.0f, trim = 0.0f, makeup = 1.0f;
    };

    void updateSaturationCurve (float drive);
    void runEchoPath (juce::AudioBuffer<float>& buffer, EchoControls& controls) noexcept;

    EngineParameters parameters { apvts };
    RateConstants rateConstants;
    SaturationCurve saturationCurve;
    BlockLaws blockLaws;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneAudioProcessor)
};
