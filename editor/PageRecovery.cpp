#include "PageRecovery.h"

PageRecovery::PageRecovery (std::function<void()> loadPage, Clock clock)
    : loadPageAgain (std::move (loadPage)), now (std::move (clock))
{
}

void PageRecovery::processEnded()
{
    const auto time = now();

    // Unsigned differences stay right when the counter wraps around.
    while (! recentEnds.empty() && time - recentEnds.front() >= withinMs)
        recentEnds.pop_front();

    recentEnds.push_back (time);

    if (recentEnds.size() >= endsBeforeGivingUp)
    {
        givenUp = true;
        return;
    }

    loadPageAgain();
}

void PageRecovery::windowShowing (bool isShowing)
{
    const auto shownAgain = isShowing && ! wasShowing;
    wasShowing = isShowing;

    // Once more only: the ends so far still count, so another one within the minute gives up
    // again at once.
    if (givenUp && shownAgain)
    {
        givenUp = false;
        loadPageAgain();
    }
}
