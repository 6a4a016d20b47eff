#pragma once

#include "ArdourUnderTest.h"
#include "PageLayout.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <memory>

// One Ardour for a group of tests, started before the first and ended after the last (a start
// takes some ten seconds), with the plug-in's window open and showing the page at its size.
// The tests of a group run in order and share the session.
class ArdourFixture : public ::testing::Test
{
protected:
    static void startArdour (const juce::String& name)
    {
        ardour = std::make_unique<ArdourUnderTest> (name);
        started = ardour->start();
    }

    static void TearDownTestSuite() { ardour.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (layout.isValid()) << "the page's layout could not be measured";
        ASSERT_TRUE (started);
        ASSERT_TRUE (ardour->isRunning()) << ardour->howItEnded();

        if (! ardour->isPluginWindowShown())
        {
            ASSERT_TRUE (ardour->openPluginWindow());
        }

        ASSERT_TRUE (ardour->waitForPage())
            << e2e::x::save (e2e::x::capture (ardour->getPluginView()), "ardour-no-page").getFullPathName();
        ASSERT_EQ (ardour->getPluginView().getWidth(), layout.getView().getWidth()) << "the window opens at the page's size";
    }

    void TearDown() override
    {
        if (! ardour->wasEndedByTheTest())
        {
            EXPECT_TRUE (ardour->isRunning()) << ardour->howItEnded();
        }
    }

    juce::Rectangle<int> box (const juce::String& selector) { return layout.boxOf (selector, ardour->getPluginView()); }

    static inline std::unique_ptr<ArdourUnderTest> ardour;
    static inline testing::AssertionResult started = testing::AssertionFailure() << "Ardour was not started";
    const PageLayout& layout = PageLayout::get();
};
