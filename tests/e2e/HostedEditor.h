#pragma once

#include "support/EditorWindow.h"
#include "support/MessageThread.h"
#include "support/Printing.h"
#include "support/ProcessTree.h"
#include "support/Steps.h"

#include "HostedPlugin.h"

#include <mutex>

// The built VST3 plug-in, loaded by the test host, with its editor open in a window of the
// host on the X display, as a DAW shows it. The host sees what a DAW sees: parameter values,
// change gestures, the window; the page itself is reached only with real input and seen only
// on screen. Used from the test thread.
class HostedEditor
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 480;

    // `state`: a state block that the host restores before it opens the editor, as a DAW
    // does when it opens a project.
    explicit HostedEditor (const juce::MemoryBlock& state = {});
    ~HostedEditor();

    juce::AudioPluginInstance& getPlugin() { return *plugin; }

    // Sets a parameter by its plug-in ID as host automation does (normalised value).
    void setParameter (const juce::String& id, float normalised);
    float getParameter (const juce::String& id);
    // The normalised value that the plug-in gives `text` ("480", "on", "Tube") for `id`.
    float normalisedFor (const juce::String& id, const juce::String& text);

    juce::MemoryBlock getState();

    bool isOpen() { return window.isOpen(); }
    // The window's X window ID (a host that hides its plug-in window unmaps it), and the keys
    // that reached the window past the editor.
    juce::String windowId() { return window.nativeWindowId(); }
    juce::StringArray keysReceivedByTheWindow() { return window.keysReceived(); }
    void close() { window.close(); }
    // Opens the editor again after close(), as a host does when the user opens the window again.
    void open();
    void setWindowVisible (bool shouldBeVisible) { window.setVisible (shouldBeVisible); }
    void closeRightAfter (std::function<void (juce::AudioProcessorEditor&)> lastAct) { window.closeRightAfter (std::move (lastAct)); }

    // The plug-in's view (the web view fills it) on the screen.
    juce::Rectangle<int> getViewOnScreen() { return window.editorOnScreen(); }

    // Waits until the view shows the page and holds still.
    testing::AssertionResult waitForPage (int timeoutMs = 30000);

    // Change gestures as the host sees them, by plug-in ID: "begin fb", "end fb".
    juce::StringArray getGestures();
    void clearGestures();

    std::vector<e2e::proc::Process> webViewProcesses() { return e2e::EditorWindow::webViewProcesses(); }

private:
    struct GestureLog : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ("begin", index); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ("end", index); }
        void add (const juce::String& what, int index);

        juce::StringArray idsByIndex;
        std::mutex lock;
        juce::StringArray calls;
    };

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    GestureLog gestures;
    e2e::EditorWindow window;
};
