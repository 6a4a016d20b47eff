// The standalone program as a user runs it: its window shows the page, the page answers real
// input, and neither quitting nor the program's death leaves the web view's processes behind.
// Only what shows from outside is checked here; the page's traffic with the processor is
// checked in the editor tests, where the same editor and processor run inside our own program.

#include "PageLayout.h"
#include "StandaloneUnderTest.h"
#include "support/MessageThread.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace
{
class StandaloneProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (layout.isValid());
        ASSERT_TRUE (program.waitForPage()) << "the program's window shows no page; its web view helpers: "
                                            << e2e::proc::describe (program.getHelpers());
    }

    const PageLayout& layout = PageLayout::get();
    StandaloneUnderTest program;
};
} // namespace

TEST_F (StandaloneProgram, ShowsThePageAnswersInputAndQuitsCleanly)
{
    const auto view = program.getView();
    e2e::x::save (e2e::x::capture (program.getWholeWindow()), "standalone-window");

    const auto modes = layout.boxOf ("#mNormal", view).getUnion (layout.boxOf ("#mPP", view)).expanded (4);
    const auto before = e2e::x::capture (modes);
    e2e::x::click (layout.boxOf ("#mNormal", view).getCentre());
    EXPECT_TRUE (e2e::x::waitForChange (modes, before)) << "a click on Normal moves the mode's underline";

    // Ctrl-C: the program quits through its normal shutdown.
    const auto status = program.quit();
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the program quits with status 0: " << status;
    EXPECT_TRUE (program.webViewProcessesEnd (5000)) << "left behind: " << e2e::proc::describe (e2e::proc::stillRunning (program.getWebViewProcesses()));
}

// A helper whose program died must end too, not run on (or spin) without it.
TEST_F (StandaloneProgram, WebViewProcessesEndWhenTheProgramIsKilled)
{
    program.kill();
    EXPECT_TRUE (program.webViewProcessesEnd (5000)) << "left behind: " << e2e::proc::describe (e2e::proc::stillRunning (program.getWebViewProcesses()));
}
