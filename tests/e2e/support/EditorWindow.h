#pragma once

#include "ProcessTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace e2e
{
// A plug-in's editor in a window of its own on the X display, as a host shows it: the window
// and its closing that the editor tests and the hosted plug-in's tests share. Used from the
// test thread: everything that touches the window runs on the message thread.
class EditorWindow
{
public:
    ~EditorWindow(); // closes the window if it is still open

    // Shows `editor` in a new window named `title`; on the message thread only.
    void open (const juce::String& title, std::unique_ptr<juce::AudioProcessorEditor> editor);

    bool isOpen();
    void close(); // deletes the window with the editor in it

    // Hides or shows the window with the editor kept in it, as a host does that keeps the
    // editor of a window that the user closed.
    void setVisible (bool shouldBeVisible);

    // Does `lastAct` to the editor and closes the window in the same go, with nothing of the
    // message loop in between.
    void closeRightAfter (std::function<void (juce::AudioProcessorEditor&)> lastAct);

    // The window, on the message thread only; null once it is closed.
    juce::DocumentWindow* get() const { return window.get(); }

    // The editor's place on the screen (the web view fills it).
    juce::Rectangle<int> editorOnScreen();

    // The window's X window ID, as xdotool takes it: a host that hides its plug-in window
    // instead of closing it unmaps this, keeping the editor.
    juce::String nativeWindowId();

    // The keys that reached the window itself, past the editor (a host's shortcuts), by their
    // descriptions ("spacebar", "D").
    juce::StringArray keysReceived();

    // The web views' helper processes below this program, with WebKit's processes below them.
    static std::vector<proc::Process> webViewProcesses();

private:
    struct KeyLog : juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
        juce::StringArray keys; // on the message thread only
    };

    std::unique_ptr<juce::DocumentWindow> window;
    KeyLog keyLog;
};
} // namespace e2e
