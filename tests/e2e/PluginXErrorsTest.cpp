// A GTK 2 host (Ardour among them) ends its whole process on any X error of any X connection
// in it, and so does Xlib's own default handler: the handler is one per process. The
// plug-in's X requests about windows that have just gone (its helper's when that dies, the
// host's when it closes the window) must never reach it. Here the test host's handler ends the
// process on any error that is not of the host's own connection, installed after the plug-in
// is loaded and again after every step, as such a host has it; each test ends alive, with the
// page working, and the test program ends alive too, the plug-in unloaded.

#include "MixLooks.h"
#include "PluginWindowFixture.h"
#include "support/AudioThread.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <optional>
#include <signal.h>
#include <unistd.h>

// Last: X's macros (None, Bool, ...) would break what follows them.
#include <X11/Xlib.h>

namespace
{
using e2e::proc::WebViewProcess;

// The host's own connection to the X server, as a GTK host has one beside the plug-in's.
std::atomic<::Display*> hostConnection { nullptr };
std::atomic<int> hostErrorsSeen { 0 };

// The host's handler: an error of the host's own connection is the host's business; any
// other is the plug-in's, and ends the process as a GTK 2 host ends it.
int endTheProcess (::Display* display, XErrorEvent* error)
{
    if (display == hostConnection.load())
    {
        ++hostErrorsSeen;
        return 0;
    }

    std::cout << "FAIL: an X error of the plug-in's connection reached the host's handler: error "
              << static_cast<int> (error->error_code) << " on request " << static_cast<int> (error->request_code) << "."
              << static_cast<int> (error->minor_code) << " about window 0x" << std::hex << error->resourceid << std::dec
              << "; a GTK 2 host ends here" << std::endl;
    std::_Exit (3);
}

void hostTakesXErrors()
{
    XSetErrorHandler (endTheProcess);
}

int pidOf (WebViewProcess which)
{
    return e2e::proc::pidOf (which, getpid());
}

class PluginXErrors : public PluginWindowFixture
{
protected:
    void SetUp() override
    {
        PluginWindowFixture::SetUp();
        hostTakesXErrors();
        audioThread.emplace (editor.getPlugin(), false);

        ASSERT_TRUE (mixLooks.picture());
    }

    void TearDown() override
    {
        audioThread.reset();
    }

    testing::AssertionResult showsMix (float value, int timeoutMs = 20000)
    {
        return e2e::waitFor (
            "the page to show the host's Mix of " + juce::String (value), [&] { return mixLooks.shows (value); }, timeoutMs);
    }

    // The page works: it shows what the host sets, and a click on it reaches the host.
    void expectThePageWorks()
    {
        editor.setParameter ("mix", 0.9f);
        EXPECT_TRUE (showsMix (0.9f)) << e2e::x::save (e2e::x::capture (editor.getViewOnScreen()), "x-errors-page").getFullPathName();
        editor.setParameter ("mix", 0.4f);
        EXPECT_TRUE (showsMix (0.4f));

        const auto pingPong = editor.getParameter ("pingpong") > 0.5f;
        EXPECT_TRUE (e2e::perform (e2e::Step ("click on " + juce::String (pingPong ? "Normal" : "Ping-pong"),
                                              [&] { e2e::x::click (box (pingPong ? "#mNormal" : "#mPP").getCentre()); })
                                       .until ("the host to see the mode change", [&] {
                                           return (editor.getParameter ("pingpong") > 0.5f) != pingPong;
                                       })));
        EXPECT_GT (audioThread->blocks(), 0);
    }

    // Hides the window for a few of the editor's ticks, which then see it off the screen, and
    // shows it again.
    void hideAndShow()
    {
        editor.setWindowVisible (false);
        hostTakesXErrors();
        e2e::watchFor (300); // three ticks of the editor off the screen
        editor.setWindowVisible (true);
        hostTakesXErrors();
    }

