#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// Keeps the editor window in the page's shape: 750 units wide at scale 1 by the page's content
// height, for window scales 0.6..1.8. The current scale lives in the processor's uiScale; the
// settings file serves processors without one. Delayed work is counted in editor timer ticks.
class WindowSizer
{
public:
    static constexpr int pageWidth = 750;
    static constexpr int initialBaseHeight = 811;
    static constexpr float minScale = 0.6f, maxScale = 1.8f;
    static constexpr int fitDelayTicks = 8, saveDelayTicks = 15, maxTimerFits = 6;

    WindowSizer (juce::AudioProcessorEditor& editor, std::atomic<float>& uiScale);

    void applySizeLimits();
    void fitHeightToWidth();

    // Settles the initial scale, gives the window its size and from then on takes resizes
    // as the user's.
    void setInitialSize();

    // The editor's resized(), after its layout.
    void windowResized();

    // The page's "fit" and "resize" events.
    void fitToPageHeight (const juce::var& payload);
    void setScaleFromPage (const juce::var& payload);

    // The first step of every timer tick.
    void advanceCountdowns();

    // On closing: a scale still waiting to be written is written now.
    void saveIfPending();

    bool isInitialised() const noexcept { return initialised; }
    int getSaveCountdown() const noexcept { return saveCountdown; }
    int getFitCountdown() const noexcept { return fitCountdown; }
    int getFitAttempts() const noexcept { return fitAttempts; }
    int getBaseHeight() const noexcept { return baseHeight; }

private:
    juce::AudioProcessorEditor& editor;
    std::atomic<float>& uiScale;

    bool initialised = false;
    int saveCountdown = 0;
    int fitCountdown = 0;
    int fitAttempts = 0;
    int baseHeight = initialBaseHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowSizer)
};
