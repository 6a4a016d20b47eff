#include "StandaloneUnderTest.h"

#include "PageLayout.h"
#include "support/MessageThread.h"
#include "support/XSession.h"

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
} // namespace

StandaloneUnderTest::StandaloneUnderTest (Start start)
{
    const juce::File file (TOLVANE_STANDALONE_PROGRAM);
    const auto folder = file.getParentDirectory().getFullPathName().toStdString();
    const auto path = (start == Start::fromItsFolder ? "./" + file.getFileName() : file.getFullPathName()).toStdString();

    program = fork();

    if (program == 0)
    {
        if (start == Start::fromItsFolder && chdir (folder.c_str()) != 0)
            _exit (127);

        execl (path.c_str(), path.c_str(), static_cast<char*> (nullptr));
        _exit (127);
    }
}

StandaloneUnderTest::~StandaloneUnderTest()
{
    kill();
}

bool StandaloneUnderTest::waitForPage (int timeoutMs)
{
    const auto& layout = PageLayout::get();

    if (program <= 0 || ! layout.isValid())
        return false;

    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    helpers.clear();
    view = {};

    while (helpers.empty() && juce::Time::getMillisecondCounter() < end)
    {
        e2e::pause (100);
        helpers = e2e::proc::webViewHelpersOf (program);
    }

    if (helpers.size() != 1)
        return false;

    processes = e2e::proc::helperTree (helpers[0]);
    juce::Image previous;

    // The web view's window: the program's window of the page's size, showing the page.
    while (juce::Time::getMillisecondCounter() < end)
    {
        e2e::pause (300);

        for (const auto& w : programWindows())
            if (w.getWidth() == layout.getView().getWidth() && w.getHeight() == layout.getView().getHeight())
                view = w;

        if (view.isEmpty())
            continue;

        if (e2e::x::showsSettledPage (e2e::x::capture (view), previous))
            return true;
    }

    return false;
}

std::vector<juce::Rectangle<int>> StandaloneUnderTest::windowsOnScreen()
{
    return programWindows();
}

juce::Rectangle<int> StandaloneUnderTest::getWholeWindow() const
{
    juce::Rectangle<int> whole;

    for (const auto& w : programWindows())
        if (w.contains (view) && w.getWidth() * w.getHeight() > whole.getWidth() * whole.getHeight())
            whole = w;

    return whole.isEmpty() ? view : whole;
}

bool StandaloneUnderTest::resetToDefaultState()
{
    // Without a window manager the window draws its own title bar, the Options button at its
    // left end; "Reset to default state" is the menu's last item, which Up picks first.
    const auto window = getWholeWindow();
    e2e::x::click ({ window.getX() + 37, window.getY() + 15 });
    e2e::pause (1000);
    e2e::x::key ("Up");
    e2e::pause (300);
    e2e::x::key ("Return");
    return webViewProcessesEnd (20000);
}

int StandaloneUnderTest::quit (int timeoutMs)
{
    if (program <= 0)
        return -1;

    ::kill (program, SIGINT);
    return waitForEnd (timeoutMs);
}

int StandaloneUnderTest::closeWindow (int timeoutMs)
{
    if (program <= 0)
        return -1;

    // Without a window manager the window draws its own title bar, the close button at its
    // right end.
    const auto window = getWholeWindow();
    e2e::x::click ({ window.getRight() - 20, window.getY() + 15 });
    return waitForEnd (timeoutMs);
}

int StandaloneUnderTest::waitForEnd (int timeoutMs)
{
    int status = -1;

    for (int waited = 0; waited < timeoutMs; waited += 100, e2e::pause (100))
        if (waitpid (program, &status, WNOHANG) == program)
        {
            program = 0;
            return status;
        }

    return -1;
}

void StandaloneUnderTest::kill()
{
    if (program > 0)
    {
        ::kill (program, SIGKILL);
        waitpid (program, nullptr, 0);
        program = 0;
    }
}

bool StandaloneUnderTest::webViewProcessesEnd (int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100, e2e::pause (100))
        if (e2e::proc::stillRunning (processes).empty())
            return true;

    return false;
}

juce::File StandaloneUnderTest::settingsFile()
{
    // JUCE's standalone programs keep it in ~/.config whatever XDG_CONFIG_HOME says.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Tolvane Delay.settings");
}
