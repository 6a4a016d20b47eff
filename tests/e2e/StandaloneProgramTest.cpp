// The standalone program as a user runs it: its window shows the page, the page answers real
// input, the signals that end it from outside (a desktop session ending, a terminal closing,
// Ctrl-C) quit it as closing its window does, keeping its sound for the next start, and
// neither quitting nor the program's death leaves the web view's processes behind.
// Only what shows from outside is checked here; the page's traffic with the processor is
// checked in the editor tests, where the same editor and processor run inside our own program.

#include "PageLayout.h"
#include "StandaloneUnderTest.h"
#include "support/MessageThread.h"
#include "support/Steps.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <csignal>
#include <iostream>
#include <utility>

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

namespace
{
// Whether the page shows the toggle `selector` pressed: its underline in the pressed colour
// (`--violet`, or `--warn` for Bypass) across at least half its width.
bool showsPressed (const StandaloneUnderTest& program, const juce::String& selector)
{
    const auto button = PageLayout::get().boxOf (selector, program.getView());
    const auto underline = e2e::x::capture (button.withTop (button.getBottom() - 4).withBottom (button.getBottom() + 2));

    if (button.isEmpty() || ! underline.isValid())
        return false;

    // The underline is 1.5 px high, so its colour shows blended with the card's.
    const auto coloured = e2e::x::countPixels (underline, [&] (juce::Colour c) {
        const auto r = c.getRed(), g = c.getGreen(), b = c.getBlue();
        return selector == "#bypass" ? r > 120 && g < 80 && r > b + b / 4
                                     : b > 140 && g < 60 && b > r + r / 2;
    });
    return coloured > button.getWidth() / 2;
}

// The program starts with Normal chosen in its settings file (which the page shows only once
// the editor has sent it the sound: until then the page takes no changes); Bypass is switched
// on with a click; the program is ended by `signal` and started again. The settings file holds
// the sound and the window's place, and the page shows both choices again.
void expectQuitKeepingTheSound (int signal, StandaloneUnderTest::Reach reach, const juce::String& name)
{
    {
        juce::XmlElement sound ("TolvaneDelay");
        auto* pingPong = sound.createNewChildElement ("PARAM");
        pingPong->setAttribute ("id", "pingpong");
        pingPong->setAttribute ("value", 0.0);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (sound, block);

        juce::XmlElement settings ("PROPERTIES");
        auto* entry = settings.createNewChildElement ("VALUE");
        entry->setAttribute ("name", "filterState");
        entry->setAttribute ("val", block.toBase64Encoding());
        ASSERT_TRUE (settings.writeTo (StandaloneUnderTest::settingsFile()));
    }

    {
        StandaloneUnderTest program;
        ASSERT_TRUE (program.waitForPage()) << "the program's window shows no page";
        ASSERT_TRUE (e2e::waitFor ("the page to show Normal, from the settings file", [&] { return showsPressed (program, "#mNormal"); }));

        e2e::x::click (PageLayout::get().boxOf ("#bypass", program.getView()).getCentre());
        ASSERT_TRUE (e2e::waitFor ("the page to show Bypass on", [&] { return showsPressed (program, "#bypass"); }))
            << "what it showed: " << e2e::x::save (e2e::x::capture (program.getWholeWindow()), "standalone-bypass-" + name.toLowerCase().replaceCharacter (' ', '-')).getFullPathName();

        const auto sent = juce::Time::getMillisecondCounterHiRes();
        const auto status = program.endBySignal (signal, reach);
        std::cout << name << ": the program ended " << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - sent)
                  << " ms after the signal" << std::endl;
        ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the program quits with status 0: " << status;
        EXPECT_TRUE (program.webViewProcessesEnd (10000)) << "left behind: " << e2e::proc::describe (e2e::proc::stillRunning (program.getWebViewProcesses()));
    }

    const auto sound = StandaloneUnderTest::savedSound();
    ASSERT_NE (sound, nullptr) << "no sound in the settings file: " << StandaloneUnderTest::settingsFile().loadFileAsString();

