#include "HostedEditor.h"

#include "support/XSession.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
const juce::StringArray parameterIds { "time", "fb", "hp", "lp", "res", "drive", "wob", "mix", "width", "pan",
                                       "crazy", "duck", "pingpong", "sat", "satType", "agc", "dryKill", "bypass", "sync", "div" };
}

HostedEditor::HostedEditor (const juce::MemoryBlock& state)
{
    e2e::onMessageThread ([this, &state]
    {
        plugin = hosted::load (hosted::builtBundle(), sampleRate, blockSize);
        plugin->prepareToPlay (sampleRate, blockSize);

        if (! state.isEmpty())
            plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        for (auto* parameter : plugin->getParameters())
        {
            juce::String id;

            for (const auto& candidate : parameterIds)
                if (hosted::findParameter (*plugin, candidate) == parameter)
                    id = candidate;

            gestures.idsByIndex.add (id);
        }

        plugin->addListener (&gestures);

        window = std::make_unique<juce::DocumentWindow> ("Tolvane Delay (VST3)", juce::Colours::black, juce::DocumentWindow::closeButton);
        window->setContentOwned (plugin->createEditorIfNeeded(), true);
        window->setTopLeftPosition (20, 20);
        window->setVisible (true);
        window->toFront (true);
    }, "loading the plug-in and opening its editor");
}

HostedEditor::~HostedEditor()
{
    if (isOpen())
        close();

    e2e::onMessageThread ([this]
    {
        plugin->removeListener (&gestures);
        plugin->releaseResources();
        plugin = nullptr;
    }, "unloading the plug-in");
}

void HostedEditor::setParameter (const juce::String& id, float normalised)
{
    e2e::onMessageThread ([&] { hosted::findParameter (*plugin, id)->setValueNotifyingHost (normalised); });
}

float HostedEditor::getParameter (const juce::String& id)
{
    return e2e::onMessageThread ([&] { return hosted::findParameter (*plugin, id)->getValue(); });
}

float HostedEditor::normalisedFor (const juce::String& id, const juce::String& text)
{
    return e2e::onMessageThread ([&] { return hosted::findParameter (*plugin, id)->getValueForText (text); });
}

juce::MemoryBlock HostedEditor::getState()
{
    return e2e::onMessageThread ([&]
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        return state;
    });
}

bool HostedEditor::isOpen()
{
    return e2e::onMessageThread ([this] { return window != nullptr; });
}

void HostedEditor::close()
{
    e2e::onMessageThread ([this] { window = nullptr; }, "closing the plug-in's editor");
}

void HostedEditor::closeRightAfter (std::function<void (juce::AudioProcessorEditor&)> lastAct)
{
    e2e::onMessageThread ([&]
    {
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (window->getContentComponent()))
            lastAct (*editor);

        window = nullptr;
    }, "closing the plug-in's editor");
}

juce::Rectangle<int> HostedEditor::getViewOnScreen()
{
    return e2e::onMessageThread ([this] { return window->getContentComponent()->getScreenBounds(); });
}

bool HostedEditor::waitForPage (int timeoutMs)
{
    juce::Image previous;

    for (int waited = 0; waited < timeoutMs; waited += 300)
    {
        e2e::pause (300);
        const auto shot = e2e::x::capture (getViewOnScreen());

        if (! shot.isValid())
            return false;

        if (e2e::x::showsSettledPage (shot, previous))
            return true;
    }

    return false;
}

void HostedEditor::GestureLog::add (const juce::String& what, int index)
{
    const std::scoped_lock l (lock);
    calls.add (what + " " + idsByIndex[index]);
}

juce::StringArray HostedEditor::getGestures()
{
    const std::scoped_lock l (gestures.lock);
    return gestures.calls;
}

void HostedEditor::clearGestures()
{
    const std::scoped_lock l (gestures.lock);
    gestures.calls.clear();
}

std::vector<e2e::proc::Process> HostedEditor::webViewProcesses()
{
    std::vector<e2e::proc::Process> result;

    for (const auto& helper : e2e::proc::webViewHelpersOf (getpid()))
        for (const auto& p : e2e::proc::helperTree (helper))
            result.push_back (p);

    return result;
}
