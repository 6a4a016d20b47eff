#pragma once

#include "OscClient.h"
#include "support/ProcessTree.h"
#include "support/XWindows.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <optional>

// Ardour 7 (Debian's package) as a user runs it: its GUI on the test's X display under the
// openbox window manager, with the Dummy audio backend running, in a new session of one stereo
// track "Delay" that holds the built plug-in after its fader. Reached from outside only: real
// mouse and keyboard input, the screen's pixels, the X server's windows and Ardour's OSC
// control surface (transport, playhead, plug-in parameters). Everything it writes stays in the
// test's temporary home. Used from the test thread.
class ArdourUnderTest
{
public:
    // `name` names its log in test-artifacts/ (ardour-<name>.log).
    explicit ArdourUnderTest (const juce::String& name);
    ~ArdourUnderTest(); // ends Ardour if it still runs

    // Sets up, starts Ardour and shows its mixer; a failure says which step failed.
    testing::AssertionResult start();

    bool isRunning();
    int getPid() const { return pid; }
    // How Ardour ended ("killed by signal 11", "exit code 0"), with the end of its log.
    juce::String howItEnded();

    // The plug-in's window: opened by a double-click on the plug-in in the track's mixer strip,
    // closed by its close button (the window manager's, which Ardour takes as hiding the
    // window: the editor stays).
    testing::AssertionResult openPluginWindow();
    testing::AssertionResult closePluginWindow();
    bool isPluginWindowShown();

    // The plug-in's view (the editor, which the web view fills) on the screen; empty while the
    // window is not shown.
    juce::Rectangle<int> getPluginView();

    // Waits until the view shows the page and holds still.
    testing::AssertionResult waitForPage (int timeoutMs = 30000);

    // The plug-in's parameters as Ardour sees them, normalised, by their 1-based number in the
    // plug-in's list (Time 1 ... Mix 8 ...).
    void setParameter (int number, float normalised);
    std::optional<float> getParameter (int number);

    // Ardour's transport: its speed (0 stopped, 1 rolling) and the playhead in samples.
    std::optional<float> transportSpeed();
    std::optional<juce::int64> playhead();
    void stopAndGoToStart();

    // The session's markers, as Ardour saves them (the session is saved for it); nothing when
    // it could not be saved and read.
    std::optional<int> markers();

    // The web view's processes below Ardour.
    std::vector<e2e::proc::Process> webViewProcesses();

    // Ardour's temporary folder (TMPDIR).
    juce::File getTemporaryFolder() const;

    // Ends Ardour with SIGKILL, as the out-of-memory killer or a crash ends it.
    void kill();

    // Saves the session and quits Ardour as its Session menu does; succeeds once it has ended
    // of its own accord with exit code 0.
    testing::AssertionResult quit();
    bool wasEndedByTheTest() const { return endedByTheTest; }

    static constexpr int mixNumber = 8;

private:
    testing::AssertionResult install();
    testing::AssertionResult makeSession();
    testing::AssertionResult launch();
    testing::AssertionResult showMixer();
    std::optional<e2e::windows::Window> findPluginWindow();
    std::optional<e2e::windows::Window> findMainWindow();
    std::optional<juce::Point<int>> findPluginInStrip();

    juce::File home, sessionFile, logFile;
    int pid = 0, openboxPid = 0;
    std::optional<int> exitStatus;
    bool endedByTheTest = false;
    std::optional<OscClient> osc;
    juce::Point<int> pluginInStrip;
    juce::uint32 shownAt = 0; // when the plug-in's window last showed
};