    for (const auto& [id, value] : { std::pair ("pingpong", 0.0), std::pair ("bypass", 1.0) })
    {
        const auto* parameter = sound->getChildByAttribute ("id", id);
        ASSERT_NE (parameter, nullptr) << sound->toString();
        EXPECT_EQ (parameter->getDoubleAttribute ("value", -1.0), value) << id << " in the saved sound";
    }

    const auto settings = juce::XmlDocument::parse (StandaloneUnderTest::settingsFile());
    ASSERT_NE (settings, nullptr);
    EXPECT_NE (settings->getChildByAttribute ("name", "windowX"), nullptr) << "the window's place is kept: " << settings->toString();

    StandaloneUnderTest again;
    ASSERT_TRUE (again.waitForPage()) << "the program's window shows no page at the next start";
    EXPECT_TRUE (e2e::waitFor ("the page to show Normal and Bypass on again", [&] {
        return showsPressed (again, "#mNormal") && showsPressed (again, "#bypass");
    })) << "what it showed: "
        << e2e::x::save (e2e::x::capture (again.getWholeWindow()), "standalone-after-" + name.toLowerCase().replaceCharacter (' ', '-')).getFullPathName();
}
} // namespace

// A desktop session that ends (SIGTERM), a terminal that closes (SIGHUP), Ctrl-C (SIGINT):
// each quits the program as closing its window does, whether it reaches the program alone or
// its web view's processes too.
TEST (StandaloneSignals, EachQuitsAsClosingTheWindowDoesAndTheSoundIsBackAtTheNextStart)
{
    ASSERT_TRUE (PageLayout::get().isValid());

    struct Signal
    {
        int number;
        const char* name;
    };

    using Reach = StandaloneUnderTest::Reach;

    for (const auto reach : { Reach::program, Reach::programAndWebView })
        for (const auto [signal, name] : { Signal { SIGTERM, "SIGTERM" }, Signal { SIGHUP, "SIGHUP" }, Signal { SIGINT, "SIGINT" } })
        {
            const auto to = juce::String (name) + (reach == Reach::program ? " to the program" : " to the program and its web view");
            SCOPED_TRACE (to);
            expectQuitKeepingTheSound (signal, reach, to);
        }
}

// A helper whose program died must end too, not run on (or spin) without it.
TEST_F (StandaloneProgram, WebViewProcessesEndWhenTheProgramIsKilled)
{
    program.kill();
    EXPECT_TRUE (program.webViewProcessesEnd (5000)) << "left behind: " << e2e::proc::describe (e2e::proc::stillRunning (program.getWebViewProcesses()));
}

