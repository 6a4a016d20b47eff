/*
 * Measures the page once per run by running the editor test program in its --layout mode, which
 * writes a JSON file of element boxes and the view size, plus a PNG of the ready page. get() keeps
 * the result in a function-local static. boxOf() maps a measured box from the measured view onto
 * the view on screen, and showsTheReadyPage() compares a capture with the PNG.
 */
#include "PageLayout.h"

#include "support/GuiTestProgram.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

const PageLayout& PageLayout::get()
{
    // A failed measuring is kept too, so every later get() sees an invalid layout without
    // measuring again.
    static const PageLayout layout = [] {
        PageLayout result;
        const auto file = e2e::temporaryHome().getChildFile ("layout.json");
        juce::ChildProcess measuring;

        // A program that cannot start leaves the layout empty, so tests fail through isValid().
        if (! measuring.start (juce::StringArray { TOLVANE_EDITOR_E2E_PROGRAM, "--layout=" + file.getFullPathName() }))
            return result;

        const auto output = measuring.readAllProcessOutput();

        // The program gets up to 60 s, and its output goes into the failure message.
        if (! measuring.waitForProcessToFinish (60000) || measuring.getExitCode() != 0)
        {
            ADD_FAILURE() << "measuring the page failed: " << output;
            return result;
        }

        const auto json = juce::JSON::parse (file);
        // Index 0 holds the measured width and index 1 the height; the rectangle sits at the
        // origin.
        result.view = { static_cast<int> (json["view"][0]), static_cast<int> (json["view"][1]) };
        result.boxes = json;
        result.readyPage = juce::ImageFileFormat::loadFrom (file.withFileExtension ("png"));
        EXPECT_TRUE (result.readyPage.isValid()) << "no picture of the ready page";
        return result;
    }();

    return layout;
}

juce::Rectangle<int> PageLayout::boxOf (const juce::String& selector, juce::Rectangle<int> viewOnScreen) const
{
    const auto& box = boxes[juce::Identifier (selector)];
    EXPECT_TRUE (box.isArray()) << "no " << selector << " in the page's layout";

    // jmax keeps an empty layout from dividing by zero. For a 728-wide measured view shown 1456
    // wide, sx is 2, so box x 100 becomes 200 plus the view's screen x.
    const auto sx = static_cast<float> (viewOnScreen.getWidth()) / static_cast<float> (juce::jmax (1, view.getWidth()));
    const auto sy = static_cast<float> (viewOnScreen.getHeight()) / static_cast<float> (juce::jmax (1, view.getHeight()));

    return juce::Rectangle<float> (static_cast<float> (box[0]) * sx, static_cast<float> (box[1]) * sy,
                                   static_cast<float> (box[2]) * sx, static_cast<float> (box[3]) * sy)
        .translated (static_cast<float> (viewOnScreen.getX()), static_cast<float> (viewOnScreen.getY()))
        .toNearestInt();
}

std::function<bool()> PageLayout::showsTheReadyPage (std::function<juce::Rectangle<int>()> viewOnScreen) const
{
    return [this, viewOnScreen] {
        const auto area = viewOnScreen();

        // A view not yet at the measured size cannot match, so no capture is taken.
        if (area.getWidth() != readyPage.getWidth() || area.getHeight() != readyPage.getHeight())
            return false;

        return e2e::x::countDifferentPixels (e2e::x::capture (area), readyPage, 24) < area.getWidth() * area.getHeight() / 100;
    };
}
