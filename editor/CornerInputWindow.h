#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// On Linux the web view is a native window of its own, stacked above everything the editor
// draws, so the framework's resize corner beneath it never saw the mouse and the window could
// not be resized from its corner. This keeps an invisible, input-only native window over the
// corner, above the web view. It takes no events itself: presses and moves over it go on to
// the editor's window, where the corner handles them (limits and aspect included) as it does
// on any other system. The page shows through it unchanged. Elsewhere it does nothing.
class CornerInputWindow : private juce::ComponentMovementWatcher,
                          private juce::AsyncUpdater
{
public:
    explicit CornerInputWindow (juce::AudioProcessorEditor& editorWithCorner);
    ~CornerInputWindow() override;

    // The web view has a new native window, which went on top: come back above it.
    void keepAboveWebView() { update(); }

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;
    void handleAsyncUpdate() override;

    // Puts the native window over the corner and on top of its siblings (the web view's).
    void update();
    void destroyNativeWindow();

    juce::AudioProcessorEditor& editor;
    juce::ComponentPeer* nativeParent = nullptr;
    unsigned long nativeWindow = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CornerInputWindow)
};
