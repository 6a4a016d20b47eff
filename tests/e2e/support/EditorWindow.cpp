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
    window->setContentOwned (editor.release(), true);
    window->setTopLeftPosition (20, 20);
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

std::vector<proc::Process> EditorWindow::webViewProcesses()
{
    std::vector<proc::Process> result;

    for (const auto& helper : proc::webViewHelpersOf (getpid()))
        for (const auto& p : proc::helperTree (helper))
            result.push_back (p);

    return result;
}
} // namespace e2e
