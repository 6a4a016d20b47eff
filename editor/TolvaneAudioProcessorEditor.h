#pragma once

#include "CornerInputWindow.h"
#include "PageRecovery.h"
#include "PageWebView.h"
#include "ParameterBridge.h"
#include "PresetStore.h"
#include "TolvaneAudioProcessor.h"
#include "WebViewWindowFollower.h"
#include "WindowSizer.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

// The plug-in window of both programs: one web view showing the page, and the editor's side of
// the page protocol. Parameter traffic goes through the bridge, the window's shape through the
// sizer and user presets through the store; the editor wires them to the web view and its timer.
class TolvaneAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    private juce::Timer
{
public:
    explicit TolvaneAudioProcessorEditor (TolvaneAudioProcessor&);

    // The same, with the page served by another provider, so that a test can see what the
    // web view asks for.
    TolvaneAudioProcessorEditor (TolvaneAudioProcessor&, juce::WebBrowserComponent::ResourceProvider pageProvider);

    ~TolvaneAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // The web view's options without its listeners and page provider.
    static juce::WebBrowserComponent::Options makeBrowserOptions();

    static constexpr juce::uint32 backgroundColour = 0xff0e061c;

    // The timer's interval, and its interval while the window is off the screen.
    static constexpr int tickMs = 33, offScreenTickMs = 100;

private:
    void timerCallback() override;
    void giveKeyboardBack();
    void followWindowOnScreen();
    void pageProcessEnded();
    void loadPageAgain();
    void emitToPage (const juce::Identifier& name, const juce::var& payload);

    void savePreset (const juce::var& payload);
    void sendPresetList();
    void deletePreset (const juce::var& payload);
    void openPresetChooser();
    static std::unique_ptr<juce::FileChooser> makePresetChooser (const juce::File& folder);
    void importChosenPreset (const juce::FileChooser& chooser);
    static juce::File getPresetsFolder();

    ParameterBridge bridge; // the gestures the page holds, whether it is ready, the last snapshot
    WindowSizer windowSizer; // the countdowns, the re-fits so far and the page's height
    std::unique_ptr<juce::FileChooser> presetChooser;
    PresetStore presetStore;

    // After everything its listeners and provider call into, so that it goes before them.
    PageWebView webView;

    // Loads the page again when a process that showed it has ended. Whether the window shows is
    // the web view's visible flag, which the tick keeps to the window's place on the screen.
    PageRecovery pageRecovery { [this] { loadPageAgain(); }, [this] { return webView.isVisible(); } };

    // Linux: the web view's native window kept in place, and the resize corner reachable above
    // it. Last, so that they go before the web view and the editor's window they watch.
    WebViewWindowFollower webViewFollower { webView };
    CornerInputWindow cornerInput { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneAudioProcessorEditor)
};
