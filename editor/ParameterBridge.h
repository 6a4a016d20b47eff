#pragma once

#include "PageEventEmitter.h"
#include "TolvaneAudioProcessor.h"

#include <vector>

// The editor's side of the page protocol for parameter values, meters, tempo, tint, negative
// colours and panic. Runs on the message thread only.
class ParameterBridge
{
public:
    ParameterBridge (TolvaneAudioProcessor& processor, PageEventEmitter emitToPage);

    // Ends the gestures the page still holds, so the host never keeps one open.
    ~ParameterBridge();

    // "ready": from now on the page gets "meters" on every tick and a full "state" on the next.
    void pageIsReady();

    // The page has gone with a process that showed it: the gestures it held end towards the
    // host, and nothing more is sent until a page loaded again says "ready".
    void pageGone();

    // The tick's page work: "meters", then "state" when the snapshot moved; nothing while the
    // page is off the screen.
    void sendMetersAndState();

    // The page went off the screen or came back. Back on it, the next tick sends a full "state":
    // what changed meanwhile, the tint and negative colours included, is on the page at once.
    void setPageShown (bool shown);

    std::vector<float> takeParameterSnapshot() const;
    void sendStateToPage();

    void applyParamsFromPage (const juce::var& payload);
    void setParameterFromPage (const juce::String& id, float value);
    void setParameterTouched (const juce::String& key, bool on);
    void applyTouchFromPage (const juce::var& payload);
    void endAllGestures();
    void applyUiFromPage (const juce::var& payload);
    void requestPanic();

    bool isPageReady() const noexcept { return pageReady; }
    const juce::StringArray& getTouchedParams() const noexcept { return touchedParams; }
    const std::vector<float>& getLastSentSnapshot() const noexcept { return lastSentSnapshot; }

private:
    TolvaneAudioProcessor& audioProcessor;
    PageEventEmitter emitToPage;

    juce::StringArray touchedParams;
    bool pageReady = false;
    bool pageShown = true;
    std::vector<float> lastSentSnapshot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterBridge)
};
