#pragma once

#include "support/ProcessTree.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <sys/types.h>

#include <memory>
#include <vector>

// The standalone program started as a user starts it, in this run's temporary home, with its
// window on the X display. Reached from outside only: real input, screenshots, processes,
// and the files it leaves.
class StandaloneUnderTest
{
public:
    // How it is started: by its full path, as a desktop launcher does, or as "./Tolvane Delay"
    // in its own folder, as from a terminal.
    enum class Start
    {
        byFullPath,
        fromItsFolder
    };

    explicit StandaloneUnderTest (Start start = Start::byFullPath);
    ~StandaloneUnderTest(); // kills the program if it still runs

    // Waits until the program's web view helper runs and its window shows the page, holding
    // still; then getView() is the web view's place on the screen. Called again, after the
    // program made a new editor, it waits for that editor's helper and page.
    testing::AssertionResult waitForPage (int timeoutMs = 60000);

    // Options, then "Reset to default state": the program deletes its editor and makes a new
    // one. Returns once the old editor's web view processes have ended (false when they do not).
    testing::AssertionResult resetToDefaultState();

    juce::Rectangle<int> getView() const { return view; }
    // The web view's window is now at `newView` (the user resized the program's window).
    void viewResized (juce::Rectangle<int> newView) { view = newView; }

    // The program's biggest window that holds the web view (its title bar and menu included).
    juce::Rectangle<int> getWholeWindow() const;

    // The program's windows on the screen (its top-level window and the web view's), by place.
    static std::vector<juce::Rectangle<int>> windowsOnScreen();

    pid_t getPid() const { return program; }
    const std::vector<e2e::proc::Process>& getHelpers() const { return helpers; }
    const std::vector<e2e::proc::Process>& getWebViewProcesses() const { return processes; }

    // Ctrl-C, as in a terminal: the program quits as closing its window does. Returns its wait
    // status, or -1 when it did not end within `timeoutMs`.
    int quit (int timeoutMs = 30000);

    // Whom a signal reaches: the program alone (kill <pid>), or the program and its web view's
    // processes at once, as a desktop session that ends signals every process of the session
    // and a terminal that closes, or Ctrl-C, every process of the job.
    enum class Reach
    {
        program,
        programAndWebView
    };

    // Sends `signal` (SIGTERM from a desktop session that ends, SIGHUP from a terminal that
    // closes, SIGINT) and waits for the program's end. Returns as quit() does.
    int endBySignal (int signal, Reach reach = Reach::program, int timeoutMs = 30000);

    // A click on the window's close button: the program writes its sound to the settings
    // file and quits. Returns as quit() does.
    int closeWindow (int timeoutMs = 30000);
    void kill();

    // Whether the web view's processes have all ended within `timeoutMs`.
    testing::AssertionResult webViewProcessesEnd (int timeoutMs);

    // The settings file that the program writes on quitting, with the sound in "filterState".
    static juce::File settingsFile();
    // The sound in it: the processor's state, null when there is none.
    static std::unique_ptr<juce::XmlElement> savedSound();

private:
    int waitForEnd (int timeoutMs);

    pid_t program = 0;
    std::vector<e2e::proc::Process> helpers, processes;
    juce::Rectangle<int> view;
};
