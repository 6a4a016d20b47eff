// The resize corner in Ardour's plug-in window: dragged in, the window shrinks, down to the
// smallest scale (0.6, 450 pixels wide); dragged out, it grows again. Ardour sizes its window to
// the plug-in's view each time, and the page fills it.

#include "ArdourFixture.h"
#include "support/Steps.h"

namespace
{
class ArdourCorner : public ArdourFixture
{
protected:
    static void SetUpTestSuite() { startArdour ("corner"); }

    // Drags the corner by `by` and waits until the view has held its size for a moment.
    juce::Rectangle<int> dragCornerBy (juce::Point<int> by)
    {
        const auto view = ardour->getPluginView();
        const auto corner = view.getBottomRight() - juce::Point<int> (6, 6);
        e2e::x::drag (corner, corner + by, 20);

        auto size = view;
        auto since = juce::Time::getMillisecondCounter();
        EXPECT_TRUE (e2e::waitFor ("the plug-in's window to settle at its new size", [&] {
            if (const auto now = ardour->getPluginView(); now.getWidth() != size.getWidth() || now.getHeight() != size.getHeight())
            {
                size = now;
                since = juce::Time::getMillisecondCounter();
            }

            return juce::Time::getMillisecondCounter() - since >= 1000;
        }));

        return ardour->getPluginView();
    }

    static constexpr int smallestWidth = 450; // the page's 750 units at the smallest scale, 0.6
};
} // namespace

TEST_F (ArdourCorner, ShrinksAndGrowsTheWindow)
{
    const auto start = ardour->getPluginView();

    const auto smaller = dragCornerBy ({ -150, -160 });
    EXPECT_LT (smaller.getWidth(), start.getWidth() - 100) << "dragged in, the window shrinks: " << smaller.toString();
    EXPECT_NEAR (static_cast<double> (smaller.getHeight()) / smaller.getWidth(),
                 static_cast<double> (start.getHeight()) / start.getWidth(), 0.02)
        << "the page keeps its shape";
    EXPECT_TRUE (ardour->waitForPage()) << "the page fills the smaller window";

    const auto smallest = dragCornerBy ({ -600, -600 });
    EXPECT_EQ (smallest.getWidth(), smallestWidth) << "no smaller than the smallest scale";

    const auto larger = dragCornerBy ({ start.getWidth() - smallest.getWidth(), start.getHeight() - smallest.getHeight() });
    EXPECT_NEAR (larger.getWidth(), start.getWidth(), 4) << "dragged out, it grows back";
    EXPECT_TRUE (ardour->waitForPage());
    e2e::x::save (e2e::x::capture (larger), "ardour-corner-grown-back");
}
