#pragma once

#include "HostedEditor.h"
#include "PageLayout.h"
#include "PresetFiles.h"
#include "PresetWindowInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The plug-in in the test host with its window open, showing the page at the size it
// reports, with no presets of the user's, an empty trash and no window size saved.
class PluginWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (layout.isValid()) << "the page's layout could not be measured";

        // The page reports its height a moment after it shows; the window then takes its shape,
        // and the page scales itself to it. Only then are its controls where they were measured.
        ASSERT_TRUE (e2e::waitFor (
            "the plug-in's window to take the page's shape",
            [&] { return editor.getViewOnScreen().getHeight() == layout.getView().getHeight(); }, 30000));
        ASSERT_TRUE (e2e::waitFor ("the plug-in's window to show the page as the ready editor shows it",
                                   layout.showsTheReadyPage ([this] { return editor.getViewOnScreen(); }), 30000));
    }

    juce::Rectangle<int> box (const juce::String& selector)
    {
        return layout.boxOf (selector, editor.getViewOnScreen());
    }

    // Whether the host sees `id` at the value the plug-in gives `text`, within `timeoutMs`.
    testing::AssertionResult hostSees (const juce::String& id, const juce::String& text, int timeoutMs = 20000)
    {
        const auto expected = editor.normalisedFor (id, text);
        return e2e::waitFor (
            "the host to see " + id + " at " + text,
            [&] { return std::abs (editor.getParameter (id) - expected) < 1.0e-4f; }, timeoutMs);
    }

    // The tests of a group share one temporary home: what one test leaves goes before the
    // next one's editor opens.
    static bool startAfresh()
    {
        presetFiles::folder().deleteRecursively();
        presetFiles::trash().deleteRecursively();
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tolvane Delay/settings.xml").deleteFile();
        return true;
    }

    const bool afresh = startAfresh();
    const PageLayout& layout = PageLayout::get();
    HostedEditor editor;
    PresetWindowInput presetWindow { [this] { return editor.getViewOnScreen(); } };
};
