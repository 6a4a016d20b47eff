/*
 * Pictures the Mix readout at 0.4 and at 0.9, each set as a host sets it, so that a later screen
 * capture tells which of the two the page shows. picture() must run before shows(), which compares
 * against the two stored images.
 */
#include "MixLooks.h"

#include "PageLayout.h"
#include "support/Steps.h"
#include "support/XSession.h"

MixLooks::MixLooks (std::function<juce::Rectangle<int>()> viewOnScreen, std::function<void (float)> setMixFromTheHost)
    : view (std::move (viewOnScreen)), setMix (std::move (setMixFromTheHost))
{
}

juce::Rectangle<int> MixLooks::area() const
{
    // The box of the element that follows #k-mix and has the class kval, scaled to where the view
    // is now and grown by 4 pixels on each side.
    return PageLayout::get().boxOf ("#k-mix ~ .kval", view()).expanded (4);
}

testing::AssertionResult MixLooks::picture()
{
    setMix (0.4f);

    if (auto still = e2e::waitFor ("Mix's value to hold still", e2e::x::holdsStill (area())); ! still)
        return still;

    at04 = e2e::x::capture (area());
    setMix (0.9f);

    // Waiting for a change first keeps the next hold-still wait from passing on the readout still
    // showing 0.4.
    if (auto changed = e2e::waitFor ("the page to show Mix at 0.9", e2e::x::differsFrom (area(), at04)); ! changed)
        return changed;

    if (auto still = e2e::waitFor ("Mix's value to hold still", e2e::x::holdsStill (area())); ! still)
        return still;

    at09 = e2e::x::capture (area());
    setMix (0.4f);
    return e2e::waitFor ("the page to show Mix at 0.4 again", [this] { return shows (0.4f); });
}

bool MixLooks::shows (float mix) const
{
    // 0.65 lies between the two pictured values, so 0.5 picks the 0.4 picture and 0.8 the 0.9 one.
    const auto& expected = mix < 0.65f ? at04 : at09;
    const auto now = area();
    // A view of another width never matches; otherwise under 1 % of the pixels may differ, so a
    // 100 by 20 area allows 19.
    return now.getWidth() == expected.getWidth()
           && e2e::x::countDifferentPixels (e2e::x::capture (now), expected, 24) < now.getWidth() * now.getHeight() / 100;
}