    // Kills `victim` and waits until it has gone.
    testing::AssertionResult kill (WebViewProcess victim)
    {
        const auto pid = pidOf (victim);
        const auto processes = editor.webViewProcesses();
        const auto process = std::find_if (processes.begin(), processes.end(), [&] (const auto& p) { return p.pid == pid; });

        if (pid == 0 || process == processes.end())
            return testing::AssertionFailure() << "no single " << e2e::proc::nameOf (victim) << " to kill: "
                                               << e2e::proc::describe (processes);

        ::kill (pid, SIGKILL);
        hostTakesXErrors();
        return e2e::waitFor (juce::String (e2e::proc::nameOf (victim)) + " to be gone",
                             [&] { return e2e::proc::stillRunning ({ *process }).empty(); });
    }

    // A kill of `victim` with the window shown or hidden, the host moving Mix meanwhile: the
    // page comes back with it once the window shows, after a hide and show whatever the kill
    // left. A recovery that gave up (the third death within a minute) loads the page once more
    // then. Either way the window stays hidden for a while after the death, as a user's does:
    // a death heard of only after the window showed again leaves a recovery that gave up
    // waiting for the next time.
    void killAndComeBack (WebViewProcess victim, bool hidden, float mixMeanwhile)
    {
        const auto hide = [this] {
            editor.setWindowVisible (false);
            hostTakesXErrors();
            e2e::watchFor (300); // the editor's ticks see the window off the screen
        };

        if (hidden)
            hide();

        ASSERT_TRUE (kill (victim));
        editor.setParameter ("mix", mixMeanwhile);

        if (hidden)
            e2e::watchFor (300); // hidden for a while after the death

        EXPECT_TRUE (e2e::perform (e2e::Step ("show the window again", [&] {
                                       if (! hidden)
                                           hide();

                                       editor.setWindowVisible (true);
                                       hostTakesXErrors();
                                   }).until (
                                         "the page to show the host's Mix of " + juce::String (mixMeanwhile), [&] { return mixLooks.shows (mixMeanwhile); }, 20000)
                                       .undoing ([&] { if (hidden) hide(); })
                                       .reportingWhatWasSeen ([&] {
                                           return "processes: " + e2e::proc::describe (editor.webViewProcesses()) + "; the view: "
                                                  + e2e::x::save (e2e::x::capture (editor.getViewOnScreen()), "x-errors-not-back").getFullPathName();
                                       })));
    }

    std::optional<e2e::AudioThread> audioThread;
    MixLooks mixLooks { [this] { return editor.getViewOnScreen(); }, [this] (float value) { editor.setParameter ("mix", value); } };
};

// The kills, in a group of their own.
class PluginXErrorsOnKills : public PluginXErrors
{
protected:
    // Ten kills with the window shown and ten with it hidden, in turn.
    void killTwentyTimes (WebViewProcess victim)
    {
        for (int i = 0; i < 20; ++i)
        {
            SCOPED_TRACE ("kill " + juce::String (i + 1));
            killAndComeBack (victim, i % 2 == 1, i % 2 == 0 ? 0.9f : 0.4f);
        }

        editor.setParameter ("mix", 0.4f);
        expectThePageWorks();
    }
};
} // namespace

TEST_F (PluginXErrors, HostsOwnErrorsStillReachItsHandler)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    hostConnection = display;
    const auto before = hostErrorsSeen.load();

    XMapWindow (display, 1); // no such window
    XSync (display, False);

    EXPECT_EQ (hostErrorsSeen.load(), before + 1);
    hostConnection = nullptr;
    XCloseDisplay (display);
    expectThePageWorks();
}

TEST_F (PluginXErrors, HiddenAndShownAHundredTimes)
{
    for (int i = 0; i < 100; ++i)
    {
        editor.setWindowVisible (false);
        hostTakesXErrors();

        // Some while the editor's tick still sees it on the screen, some after.
        if (i % 4 == 0)
            e2e::watchFor (150); // one tick of the editor off the screen, or two

        editor.setWindowVisible (true);
        hostTakesXErrors();

        if (i % 4 == 1)
            e2e::watchFor (100); // three ticks on the screen
    }

    ASSERT_TRUE (editor.waitForPage());
    expectThePageWorks();
}

