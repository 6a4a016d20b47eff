// The standalone program's first screen, on an X server without a window manager: no window
// of the program's shows before its own window, at its size (a small white one showed at the
// screen's corner for half a second while the program built its window); and the bar
// "Audio input is muted to avoid feedback loop" above the page is drawn whole, with its
// "Settings..." button, and the window's border beside the page is the border's colour. The
// page's native window, put over the program's window before the window's layout, once
// covered the bar and the border and left parts of them unpainted (a light strip down the
// left edge, "Audio input is mu" and no button).

#include "StandaloneUnderTest.h"
#include "support/XSession.h"
#include "support/XWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace
{
constexpr int barHeight = 30;

bool isBarColour (juce::Colour c)
{
    return std::abs (c.getRed() - 250) < 8 && std::abs (c.getGreen() - 250) < 8 && std::abs (c.getBlue() - 210) < 8;
}

bool isDark (juce::Colour c)
{
    return std::max ({ c.getRed(), c.getGreen(), c.getBlue() }) < 100;
}

bool isLight (juce::Colour c)
{
    return std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) > 180;
}

int countIn (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> test)
{
    return e2e::x::countPixels (image.getClippedImage (area), std::move (test));
}
} // namespace

// The fault came in some starts only, so each start is looked at.
TEST (StandaloneFirstPaint, TheFirstScreenShowsTheWholeInputMutedBarAndTheBorder)
{
    for (int start = 1; start <= 3; ++start)
    {
        SCOPED_TRACE ("start " + std::to_string (start));
        StandaloneUnderTest program;
        ASSERT_TRUE (program.waitForPage()) << "the program's window shows no page";

        const auto whole = program.getWholeWindow();
        const auto shot = e2e::x::capture (whole);
        e2e::x::save (shot, "standalone-first-screen-" + juce::String (start));
        const auto view = program.getView() - whole.getPosition();

        // The bar above the page, without its bottom line; its text on the left, its button on
        // the right.
        auto bar = juce::Rectangle<int> (view.getX(), view.getY() - barHeight, view.getWidth(), barHeight - 1).reduced (5);
        const auto button = bar.removeFromRight (70);
        const auto text = bar;
        const auto textEnd = text.withTrimmedLeft (130).withWidth (170);

        EXPECT_GT (countIn (shot, text, isBarColour), text.getWidth() * text.getHeight() * 7 / 10)
            << "the bar's colour behind its text";
        EXPECT_GT (countIn (shot, textEnd, isDark), 50) << "the text goes on past \"Audio input is mu\"";
        EXPECT_GT (countIn (shot, button, isDark), button.getWidth() * button.getHeight() / 2) << "the Settings... button";

        const juce::Rectangle<int> leftBorder (0, view.getY() - barHeight, view.getX(), view.getHeight() + barHeight);
        ASSERT_FALSE (leftBorder.isEmpty());
        EXPECT_EQ (countIn (shot, leftBorder, isLight), 0) << "the border left of the page is not light";
    }
}

TEST (StandaloneFirstPaint, NoWindowShowsBeforeTheProgramsOwnAtItsSize)
{
    // Every size at which a window of the program's showed, from its start until its page shows.
    std::set<std::pair<int, int>> shownSizes;
    std::mutex lock;
    std::atomic<bool> watching { true };

    std::thread watcher ([&] {
        while (watching)
        {
            for (const auto& w : e2e::windows::windowsNamed ("Tolvane Delay"))
            {
                if (w.viewable)
                {
                    const std::scoped_lock l (lock);
                    shownSizes.emplace (w.width, w.height);
                }
            }
        }
    });

    StandaloneUnderTest program;
    const auto shown = program.waitForPage();
    watching = false;
    watcher.join();
    ASSERT_TRUE (shown) << "the program's window shows no page";

    const auto view = program.getView();

    for (const auto& [width, height] : shownSizes)
        EXPECT_TRUE (width >= view.getWidth() && height >= view.getHeight())
            << "a window of " << width << " x " << height << " showed, smaller than the page (" << view.getWidth() << " x "
            << view.getHeight() << ")";
}
