#pragma once

#include "TolvaneAudioProcessor.h"

// Control values of one block: computed once by processBlock before the echo loop, constant
// across the block's samples, never kept between blocks. The last three are accumulated by
// the loop and published after it.
struct TolvaneAudioProcessor::EchoControls
{
    float delayTargetSamples = 0.0f;
    float delaySmoothing = 0.0f;
    float wobbleDepthSlow = 0.0f;
    float wobbleDepthFast = 0.0f;
    float wetMakeup = 1.0f;
    float agcThreshold = 1.0f;
    float limiterThreshold = 1.0f;
    bool pingPong = false;
    bool autoGain = false;

    float blockMinGain = 1.0f;
    float blockPeakLeft = 0.0f;
    float blockPeakRight = 0.0f;
};
