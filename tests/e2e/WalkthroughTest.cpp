// A new user's first session with the built programs, step by step: the standalone program
// opens with the page; in a host, a knob turned on the page changes the sound; a preset is
// saved and recalled; the project is saved and reopened in a new instance whose page shows
// what was saved. (scripts/walkthrough.sh does the same from a fresh clone, by hand.)

#include "PluginWindowFixture.h"
#include "StandaloneUnderTest.h"
#include "support/XSession.h"

#include <sys/wait.h>

namespace
{
// An impulse on both channels through a freshly prepared plug-in: the output's energy from
// 100 ms on, where only echoes are.
double echoEnergy (juce::AudioPluginInstance& plugin)
{
    e2e::onMessageThread ([&] {
        plugin.releaseResources();
        plugin.prepareToPlay (HostedEditor::sampleRate, HostedEditor::blockSize);
    });

    juce::AudioBuffer<float> audio (2, static_cast<int> (HostedEditor::sampleRate));
    audio.clear();
    audio.setSample (0, 0, 1.0f);
    audio.setSample (1, 0, 1.0f);
    hosted::processInBlocks (plugin, audio, HostedEditor::blockSize);

    double energy = 0;
    const auto from = static_cast<int> (HostedEditor::sampleRate / 10);

    for (int c = 0; c < 2; ++c)
        for (int i = from; i < audio.getNumSamples(); ++i)
            energy += audio.getSample (c, i) * audio.getSample (c, i);

    return energy;
}

using WalkthroughInAHost = PluginWindowFixture;
} // namespace

TEST (WalkthroughStandalone, TheProgramOpensWithThePage)
{
    StandaloneUnderTest program;
    ASSERT_TRUE (program.waitForPage()) << "the program's window shows no page";
    e2e::x::save (e2e::x::capture (program.getWholeWindow()), "walkthrough-standalone");

    const auto status = program.quit();
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the program quits with status 0: " << status;
}

TEST_F (WalkthroughInAHost, TurningMixUpOnThePageMakesTheEchoesLouder)
{
    const auto before = echoEnergy (editor.getPlugin());
    const auto mixBefore = editor.getParameter ("mix");

    const auto knob = box ("#k-mix").getCentre();
    e2e::x::drag (knob, knob - juce::Point<int> (0, 80));
    ASSERT_TRUE (e2e::waitFor ("the host to see Mix go up", [&] { return editor.getParameter ("mix") > mixBefore + 0.1f; }))
        << "gestures: " << editor.getGestures().joinIntoString (", ")
        << "; the view: " << e2e::x::save (e2e::x::capture (editor.getViewOnScreen()), "walkthrough-drag-failed").getFullPathName();

    const auto after = echoEnergy (editor.getPlugin());
    std::cout << "Mix " << mixBefore << " -> " << editor.getParameter ("mix") << ": echo energy " << before << " -> " << after << std::endl;
    EXPECT_GT (after, before * 1.2);
}

TEST_F (WalkthroughInAHost, APresetIsSavedAndRecalled)
{
    ASSERT_TRUE (presetWindow.open());
    ASSERT_TRUE (presetWindow.saveAs ("First Light")) << "the name field takes the name";
    ASSERT_TRUE (e2e::waitFor ("the preset to be saved", [] { return presetFiles::file ("First Light").existsAsFile(); }));

    const auto fbValue = box ("#k-fb ~ .kval").expanded (4);
    const auto before = e2e::x::capture (fbValue);
    editor.setParameter ("fb", 0.9f);
    ASSERT_TRUE (e2e::x::waitForChange (fbValue, before)) << "the page shows the host's Feedback";
    ASSERT_TRUE (presetWindow.pickUsersPreset());
    EXPECT_TRUE (hostSees ("fb", "0.13")) << "Feedback is back at the preset's " << editor.getParameter ("fb");
}

TEST_F (WalkthroughInAHost, TheProjectReopensAsItWasSaved)
{
    const auto fbKnob = box ("#k-fb").expanded (6);
    const auto modes = box ("#mNormal").getUnion (box ("#mPP")).expanded (4);
    const auto fbAtDefault = e2e::x::capture (fbKnob);

    // On the page: Feedback up, Normal mode.
    const auto knob = fbKnob.getCentre();
    e2e::x::drag (knob, knob - juce::Point<int> (0, 60));
    e2e::x::click (box ("#mNormal").getCentre());
    ASSERT_TRUE (e2e::waitFor ("the host to see Feedback up and Normal mode, both gestures ended", [&] {
        const auto gestures = editor.getGestures();
        return editor.getParameter ("pingpong") < 0.5f && editor.getParameter ("fb") > 0.2f
               && gestures.contains ("end fb") && gestures.contains ("end pingpong");
    }));
    ASSERT_TRUE (e2e::waitFor ("the knob and the mode buttons to hold still", e2e::x::holdsStill (fbKnob.getUnion (modes))));

    const auto fb = editor.getParameter ("fb");
    const auto fbShown = e2e::x::capture (fbKnob);
    const auto modesShown = e2e::x::capture (modes);
    const auto project = editor.getState();
    const auto where = editor.getViewOnScreen().getPosition();
    editor.close();

    // The DAW reopens the project: a new instance gets the state, then opens its window.
    HostedEditor reopened (project);
    ASSERT_TRUE (reopened.waitForPage());
    EXPECT_FLOAT_EQ (reopened.getParameter ("fb"), fb);
    EXPECT_LT (reopened.getParameter ("pingpong"), 0.5f);

    const auto shows = [&] (juce::Rectangle<int> area, const juce::Image& expected) {
        return e2e::waitFor ("the screen at " + area.toString() + " to show what was saved", [&] {
            return e2e::x::countDifferentPixels (e2e::x::capture (area), expected, 24) < area.getWidth() * area.getHeight() / 100;
        });
    };

    ASSERT_EQ (reopened.getViewOnScreen().getPosition(), where);
    EXPECT_TRUE (shows (fbKnob, fbShown)) << "the Feedback knob as it was saved";
    EXPECT_TRUE (shows (modes, modesShown)) << "Normal mode as it was saved";
    EXPECT_GT (e2e::x::countDifferentPixels (fbShown, fbAtDefault, 24), 40) << "and not as a fresh instance shows it";
    e2e::x::save (e2e::x::capture (reopened.getViewOnScreen()), "walkthrough-reopened");
}
