/*
 * Keeps one DocumentWindow that holds a plug-in editor. Every use except open() is handed to the
 * message thread, which the caller then waits on, so the test thread never touches the window
 * directly. The window owns the editor, so deleting the window deletes the editor too, and a key
 * listener records the keys that reach the window.
 */
#include "EditorWindow.h"

#include "MessageThread.h"

#include <unistd.h>

namespace e2e
{
EditorWindow::~EditorWindow()
{
    if (isOpen())
        close();
}

void EditorWindow::open (const juce::String& title, std::unique_ptr<juce::AudioProcessorEditor> editor)
{
    window = std::make_unique<juce::DocumentWindow> (title, juce::Colours::black, juce::DocumentWindow::closeButton);
    // The window takes ownership of the editor and resizes itself to fit it.
    window->setContentOwned (editor.release(), true);
    window->setTopLeftPosition (20, 20);
    window->addKeyListener (&keyLog);
    window->setVisible (true);
    window->toFront (true);
}

bool EditorWindow::isOpen()
{
    return onMessageThread ([this] { return window != nullptr; });
}

void EditorWindow::close()
{
    onMessageThread ([this] { window = nullptr; }, "closing the editor");
}

void EditorWindow::setVisible (bool shouldBeVisible)
{
    onMessageThread ([&] { window->setVisible (shouldBeVisible); }, shouldBeVisible ? "showing the window" : "hiding the window");
}

void EditorWindow::closeRightAfter (std::function<void (juce::AudioProcessorEditor&)> lastAct)
{
    // lastAct and the deletion run in the same message-thread call, so no queued message can reach
    // the editor between them; when the content is not an editor, lastAct is skipped but the
    // window is still deleted.
    onMessageThread ([&] {
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (window->getContentComponent()))
            lastAct (*editor);

        window = nullptr;
    },
                     "closing the editor");
}

juce::Rectangle<int> EditorWindow::editorOnScreen()
{
    return onMessageThread ([this] {
        return window != nullptr ? window->getContentComponent()->getScreenBounds() : juce::Rectangle<int>();
    });
}

juce::String EditorWindow::nativeWindowId()
{
    return onMessageThread ([this] {
        auto* peer = window != nullptr ? window->getPeer() : nullptr;
        // The native handle is given as a decimal number; the text is empty when there is no
        // window or no peer.
        return peer != nullptr ? juce::String ((juce::pointer_sized_uint) peer->getNativeHandle()) : juce::String();
    });
}

juce::StringArray EditorWindow::keysReceived()
{
    return onMessageThread ([this] { return keyLog.keys; });
}

bool EditorWindow::KeyLog::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    keys.add (key.getTextDescription());
    // Returning true consumes the key, so it goes no further.
    return true;
}

std::vector<proc::Process> EditorWindow::webViewProcesses()
{
    std::vector<proc::Process> result;

    for (const auto& helper : proc::webViewHelpersOf (getpid()))
        for (const auto& p : proc::helperTree (helper))
            result.push_back (p);

    return result;
}
} // namespace e2e