// The web view's helper, or WebKit's web process below it, is killed as the kernel's
// out-of-memory killer does: the page comes back, live, with the mode the user had chosen.
TEST_F (StandaloneProgram, ThePageComesBackAfterAKill)
{
    using e2e::proc::WebViewProcess;
    const auto view = program.getView();
    const auto modes = layout.boxOf ("#mNormal", view).getUnion (layout.boxOf ("#mPP", view)).expanded (4);
    const auto looksLike = [&] (const juce::Image& look) {
        return e2e::x::countDifferentPixels (e2e::x::capture (modes), look, 24) < modes.getWidth() * modes.getHeight() / 100;
    };

    // A click on a mode, with the pointer moved off the page afterwards, so that no hover shows
    // in what is compared; what the modes look like once they hold still.
    const auto choose = [&] (const juce::String& mode) {
        e2e::x::click (layout.boxOf (mode, view).getCentre());
        e2e::x::moveTo (view.getBottomRight() + juce::Point<int> (20, 20));
    };
    const auto stillLook = [&] {
        EXPECT_TRUE (e2e::waitFor ("the modes to hold still", e2e::x::holdsStill (modes)));
        return e2e::x::capture (modes);
    };

    // The user chooses ping-pong, then Normal.
    choose ("#mPP");
    const auto pingPong = stillLook();
    choose ("#mNormal");
    ASSERT_TRUE (e2e::x::waitForChange (modes, pingPong));
    const auto normal = stillLook();

    auto everyProcess = program.getWebViewProcesses();

    for (const auto victim : { WebViewProcess::webProcess, WebViewProcess::helper })
    {
        SCOPED_TRACE (e2e::proc::nameOf (victim));
        const auto victimPid = e2e::proc::pidOf (victim, program.getPid());
        ASSERT_NE (victimPid, 0) << e2e::proc::describe (e2e::proc::descendantsOf (program.getPid()));

        const auto killedAt = juce::Time::getMillisecondCounter();
        ASSERT_EQ (kill (victimPid, SIGKILL), 0);

        ASSERT_TRUE (e2e::waitFor (
            "a new " + juce::String (e2e::proc::nameOf (victim)), [&] {
                const auto now = e2e::proc::pidOf (victim, program.getPid());
                return now != 0 && now != victimPid;
            },
            10000));
        ASSERT_TRUE (program.waitForPage (30000));
        EXPECT_TRUE (e2e::waitFor (
            "the page to show Normal", [&] { return looksLike (normal); }, 10000))
            << e2e::x::save (e2e::x::capture (program.getView()), "standalone-not-back").getFullPathName();
        std::cout << "the page was back " << juce::Time::getMillisecondCounter() - killedAt << " ms after the kill of "
                  << e2e::proc::nameOf (victim) << std::endl;

        // Live: it takes clicks again.
        EXPECT_TRUE (e2e::perform (e2e::Step ("click on Ping-pong", [&] { choose ("#mPP"); })
                                       .until ("the modes to show ping-pong", [&] { return looksLike (pingPong); })));
        EXPECT_TRUE (e2e::perform (e2e::Step ("click on Normal", [&] { choose ("#mNormal"); })
                                       .until ("the modes to show Normal", [&] { return looksLike (normal); })));

        for (const auto& p : program.getWebViewProcesses())
            everyProcess.push_back (p);
    }

    const auto status = program.closeWindow();
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    EXPECT_TRUE (e2e::waitFor (
        "the web view's processes, old and new, to end", [&] { return e2e::proc::stillRunning (everyProcess).empty(); }, 5000))
        << "left behind: " << e2e::proc::describe (e2e::proc::stillRunning (everyProcess));
}

// WebKit's web process dies three times within seconds: the program leaves the page alone after
// the third, costing nothing, and still answers its window's close button.
TEST_F (StandaloneProgram, StopsBringingBackAPageWhoseProcessKeepsDying)
{
    using e2e::proc::WebViewProcess;

    for (int death = 1; death <= 3; ++death)
    {
        const auto webProcess = e2e::proc::pidOf (WebViewProcess::webProcess, program.getPid());
        ASSERT_NE (webProcess, 0) << "death " << death << ": " << e2e::proc::describe (e2e::proc::descendantsOf (program.getPid()));
        ASSERT_EQ (kill (webProcess, SIGKILL), 0);

        if (death < 3)
        {
            ASSERT_TRUE (e2e::waitFor (
                "a new web process", [&] {
                    const auto now = e2e::proc::pidOf (WebViewProcess::webProcess, program.getPid());
                    return now != 0 && now != webProcess;
                },
                10000));
        }
    }

    const auto cpuAtKill = e2e::proc::cpuSecondsByProcess (program.getPid());
    e2e::watchFor (3000); // the span over which web processes and CPU use are counted
    const auto cpuShare = e2e::proc::cpuSecondsBetween (cpuAtKill, e2e::proc::cpuSecondsByProcess (program.getPid())) / 3.0;
    std::cout << "CPU use of the program and its processes with the page given up: " << juce::roundToInt (cpuShare * 100.0)
              << "% of a core" << std::endl;
    EXPECT_LT (cpuShare, 0.6);
    EXPECT_EQ (e2e::proc::pidOf (WebViewProcess::webProcess, program.getPid()), 0) << "no new web process";
    e2e::x::save (e2e::x::capture (program.getWholeWindow()), "standalone-given-up");

    const auto status = program.closeWindow();
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the program answers its close button: " << status;
}
