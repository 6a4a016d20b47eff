#include <gtest/gtest.h>

#include "PageRecovery.h"

#include <limits>
#include <vector>

namespace
{
// A page recovery on a clock that the test moves, counting the page's loads.
struct Recovery
{
    explicit Recovery (juce::uint32 start = 0) : nowMs (start) {}

    juce::uint32 nowMs;
    int loads = 0;
    bool showing = true;
    int showingAsked = 0;
    PageRecovery recovery { [this] { ++loads; }, [this] { ++showingAsked; return showing; }, [this] { return nowMs; } };

    // The window is `shown` or hidden at the editor's next tick.
    void tickWith (bool shown)
    {
        showing = shown;
        recovery.tick();
    }

    // A process ends `afterMs` after the previous event.
    void endAfter (juce::uint32 afterMs)
    {
        nowMs += afterMs;
        recovery.processEnded();
    }
};
} // namespace

// Process ends at the given spacing: how many loads follow, and whether it gives up.
TEST (PageRecovery, loadsThePageAgainUnlessItEndedThreeTimesWithinAMinute)
{
    struct Case
    {
        const char* what;
        std::vector<juce::uint32> gaps; // before each end, in ms
        int loads;
        bool givenUp;
    };

    const Case cases[] {
        { "one end", { 1000 }, 1, false },
        { "two ends a second apart", { 1000, 1000 }, 2, false },
        { "three ends a second apart", { 1000, 1000, 1000 }, 2, true },
        { "a fourth end, given up", { 1000, 1000, 1000, 1000 }, 2, true },
        { "three ends over a minute and more", { 1000, 30000, 30000 }, 3, false },
        { "the third end just inside the minute", { 1000, 30000, 29999 }, 2, true },
        { "ends every 30 s for five minutes", { 30000, 30000, 30000, 30000, 30000, 30000, 30000, 30000, 30000, 30000 }, 10, false },
    };

    for (const auto& c : cases)
    {
        Recovery r;

        for (auto gap : c.gaps)
            r.endAfter (gap);

        EXPECT_EQ (r.loads, c.loads) << c.what;
        EXPECT_EQ (r.recovery.hasGivenUp(), c.givenUp) << c.what;
    }
}

TEST (PageRecovery, countsRightWhenTheMillisecondCounterWrapsAround)
{
    Recovery r (std::numeric_limits<juce::uint32>::max() - 500);
    r.endAfter (0);
    r.endAfter (1000); // past the wrap
    r.endAfter (1000);
    EXPECT_TRUE (r.recovery.hasGivenUp());

    Recovery spread (std::numeric_limits<juce::uint32>::max() - 500);
    spread.endAfter (0);
    spread.endAfter (40000);
    spread.endAfter (40000);
    EXPECT_FALSE (spread.recovery.hasGivenUp()) << "the first end is more than a minute before the third";
    EXPECT_EQ (spread.loads, 3);
}

// Given up, it waits for the window to be hidden and shown again, then loads once more; an
// end soon after that gives up again at once. Until it gives up it never asks about the window.
TEST (PageRecovery, givenUpItLoadsOnceMoreWhenTheWindowIsNextShown)
{
    Recovery r;

    for (int tick = 0; tick < 100; ++tick)
        r.tickWith (true);

    r.endAfter (100);
    r.endAfter (100);
    EXPECT_EQ (r.showingAsked, 0) << "while the page comes back, the window is not asked about";
    r.endAfter (100);
    ASSERT_TRUE (r.recovery.hasGivenUp());
    ASSERT_EQ (r.loads, 2);

    for (int tick = 0; tick < 100; ++tick)
        r.tickWith (true);

    EXPECT_EQ (r.loads, 2) << "a window that stays on the screen does not bring the page back";

    r.tickWith (false);
    EXPECT_EQ (r.loads, 2) << "nothing while the window is hidden";
    r.tickWith (true);
    EXPECT_EQ (r.loads, 3) << "shown again: loaded once more";
    EXPECT_FALSE (r.recovery.hasGivenUp());

    const auto asked = r.showingAsked;
    r.tickWith (false);
    r.tickWith (true);
    EXPECT_EQ (r.loads, 3) << "hidden and shown while the page lives: nothing";
    EXPECT_EQ (r.showingAsked, asked);

    r.endAfter (100);
    EXPECT_TRUE (r.recovery.hasGivenUp()) << "ended again within the minute";
    EXPECT_EQ (r.loads, 3);

    r.tickWith (false);
    r.nowMs += 120000;
    r.tickWith (true);
    EXPECT_EQ (r.loads, 4);

    r.endAfter (1000);
    EXPECT_FALSE (r.recovery.hasGivenUp()) << "the earlier ends are more than a minute old";
    EXPECT_EQ (r.loads, 5);
}

TEST (PageRecovery, givenUpWhileHiddenItLoadsWhenTheWindowShows)
{
    Recovery r;
    r.showing = false;
    r.endAfter (10);
    r.endAfter (10);
    r.endAfter (10);
    ASSERT_TRUE (r.recovery.hasGivenUp());

    r.tickWith (false);
    EXPECT_EQ (r.loads, 2);
    r.tickWith (true);
    EXPECT_EQ (r.loads, 3);
}
