// The plug-in inside Ardour, whose GTK 2 ends the whole process on any X error of any X
// connection in it, and which keeps the editor when its window is closed: the window closed
// and opened again and again with Ardour's close button, the web view's processes killed with
// the window open and hidden. Ardour lives through each, and the page comes back showing what
// Ardour set meanwhile. Last, Ardour quits with the window open.

#include "ArdourFixture.h"
#include "MixLooks.h"
#include "support/ProcessTree.h"
#include "support/Steps.h"

#include <signal.h>

namespace
{
using e2e::proc::WebViewProcess;

class ArdourSurvives : public ArdourFixture
{
protected:
    static void SetUpTestSuite() { startArdour ("survives"); }

    void SetUp() override
    {
        ArdourFixture::SetUp();

        if (! mixLooks.isPictured())
        {
            ASSERT_TRUE (mixLooks.picture());
        }
    }

    testing::AssertionResult showsMix (float value, int timeoutMs = 20000)
    {
        auto shown = e2e::waitFor (
            "the page to show Ardour's Mix of " + juce::String (value),
            [&] { return mixLooks.shows (value) || ! ardour->isRunning(); }, timeoutMs);

        if (! ardour->isRunning())
            return testing::AssertionFailure() << ardour->howItEnded();

        if (! shown)
            return shown << "; the view: " << e2e::x::save (e2e::x::capture (ardour->getPluginView()), "ardour-mix-not-shown").getFullPathName();

        return shown;
    }

    // Kills `victim` (SIGKILL, as the out-of-memory killer does) and waits until it has gone.
    testing::AssertionResult kill (WebViewProcess victim)
    {
        const auto pid = e2e::proc::pidOf (victim, ardour->getPid());
        const auto processes = ardour->webViewProcesses();
        const auto process = std::find_if (processes.begin(), processes.end(), [&] (const auto& p) { return p.pid == pid; });

        if (pid == 0 || process == processes.end())
            return testing::AssertionFailure() << "no single " << e2e::proc::nameOf (victim) << " to kill: " << e2e::proc::describe (processes);

        ::kill (pid, SIGKILL);
        return e2e::waitFor (juce::String (e2e::proc::nameOf (victim)) + " to be gone",
                             [&] { return e2e::proc::stillRunning ({ *process }).empty(); });
    }

    // A kill of `victim` with the window shown or closed (hidden, the editor kept), Ardour
    // moving Mix meanwhile: Ardour lives on, and the page comes back with Ardour's Mix once the
    // window shows. With the window shown, the third death within a minute leaves the page as
    // it is until the window is next shown: closed and opened again, as a user then does.
    void killAndComeBack (WebViewProcess victim, bool hidden, float mix, bool mayHaveGivenUp)
    {
        if (hidden)
        {
            ASSERT_TRUE (ardour->closePluginWindow());
        }

        ASSERT_TRUE (kill (victim));
        ardour->setParameter (ArdourUnderTest::mixNumber, mix);
        e2e::watchFor (1000); // the second after the death, in which Ardour ended before
        ASSERT_TRUE (ardour->isRunning()) << ardour->howItEnded();

        if (hidden || mayHaveGivenUp)
        {
            if (! hidden)
            {
                ASSERT_TRUE (ardour->closePluginWindow());
            }

            ASSERT_TRUE (ardour->openPluginWindow());
        }

        ASSERT_TRUE (showsMix (mix, 30000)) << e2e::proc::describe (ardour->webViewProcesses());
    }

    static inline MixLooks mixLooks { [] { return ardour->getPluginView(); },
                                      [] (float value) { ardour->setParameter (ArdourUnderTest::mixNumber, value); } };
};
} // namespace

TEST_F (ArdourSurvives, ThirtyClosesAndOpenings)
{
    for (int i = 0; i < 30; ++i)
    {
        SCOPED_TRACE ("closing " + juce::String (i + 1));

        // Ardour moves Mix while the window is closed: the page shows it when it opens.
        const auto mix = i % 2 == 0 ? 0.9f : 0.4f;
        ASSERT_TRUE (ardour->closePluginWindow());
        ardour->setParameter (ArdourUnderTest::mixNumber, mix);
        ASSERT_TRUE (ardour->isRunning()) << ardour->howItEnded();
        ASSERT_TRUE (ardour->openPluginWindow());

        // Closed again at once, while the page catches up, or once it shows the value.
        if (i % 3 == 2)
        {
            ASSERT_TRUE (showsMix (mix));
        }
        else if (i % 3 == 1)
        {
            e2e::watchFor (100); // a few of the editor's ticks with the window shown
        }
    }

    ASSERT_TRUE (showsMix (0.4f));
    e2e::watchFor (1000); // the second after the last closing, in which Ardour ended before
    EXPECT_TRUE (ardour->isRunning()) << ardour->howItEnded();
}

TEST_F (ArdourSurvives, HelperKilledWithTheWindowShownAndHidden)
{
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE ("kill " + juce::String (i + 1));
        killAndComeBack (WebViewProcess::helper, i % 2 == 1, i % 2 == 0 ? 0.9f : 0.4f, i >= 2);
    }
}

TEST_F (ArdourSurvives, WebProcessKilledWithTheWindowShownAndHidden)
{
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE ("kill " + juce::String (i + 1));
        // The deaths of the test before count within the minute.
        killAndComeBack (WebViewProcess::webProcess, i % 2 == 1, i % 2 == 0 ? 0.9f : 0.4f, true);
    }
}

TEST_F (ArdourSurvives, QuitsWithThePluginWindowOpen)
{
    ASSERT_TRUE (ardour->isPluginWindowShown());
    const auto processes = ardour->webViewProcesses();
    ASSERT_FALSE (processes.empty());

    EXPECT_TRUE (ardour->quit());
    EXPECT_TRUE (e2e::processesEnd (processes)) << "the web view's processes end with Ardour";
}
