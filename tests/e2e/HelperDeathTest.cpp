// The web view's helper process dies (killed, crashed) while the editor is open: the host
// keeps processing audio, its message thread keeps running, and the editor still closes.

#include "EditorUnderTest.h"
#include "support/AudioThread.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>


TEST (HelperDeath, HostKeepsProcessingAndClosesTheEditor)
{
    EditorUnderTest editor;
    ASSERT_TRUE (editor.waitForPage());

    auto& processor = editor.getProcessor();
    e2e::AudioThread audio (processor);
    e2e::pause (500);

    const auto helpers = e2e::proc::webViewHelpersOf (getpid());
    ASSERT_EQ (helpers.size(), 1u) << e2e::proc::describe (helpers);
    const auto processes = editor.webViewProcesses();
    ASSERT_EQ (kill (helpers[0].pid, SIGKILL), 0);

    // The editor goes on sending "meters" every tick, and "state" after a host change, to a
    // web view whose other end is gone.
    const auto blocksAtKill = audio.blocks();
    const auto cpuAtKill = e2e::proc::cpuSeconds (getpid(), false);
    e2e::onMessageThread ([&] { processor.apvts.getParameter ("mix")->setValueNotifyingHost (0.9f); });
    e2e::pause (3000);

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
    e2e::pause (500);
    EXPECT_GT (audio.blocks() - blocksAtClose, 30) << "audio runs on after closing";

    for (int waited = 0; waited < 5000 && ! e2e::proc::stillRunning (processes).empty(); waited += 100)
        e2e::pause (100);

    EXPECT_TRUE (e2e::proc::stillRunning (processes).empty())
        << "left behind: " << e2e::proc::describe (e2e::proc::stillRunning (processes));
}
