/*
 * Loads the built VST3 bundle and drives it the way a DAW would, running each step through
 * e2e::onMessageThread. The constructor restores any given state, builds the index-to-ID table for
 * the gesture log, attaches the log and then opens the editor. The destructor closes the editor
 * before it detaches the log and releases the plug-in. Gesture callbacks append "begin <id>" or
 * "end <id>" under a mutex that the readers take too.
 */
#include "HostedEditor.h"

#include "support/XSession.h"

#include <gtest/gtest.h>

namespace
{
// A parameter that matches none of these IDs is logged with an empty ID, as in "begin ".
const juce::StringArray parameterIds { "time", "fb", "hp", "lp", "res", "drive", "wob", "mix", "width", "pan",
                                       "crazy", "duck", "pingpong", "sat", "satType", "agc", "dryKill", "bypass", "sync", "div" };
}

HostedEditor::HostedEditor (const juce::MemoryBlock& state)
{
    e2e::onMessageThread ([this, &state] {
        plugin = hosted::load (hosted::builtBundle(), sampleRate, blockSize);
        plugin->prepareToPlay (sampleRate, blockSize);

        // An empty block skips the restore, so the plug-in keeps its defaults.
        if (! state.isEmpty())
            plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        // idsByIndex gets one entry per parameter, in getParameters order, so the index that a
        // listener callback passes picks that parameter's ID.
        for (auto* parameter : plugin->getParameters())
        {
            juce::String id;

            for (const auto& candidate : parameterIds)
                if (hosted::findParameter (*plugin, candidate) == parameter)
                    id = candidate;

            gestures.idsByIndex.add (id);
        }

        // Attached only after idsByIndex is complete, so no callback reads a partly filled table.
        plugin->addListener (&gestures);
    },
                          "loading the plug-in");

    open();
}

void HostedEditor::open()
{
    e2e::onMessageThread ([this] {
        window.open ("Tolvane Delay (VST3)", std::unique_ptr<juce::AudioProcessorEditor> (plugin->createEditorIfNeeded()));
    },
                          "opening the plug-in's editor");
}

HostedEditor::~HostedEditor()
{
    // The editor is closed first so that it goes away while the plug-in that created it still
    // exists.
    if (isOpen())
        close();

    e2e::onMessageThread ([this] {
        plugin->removeListener (&gestures);
        plugin->releaseResources();
        plugin = nullptr;
    },
                          "unloading the plug-in");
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
    return e2e::onMessageThread ([&] {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        return state;
    });
}

testing::AssertionResult HostedEditor::waitForPage (int timeoutMs)
{
    return e2e::waitFor ("the plug-in's window to show the page, holding still",
                         e2e::x::showsSettledPage ([this] { return getViewOnScreen(); }), timeoutMs);
}

void HostedEditor::GestureLog::add (const juce::String& what, int index)
{
    // calls is shared with getGestures and clearGestures, which take the same lock.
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
