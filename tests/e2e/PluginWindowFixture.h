#pragma once

#include "HostedEditor.h"
#include "PageLayout.h"
#include "PresetFiles.h"
#include "PresetWindowInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The plug-in in the test host with its window open, showing the page at the size it
// reports, with no presets of the user's and an empty trash.
class PluginWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests of a group share one temporary home.
        presetFiles::folder().deleteRecursively();
        presetFiles::trash().deleteRecursively();

        ASSERT_TRUE (layout.isValid()) << "the page's layout could not be measured";
        ASSERT_TRUE (editor.waitForPage()) << "the plug-in's window shows no page";

        // The page reports its height a moment after it shows; the window then takes its shape.
        for (int waited = 0; waited < 20000 && editor.getViewOnScreen().getHeight() != layout.getView().getHeight(); waited += 100)
            e2e::pause (100);

        ASSERT_TRUE (editor.waitForPage());
    }

    juce::Rectangle<int> box (const juce::String& selector)
    {
        return layout.boxOf (selector, editor.getViewOnScreen());
    }

    // Whether the host sees `id` at the value the plug-in gives `text`, within `timeoutMs`.
    bool hostSees (const juce::String& id, const juce::String& text, int timeoutMs = 20000)
    {
        const auto expected = editor.normalisedFor (id, text);
        return eventually ([&] { return std::abs (editor.getParameter (id) - expected) < 1.0e-4f; }, timeoutMs);
    }

    static bool eventually (std::function<bool()> condition, int timeoutMs = 20000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 100, e2e::pause (100))
            if (condition())
                return true;

        return false;
    }

    const PageLayout& layout = PageLayout::get();
    HostedEditor editor;
    PresetWindowInput presetWindow { [this] { return editor.getViewOnScreen(); } };
};
