// The web view's helper process dies (killed, crashed) while the editor is open: the host
// keeps processing audio, its message thread keeps running, and the editor still closes.

#include "EditorUnderTest.h"
#include "support/AudioThread.h"
#include "support/Steps.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

TEST (HelperDeath, HostKeepsProcessingAndClosesTheEditor)
{
    EditorUnderTest editor;
    ASSERT_TRUE (editor.waitForPage());

    auto& processor = editor.getProcessor();
    e2e::AudioThread audio (processor);
    ASSERT_TRUE (e2e::waitFor ("the audio thread to process 10 blocks", [&] { return audio.blocks() >= 10; }));

    const auto helpers = e2e::proc::webViewHelpersOf (getpid());
    ASSERT_EQ (helpers.size(), 1u) << e2e::proc::describe (helpers);
    const auto processes = editor.webViewProcesses();
    ASSERT_EQ (kill (helpers[0].pid, SIGKILL), 0);

    // The editor goes on sending "meters" every tick, and "state" after a host change, to a
    // web view whose other end is gone.
    const auto blocksAtKill = audio.blocks();
    const auto cpuAtKill = e2e::proc::cpuSeconds (getpid(), false);
    e2e::onMessageThread ([&] { processor.apvts.getParameter ("mix")->setValueNotifyingHost (0.9f); });
    e2e::watchFor (3000); // the span over which CPU use and audio blocks are counted

    // Nothing spins on the closed pipe: a thread that did would take a whole core.
    const auto cpuShare = (e2e::proc::cpuSeconds (getpid(), false) - cpuAtKill) / 3.0;
    std::cout << "CPU use with a dead helper: " << juce::roundToInt (cpuShare * 100.0) << "% of a core" << std::endl;
    EXPECT_LT (cpuShare, 0.6);

    EXPECT_GT (audio.blocks() - blocksAtKill, 200) << "audio kept running: about 300 blocks in 3 s";
    EXPECT_TRUE (e2e::onMessageThread ([] { return true; }, "answering after the helper died"));
    EXPECT_TRUE (editor.isOpen());

    const auto start = juce::Time::getMillisecondCounter();
    editor.close();
    const auto closingTook = juce::Time::getMillisecondCounter() - start;
    std::cout << "closing with a dead helper took " << closingTook << " ms" << std::endl;

    const auto blocksAtClose = audio.blocks();
    EXPECT_TRUE (e2e::waitFor (
        "audio to run on for 30 blocks after closing", [&] { return audio.blocks() - blocksAtClose > 30; }, 5000));

    EXPECT_TRUE (e2e::waitFor (
        "the web view's processes to end", [&] { return e2e::proc::stillRunning (processes).empty(); }, 5000))
        << "left behind: " << e2e::proc::describe (e2e::proc::stillRunning (processes));
}
