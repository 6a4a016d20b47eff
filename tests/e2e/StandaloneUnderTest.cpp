/*
 * Starts the standalone program in a forked child and drives it only from outside, through X
 * input, screenshots and the process tree. Its windows are found by parsing the output of
 * xwininfo. waitForPage must succeed before the view and the web view's processes are known;
 * resetToDefaultState, endBySignal and closeWindow rely on what it recorded. quit, endBySignal and
 * closeWindow all reap the child through waitForEnd, which sets the pid to 0, so the destructor's
 * kill then does nothing.
 */
#include "StandaloneUnderTest.h"

#include "PageLayout.h"
#include "support/Steps.h"
#include "support/XSession.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Windows named "Tolvane Delay" on the screen, from the X server's window tree.
std::vector<juce::Rectangle<int>> programWindows()
{
    std::vector<juce::Rectangle<int>> result;
    // A window that goes while xwininfo walks the tree makes it fail: then none is found this time.
    const auto tree = e2e::x::outputOf ({ "xwininfo", "-root", "-tree" }, true);

    if (! tree.has_value())
        return result;

    for (const auto& line : juce::StringArray::fromLines (*tree))
    {
        // Only lines naming a window with that exact quoted title, followed by a colon, are
        // parsed; every other window in the tree is skipped.
        if (! line.contains ("\"Tolvane Delay\": "))
            continue;

        // ...  728x787+0+0  +279+150
        auto tokens = juce::StringArray::fromTokens (line.fromLastOccurrenceOf (")", false, false), " ", "");
        tokens.removeEmptyStrings();

        // A line without both geometry tokens is skipped, not read as an empty rectangle.
        if (tokens.size() < 2)
            continue;

        // Traced: size "728x787" and position "279+150" give x 279, y 150, width 728 and height
        // 787; the place is taken from the second token.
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

    // In the parent, program holds the child's pid, or -1 when fork fails, which the later
    // "program <= 0" checks treat as not started.
    program = fork();

    if (program == 0)
    {
        // As a desktop or a terminal starts it: no signal blocked or ignored from the test runner.
        sigset_t none;
        sigemptyset (&none);
        sigprocmask (SIG_SETMASK, &none, nullptr);

        for (const auto signal : { SIGTERM, SIGHUP, SIGINT })
            ::signal (signal, SIG_DFL);

        if (start == Start::fromItsFolder && chdir (folder.c_str()) != 0)
            _exit (127);

        // When exec, or the chdir above, fails, the child exits with 127, so waitForEnd reports a
        // non-zero status.
        execl (path.c_str(), path.c_str(), static_cast<char*> (nullptr));
        _exit (127);
    }
}

StandaloneUnderTest::~StandaloneUnderTest()
{
    kill();
}

testing::AssertionResult StandaloneUnderTest::waitForPage (int timeoutMs)
{
    const auto& layout = PageLayout::get();

    if (program <= 0 || ! layout.isValid())
        return testing::AssertionFailure() << "the program did not start, or the page's layout is not known";

    // Cleared first, so that a call after a new editor was made waits for the new helper and
    // window, not the old ones.
    helpers.clear();
    view = {};

    if (auto started = e2e::waitFor (
            "the program's web view helper to start", [&] {
                helpers = e2e::proc::webViewHelpersOf (program);
                return ! helpers.empty();
            },
            timeoutMs);
        ! started)
        return started;

    // Two or more helpers fail the wait, so helpers[0] is the only one.
    if (helpers.size() != 1)
        return testing::AssertionFailure() << "one web view helper runs: " << e2e::proc::describe (helpers);

    processes = e2e::proc::helperTree (helpers[0]);

    // The web view's window: the program's window of the page's size, showing the page.
    auto ready = e2e::x::showsSettledPage ([this] { return view; });
    return e2e::waitFor (
               "the program's window to take the page's shape and show the page, holding still", [&] {
                   // Every window of exactly the page's size is taken, the last one listed
                   // winning; the check repeats on each poll until a place is found and the page
                   // there has settled.
                   for (const auto& w : programWindows())
                       if (w.getWidth() == layout.getView().getWidth() && w.getHeight() == layout.getView().getHeight())
                           view = w;

                   return ! view.isEmpty() && ready();
               },
               timeoutMs)
           << "; what it showed: " << e2e::x::save (e2e::x::capture (view), "standalone-not-ready").getFullPathName();
}

std::vector<juce::Rectangle<int>> StandaloneUnderTest::windowsOnScreen()
{
    return programWindows();
}

juce::Rectangle<int> StandaloneUnderTest::getWholeWindow() const
{
    juce::Rectangle<int> whole;

    // The largest window containing the view is chosen, which includes the title bar; with none,
    // the view itself is returned.
    for (const auto& w : programWindows())
        if (w.contains (view) && w.getWidth() * w.getHeight() > whole.getWidth() * whole.getHeight())
            whole = w;

    return whole.isEmpty() ? view : whole;
}

testing::AssertionResult StandaloneUnderTest::resetToDefaultState()
{
    // Without a window manager the window draws its own title bar, the Options button at its
    // left end; "Reset to default state" is the menu's last item, which Up picks first.
    const auto window = getWholeWindow();
    // The menu is looked for in a fixed 300 by 250 area starting 25 px below the window's top.
    const juce::Rectangle<int> menu (window.getX(), window.getY() + 25, 300, 250);
    auto before = e2e::x::capture (menu);

    if (auto shown = e2e::perform (e2e::Step ("click on Options", [&] { e2e::x::click ({ window.getX() + 37, window.getY() + 15 }); })
                                       .until ("the Options menu to show", e2e::x::differsFrom (menu, before)));
        ! shown)
        return shown;

    if (auto still = e2e::waitFor ("the Options menu to hold still", e2e::x::holdsStill (menu)); ! still)
        return still;

    before = e2e::x::capture (menu);

    if (auto picked = e2e::perform (e2e::Step ("Up in the Options menu", [] { e2e::x::key ("Up"); })
                                        .until ("the menu's last item to light up", e2e::x::differsFrom (menu, before)));
        ! picked)
        return picked;

    // Return picks the lit item; the wait then covers the processes recorded by the last
    // waitForPage, which are the old editor's.
    e2e::x::key ("Return");
    return webViewProcessesEnd (20000);
}

int StandaloneUnderTest::quit (int timeoutMs)
{
    return endBySignal (SIGINT, Reach::program, timeoutMs);
}

int StandaloneUnderTest::endBySignal (int signal, Reach reach, int timeoutMs)
{
    if (program <= 0)
        return -1;

    ::kill (program, signal);

    // Only processes recorded by waitForPage and still running are signalled, right after the
    // program, so they receive the signal together.
    if (reach == Reach::programAndWebView)
        for (const auto& p : e2e::proc::stillRunning (processes))
            ::kill (p.pid, signal);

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
    // A status of -1 is returned when the program has not ended; the pid is kept, so the
    // destructor still kills it.
    int status = -1;
    const auto ended = e2e::waitFor (
        "the program to end", [&] { return waitpid (program, &status, WNOHANG) == program; }, timeoutMs);

    if (! ended)
    {
        // Where the program is, for a failure that comes only now and then: waiting for
        // something, or idle with the quit never asked for.
        const auto stacks = e2e::x::outputOf ({ "gdb", "-q", "-batch", "-p", juce::String (program), "-ex", "thread apply all bt 20" }, true);
        std::cout << "the program's threads, still running:\n"
                  << stacks.value_or ("(gdb gave nothing)") << std::endl;
        return -1;
    }

    // The child has been reaped, so its pid may be reused; zeroing it keeps later calls and the
    // destructor from signalling another process.
    program = 0;
    return status;
}

void StandaloneUnderTest::kill()
{
    if (program > 0)
    {
        ::kill (program, SIGKILL);
        // The blocking wait reaps the child, so no zombie is left and the pid is never signalled
        // again.
        waitpid (program, nullptr, 0);
        program = 0;
    }
}

testing::AssertionResult StandaloneUnderTest::webViewProcessesEnd (int timeoutMs)
{
    return e2e::waitFor (
        "the program's web view processes to end", [&] { return e2e::proc::stillRunning (processes).empty(); }, timeoutMs);
}

juce::File StandaloneUnderTest::settingsFile()
{
    // JUCE's standalone programs keep it in ~/.config whatever XDG_CONFIG_HOME says.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Tolvane Delay.settings");
}

std::unique_ptr<juce::XmlElement> StandaloneUnderTest::savedSound()
{
    const auto settings = juce::XmlDocument::parse (settingsFile());

    if (settings == nullptr)
        return {};

    juce::MemoryBlock state;

    // If several entries are named filterState, the last one wins; with no such entry the block
    // stays empty and an empty block is parsed.
    for (const auto* entry : settings->getChildIterator())
        if (entry->getStringAttribute ("name") == "filterState")
            state.fromBase64Encoding (entry->getStringAttribute ("val"));

    return juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
}
