#pragma once

#include "support/EditorWindow.h"
#include "support/MessageThread.h"
#include "support/Printing.h"
#include "support/ProcessTree.h"
#include "support/Steps.h"

#include "TolvaneAudioProcessor.h"
#include "TolvaneAudioProcessorEditor.h"

#include <memory>
#include <mutex>
#include <optional>

// The plug-in's editor with its real web view in a window on the X display, made the way the
// standalone program makes it (the processor's editor as the window's content), with the page
// served with a small recorder added in front of its own script. The recorder keeps every
// event that passes the page's bridge, both ways, in `window.e2eLog`, so the order of what the
// page sends and receives can be read back, and the input the page receives in
// `window.e2eInput`, so a step whose input did nothing can say what the page saw of it. Used
// from the test thread; everything that touches the editor runs on the message thread.
class EditorUnderTest
{
public:
    EditorUnderTest();
    ~EditorUnderTest();

    // Waits until the page takes input where it was measured: it has received its first
    // "state" (before it, the page sends none of the user's changes), its fonts have loaded,
    // its last "fit" is its height as it is now, and the window has that shape with the page
    // scaled to fill it. While its fonts load, the page lays out with other metrics (824 px
    // high, not 811) and its controls sit some pixels from where they end up.
    testing::AssertionResult waitForPage (int timeoutMs = 30000);

    // Waits until the page has run every task queued so far (such as the hand-back it books
    // after a release), so that what it sent because of earlier input is in the record.
    testing::AssertionResult waitForPageTasks();

    TolvaneAudioProcessor& getProcessor() { return *processor; }
    float rawValue (const juce::String& id) { return processor->apvts.getRawParameterValue (id)->load(); }

    bool isOpen() { return window.isOpen(); }
    // The window's X window ID (a host that hides its plug-in window unmaps it), and the keys
    // that reached the window past the editor.
    juce::String windowId() { return window.nativeWindowId(); }
    juce::StringArray keysReceivedByTheWindow() { return window.keysReceived(); }
    void close() { window.close(); }
    void setWindowVisible (bool shouldBeVisible) { window.setVisible (shouldBeVisible); }

    // Does `lastAct` to the editor and closes the window in the same go, with nothing of the
    // message loop in between.
    void closeRightAfter (std::function<void (juce::AudioProcessorEditor&)> lastAct) { window.closeRightAfter (std::move (lastAct)); }
    // Whether the editor itself (not the web view in it) holds the keyboard focus.
    bool editorHasKeyboardFocus();
    void editorGrabsKeyboardFocus();

    int getEditorWidth();
    int getEditorHeight();
    juce::Rectangle<int> getWebViewOnScreen();

    // A point of the page's viewport (CSS pixels) on the screen.
    juce::Point<int> onScreen (juce::Point<float> pagePoint);

    // Evaluates `expression` in the page and returns its value; nothing if the page gave no
    // answer in time. Answers that the web view hands to the wrong caller are asked again.
    std::optional<juce::var> ask (const juce::String& expression, int timeoutMs = 10000);
    // Evaluates `unanswered` with no callback and, in the same go, `expression` with one; the
    // answer handed to that callback, nothing if none came in time. Not asked again.
    std::optional<juce::var> answerAfterUnanswered (const juce::String& unanswered, const juce::String& expression);
    // The answer as text, empty if there was none.
    juce::String askText (const juce::String& expression);
    // Asks until the page answers `expected`; a failure naming both if it has not within `timeoutMs`.
    testing::AssertionResult waitForAnswer (const juce::String& expression, const juce::String& expected, int timeoutMs = 10000);

    // A step of real input on the page, whose report says what the page saw of it.
    e2e::Step inputStep (const juce::String& input, std::function<void()> act);

    // What the page received of real input lately (presses, releases, clicks, keys, with their
    // targets), for the report of a step whose input did nothing.
    juce::String inputSeenByThePage();

    // The page's box of the first element that matches `selector`, in viewport pixels.
    std::optional<juce::Rectangle<float>> boxOf (const juce::String& selector);
    juce::Point<int> centreOnScreen (const juce::String& selector);

    // The recorder's events since the page loaded: { d: "in" | "out", n: name, p: payload },
    // with the time of arrival of those that came in as t (ms since 1970; "meters" payloads
    // are left out).
    juce::Array<juce::var> recordedEvents();
    // The names of the recorded events one way, from the `from`th recorded event on.
    juce::StringArray recordedNames (const juce::String& direction, int from = 0);

    // What the web view asked the provider for.
    juce::StringArray getRequests();

    // Change gestures and value changes as the host sees them: "begin fb", "end fb",
    // "set fb" (one per change).
    juce::StringArray getHostCalls();
    void clearHostCalls();

    // The web view's helper processes, with WebKit's processes below them.
    std::vector<e2e::proc::Process> webViewProcesses() { return e2e::EditorWindow::webViewProcesses(); }

private:
    struct HostLog : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
        void add (const juce::String& what, int index);

        juce::AudioProcessor* processor = nullptr;
        std::mutex lock;
        juce::StringArray calls;
    };

    juce::WebBrowserComponent* findWebView() const;
    struct Answer;
    // Evaluates `unansweredBefore` (if any) with no callback and then `script` with one, both in
    // one go on the message thread; null if there is no web view.
    std::shared_ptr<Answer> evaluate (const juce::String& script, const juce::String& unansweredBefore = {});
    std::optional<juce::WebBrowserComponent::Resource> serve (const juce::String& path);

    std::unique_ptr<TolvaneAudioProcessor> processor;
    e2e::EditorWindow window;
    HostLog hostLog;
    std::mutex requestsLock;
    juce::StringArray requests;
    int nextQuestion = 1;
};
