// From the window's first frame until the page has painted, the web view shows the page's
// dark background, in the plug-in and in the standalone program: no light flash before the
// dark page (the browser's white, the toolkit's grey).

#include "HostedEditor.h"
#include "StandaloneUnderTest.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

namespace
{
struct Frame
{
    juce::Rectangle<int> area; // where on the screen it was taken
    juce::Image image;
};

bool isLight (juce::Colour c)
{
    return std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) > 180;
}

// Takes frames of `area` (asked each time) until `painted` holds, or 30 s.
std::vector<Frame> framesUntil (std::function<juce::Rectangle<int>()> area, std::function<bool()> painted)
{
    std::vector<Frame> frames;
    const auto start = juce::Time::getMillisecondCounter();

    while (juce::Time::getMillisecondCounter() - start < 30000 && frames.size() < 200)
    {
        const auto where = area();

        if (! where.isEmpty())
            frames.push_back ({ where, e2e::x::capture (where) });

        if (painted())
            break;
    }

    return frames;
}

// The frames of which more than a fifth of `view` is light; the page itself has only small
// light parts (text, the knobs' marks).
int countLightFrames (const std::vector<Frame>& frames, juce::Rectangle<int> view, const juce::String& name)
{
    int light = 0;

    for (const auto& frame : frames)
    {
        const auto part = frame.area.getIntersection (view);

        if (part.isEmpty())
            continue;

        const auto image = frame.image.getClippedImage (part - frame.area.getPosition());

        if (e2e::x::countPixels (image, isLight) > part.getWidth() * part.getHeight() / 5)
        {
            if (light++ == 0)
                e2e::x::save (image, name + "-first-light-frame");
        }
    }

    std::cout << name << ": " << frames.size() << " frames until the page painted, " << light << " light" << std::endl;
    return light;
}
} // namespace

TEST (FirstFrames, ThePlugInsWindowIsNeverLightBeforeThePage)
{
    HostedEditor editor;
    const auto frames = framesUntil ([&] { return editor.getViewOnScreen(); },
                                     e2e::x::showsSettledPage ([&] { return editor.getViewOnScreen(); }));
    ASSERT_TRUE (editor.waitForPage());
    EXPECT_EQ (countLightFrames (frames, editor.getViewOnScreen(), "plugin"), 0);
}

TEST (FirstFrames, TheStandaloneProgramsWindowIsNeverLightBeforeThePage)
{
    StandaloneUnderTest program;
    const auto biggestWindow = [] {
        juce::Rectangle<int> biggest;

        for (const auto& w : StandaloneUnderTest::windowsOnScreen())
            if (w.getWidth() * w.getHeight() > biggest.getWidth() * biggest.getHeight())
                biggest = w;

        return biggest;
    };

    ASSERT_TRUE (e2e::waitFor (
        "the program's window to show", [&] { return ! biggestWindow().isEmpty(); }, 30000));
    const auto frames = framesUntil (biggestWindow, e2e::x::showsSettledPage (biggestWindow));
    ASSERT_TRUE (program.waitForPage());
    EXPECT_EQ (countLightFrames (frames, program.getView(), "standalone"), 0);
}
