// The standalone program as a user runs it: its window shows the page, the page answers real
// input, and neither quitting nor the program's death leaves the web view's processes behind.
// Only what shows from outside is checked here; the page's traffic with the processor is
// checked in the editor tests, where the same editor and processor run inside our own program.

#include "PageLayout.h"
#include "support/MessageThread.h"
#include "support/ProcessTree.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Windows named "Tolvane Delay" on the screen, from the X server's window tree.
std::vector<juce::Rectangle<int>> programWindows()
{
    juce::ChildProcess xwininfo;
    std::vector<juce::Rectangle<int>> result;

    if (! xwininfo.start (juce::StringArray { "xwininfo", "-root", "-tree" }))
        return result;

    for (const auto& line : juce::StringArray::fromLines (xwininfo.readAllProcessOutput()))
    {
        if (! line.contains ("\"Tolvane Delay\": "))
            continue;

        // ...  728x787+0+0  +279+150
        auto tokens = juce::StringArray::fromTokens (line.fromLastOccurrenceOf (")", false, false), " ", "");
        tokens.removeEmptyStrings();

        if (tokens.size() < 2)
            continue;

        const auto size = tokens[0].upToFirstOccurrenceOf ("+", false, false);
        const auto position = tokens[1].substring (1);
        result.emplace_back (position.upToFirstOccurrenceOf ("+", false, false).getIntValue(),
                             position.fromFirstOccurrenceOf ("+", false, false).getIntValue(),
                             size.upToFirstOccurrenceOf ("x", false, false).getIntValue(),
                             size.fromFirstOccurrenceOf ("x", false, false).getIntValue());
    }

    return result;
}

class StandaloneProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (layout.isValid());
        program = fork();

        if (program == 0)
        {
            const char* path = TOLVANE_STANDALONE_PROGRAM;
            execl (path, path, static_cast<char*> (nullptr));
            _exit (127);
        }

        ASSERT_GT (program, 0);

        for (int waited = 0; waited < 30000 && helpers.empty(); waited += 100, e2e::pause (100))
            helpers = e2e::proc::webViewHelpersOf (program);

        ASSERT_EQ (helpers.size(), 1u) << "the program's web view runs in one helper process";
        ASSERT_TRUE (waitForThePage()) << "the program's window shows no page";
        processes = e2e::proc::helperTree (helpers[0]);
    }

    void TearDown() override
    {
        if (program > 0 && waitpid (program, nullptr, WNOHANG) == 0)
        {
            kill (program, SIGKILL);
            waitpid (program, nullptr, 0);
        }
    }

    // The web view's window: the program's window of the page's size.
    bool waitForThePage()
    {
        juce::Image previous;

        for (int waited = 0; waited < 30000; waited += 300, e2e::pause (300))
        {
            for (const auto& w : programWindows())
                if (w.getWidth() == layout.getView().getWidth() && w.getHeight() == layout.getView().getHeight())
                    view = w;

            if (view.isEmpty())
                continue;

            const auto shot = e2e::x::capture (view);
            const auto background = juce::Colour (0xff0e061c);
            const auto pageLike = e2e::x::countPixels (shot, [&] (juce::Colour c) { return c != background && c != juce::Colours::white; })
                                  > shot.getWidth() * shot.getHeight() / 2;

            if (pageLike && previous.isValid() && e2e::x::countDifferentPixels (shot, previous) < 2000)
                return true;

            previous = shot;
        }

        return false;
    }

    bool allGone (int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 100, e2e::pause (100))
            if (e2e::proc::stillRunning (processes).empty())
                return true;

        return false;
    }

    const PageLayout& layout = PageLayout::get();
    pid_t program = 0;
    std::vector<e2e::proc::Process> helpers, processes;
    juce::Rectangle<int> view;
};
} // namespace

TEST_F (StandaloneProgram, ShowsThePageAnswersInputAndQuitsCleanly)
{
    juce::Rectangle<int> whole;

    for (const auto& w : programWindows())
        if (w.contains (view) && w.getWidth() * w.getHeight() > whole.getWidth() * whole.getHeight())
            whole = w;

    e2e::x::save (e2e::x::capture (whole.isEmpty() ? view : whole), "standalone-window");

    const auto modes = layout.boxOf ("#mNormal", view).getUnion (layout.boxOf ("#mPP", view)).expanded (4);
    const auto before = e2e::x::capture (modes);
    e2e::x::click (layout.boxOf ("#mNormal", view).getCentre());

    auto changed = 0;

    for (int waited = 0; waited < 3000 && changed < 40; waited += 100, e2e::pause (100))
        changed = e2e::x::countDifferentPixels (e2e::x::capture (modes), before, 24);

    EXPECT_GE (changed, 40) << "a click on Normal moves the mode's underline";

    // Ctrl-C: the program quits through its normal shutdown.
    kill (program, SIGINT);
    int status = -1;

    for (int waited = 0; waited < 10000 && waitpid (program, &status, WNOHANG) == 0; waited += 100)
        e2e::pause (100);

    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the program quits within 10 s with status 0: " << status;
    program = 0;
    EXPECT_TRUE (allGone (5000)) << "left behind: " << e2e::proc::describe (e2e::proc::stillRunning (processes));
}

// A helper whose program died must end too, not run on (or spin) without it.
TEST_F (StandaloneProgram, WebViewProcessesEndWhenTheProgramIsKilled)
{
    kill (program, SIGKILL);
    waitpid (program, nullptr, 0);
    program = 0;

    EXPECT_TRUE (allGone (5000)) << "left behind: " << e2e::proc::describe (e2e::proc::stillRunning (processes));
}