TEST_F (PluginXErrors, OpenedAndClosedFiftyTimes)
{
    for (int i = 0; i < 50; ++i)
    {
        editor.close();
        hostTakesXErrors();
        editor.open();
        hostTakesXErrors();

        // Closed at once, once its helper has started, or with its page up.
        if (i % 3 == 1)
        {
            ASSERT_TRUE (e2e::waitFor ("a helper", [] { return pidOf (WebViewProcess::helper) != 0; }));
        }
        else if (i % 3 == 2)
        {
            ASSERT_TRUE (editor.waitForPage());
        }
    }

    ASSERT_TRUE (e2e::waitFor ("the page at its size", layout.showsTheReadyPage ([this] { return editor.getViewOnScreen(); }), 30000));
    expectThePageWorks();
}

TEST_F (PluginXErrors, ClosedRightAfterAProcessDied)
{
    for (const auto victim : { WebViewProcess::helper, WebViewProcess::webProcess })
    {
        SCOPED_TRACE (e2e::proc::nameOf (victim));

        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE (kill (victim));

            // Closed before the editor hears of it, while the page loads again, or once a new
            // helper runs.
            if (i == 1)
            {
                e2e::watchFor (100); // the death reported, the page asked for again
            }
            else if (i == 2)
            {
                ASSERT_TRUE (e2e::waitFor ("a new web process", [] { return pidOf (WebViewProcess::webProcess) != 0; }));
            }

            editor.close();
            hostTakesXErrors();
            editor.open();
            hostTakesXErrors();
            ASSERT_TRUE (editor.waitForPage());
        }
    }

    expectThePageWorks();
}

TEST_F (PluginXErrorsOnKills, HelperKilledTwentyTimes)
{
    killTwentyTimes (WebViewProcess::helper);
}

TEST_F (PluginXErrorsOnKills, WebProcessKilledTwentyTimes)
{
    killTwentyTimes (WebViewProcess::webProcess);
}

TEST_F (PluginXErrorsOnKills, KilledWhileANewHelperStarts)
{
    // Hidden and shown after a death: the page loads again, given up or not.
    const auto comesBackWith = [this] (const juce::String& what, std::function<bool()> shows) {
        return e2e::perform (e2e::Step ("hide and show the window", [this] { hideAndShow(); })
                                 .until (what, std::move (shows), 20000)
                                 .reportingWhatWasSeen ([this] { return e2e::proc::describe (editor.webViewProcesses()); }));
    };
    const auto aWebProcess = [] { return pidOf (WebViewProcess::webProcess) != 0; };

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round + 1));

        // The helper, and the new one as soon as it runs, before it has a web process.
        const auto first = pidOf (WebViewProcess::helper);
        ASSERT_TRUE (kill (WebViewProcess::helper));
        ASSERT_TRUE (comesBackWith ("a new helper", [&] { const auto p = pidOf (WebViewProcess::helper); return p != 0 && p != first; }));
        ASSERT_TRUE (kill (WebViewProcess::helper));

        // The new web process while its page loads.
        ASSERT_TRUE (comesBackWith ("a new web process", aWebProcess));
        ASSERT_TRUE (kill (WebViewProcess::webProcess));

        // The helper and its web process at once.
        ASSERT_TRUE (comesBackWith ("a new web process", aWebProcess));
        const auto both = editor.webViewProcesses();
        const auto helper = pidOf (WebViewProcess::helper), webProcess = pidOf (WebViewProcess::webProcess);
        ASSERT_TRUE (helper > 0 && webProcess > 0) << e2e::proc::describe (both);
        ::kill (webProcess, SIGKILL);
        ::kill (helper, SIGKILL);
        hostTakesXErrors();
        ASSERT_TRUE (e2e::processesEnd (both));

        const auto value = round % 2 == 0 ? 0.9f : 0.4f;
        editor.setParameter ("mix", value);
        ASSERT_TRUE (comesBackWith ("the page to show the host's Mix", [this, value] { return mixLooks.shows (value); }));
    }

    editor.setParameter ("mix", 0.4f);
    expectThePageWorks();
}

TEST_F (PluginXErrors, NoHelperProgramInTheTemporaryFolder)
{
    // A host that is killed or crashes deletes nothing: a helper program written there would
    // be left behind for good.
    ASSERT_NE (pidOf (WebViewProcess::helper), 0);
    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
    EXPECT_EQ (temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
        << temporary.getFullPathName() << " holds "
        << temporary.findChildFiles (juce::File::findFilesAndDirectories, false).getFirst().getFileName();
}
