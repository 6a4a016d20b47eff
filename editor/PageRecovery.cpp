#include "PageRecovery.h"

PageRecovery::PageRecovery (std::function<void()> loadPage, std::function<bool()> isShowing, Clock clock)
    : loadPageAgain (std::move (loadPage)), windowIsShowing (std::move (isShowing)), now (std::move (clock))
{
}

void PageRecovery::processEnded()
{
    const auto time = now();

    // Unsigned differences stay right when the counter wraps around.
    while (! recentEnds.empty() && time - recentEnds.front() >= withinMs)
        recentEnds.pop_front();

    recentEnds.push_back (time);

    if (recentEnds.size() < endsBeforeGivingUp)
    {
        loadPageAgain();
        return;
    }

    if (! givenUp)
    {
        givenUp = true;
        wasShowing = windowIsShowing();
    }
}

void PageRecovery::tick()
{
    if (! givenUp)
        return;

    const auto isShowing = windowIsShowing();
    const auto shownAgain = isShowing && ! wasShowing;
    wasShowing = isShowing;

    // Once more only: the ends so far still count, so another one within the minute gives up
    // again at once.
    if (shownAgain)
    {
        givenUp = false;
        loadPageAgain();
    }
}
