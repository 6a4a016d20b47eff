#include "ArdourUnderTest.h"

#include "support/ChildProgram.h"
#include "support/GuiTestProgram.h"
#include "support/ProcessTree.h"
#include "support/Steps.h"
#include "support/XSession.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

namespace
{
// The UDP port that `pid` listens on: Ardour's OSC control surface takes 3819, or a later one
// when another program (another Ardour) has it. 0 while it has none.
int udpPortOf (int pid)
{
    juce::StringArray sockets;

    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc/" + std::to_string (pid) + "/fd", error))
        if (const juce::String target (std::filesystem::read_symlink (entry.path(), error).string()); target.startsWith ("socket:["))
            sockets.add (target.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false));

    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/net/udp").loadFileAsString()))
    {
        auto fields = juce::StringArray::fromTokens (line, " ", "");
        fields.removeEmptyStrings();

        if (fields.size() > 9 && sockets.contains (fields[9]))
            return fields[1].fromFirstOccurrenceOf (":", false, false).getHexValue32();
    }

    return 0;
}

const juce::String mainWindowTitle = "tolvane - Ardour";
const juce::String pluginWindowTitle = "Delay: Tolvane Delay (by Dalvenko)";

// Runs `command` to its end; its exit status, or nothing when it did not end in time (it is
// killed then).
std::optional<int> run (const juce::StringArray& command, const juce::File& log, int timeoutMs,
                        const juce::StringPairArray& environment = {})
{
    const auto child = e2e::startProgram (command, log, environment);
    int status = 0;
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (waitpid (child, &status, WNOHANG) != child)
    {
        if (juce::Time::getMillisecondCounter() > end)
        {
            ::kill (child, SIGKILL);
            waitpid (child, &status, 0);
            return std::nullopt;
        }

        juce::Thread::sleep (50);
    }

    return status;
}

juce::String describeStatus (int status)
{
    if (WIFSIGNALED (status))
        return "killed by signal " + juce::String (WTERMSIG (status));

    return "exit code " + juce::String (WEXITSTATUS (status));
}

juce::Rectangle<int> boundsOf (const e2e::windows::Window& w)
{
    return { w.x, w.y, w.width, w.height };
}

// The part of `area` on the screen.
juce::Rectangle<int> onScreen (juce::Rectangle<int> area)
{
    const auto screen = e2e::windows::windowNow (e2e::windows::rootWindow());
    return area.getIntersection ({ 0, 0, screen.width, screen.height });
}

// Ardour's settings for a first start that asks nothing: no introduction (.a7), and the Dummy
// audio backend, running its "Silence" device at 48 kHz.
const char* const ardourConfig = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
)xml";
} // namespace

ArdourUnderTest::ArdourUnderTest (const juce::String& name)
    : home (e2e::temporaryHome()), logFile (e2e::artifactsFolder().getChildFile ("ardour-" + name + ".log"))
{
}

ArdourUnderTest::~ArdourUnderTest()
{
    if (isRunning())
    {
        // Its own quit would ask about saving: the session is the test's, and goes with it.
        ::kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }

    if (openboxPid > 0)
    {
        ::kill (openboxPid, SIGTERM);
        waitpid (openboxPid, nullptr, 0);
    }
}

juce::File ArdourUnderTest::getTemporaryFolder() const
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

testing::AssertionResult ArdourUnderTest::start()
{
    for (const auto* tool : { "/usr/bin/ardour", "/usr/bin/ardour7-lua", "/usr/lib/ardour7/ardour-vst3-scanner", "/usr/bin/openbox" })
        if (! juce::File (tool).existsAsFile())
            return testing::AssertionFailure() << tool << " is missing: scripts/setup.sh installs Ardour and openbox";

    logFile.deleteFile();

    if (auto installed = install(); ! installed)
        return installed;

    if (auto made = makeSession(); ! made)
        return made;

    // A window manager, as on a desktop: Ardour's windows, their close buttons and the
    // keyboard focus behave as they do for a user only with one.
    openboxPid = e2e::startProgram ({ "openbox", "--sm-disable" }, logFile);

    if (auto launched = launch(); ! launched)
        return launched;

    return showMixer();
}

testing::AssertionResult ArdourUnderTest::install()
{
    // Where Linux hosts look for VST3 plug-ins. Older than the scan's cache, which Ardour
    // takes as up to date only then.
    const auto bundle = home.getChildFile (".vst3/Tolvane Delay.vst3");
    bundle.getParentDirectory().createDirectory();

    // This build's, or another one's for a before and after.
    const juce::File built (juce::SystemStats::getEnvironmentVariable ("TOLVANE_VST3_BUNDLE", TOLVANE_VST3_BUNDLE));

    if (! built.copyDirectoryTo (bundle))
        return testing::AssertionFailure() << "could not copy " << built.getFullPathName() << " to " << bundle.getFullPathName();

    const auto aWhileAgo = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (2);
    bundle.setLastModificationTime (aWhileAgo);

    for (const auto& entry : juce::RangedDirectoryIterator (bundle, true, "*", juce::File::findFilesAndDirectories))
        entry.getFile().setLastModificationTime (aWhileAgo);

    juce::StringPairArray libraries;
    libraries.set ("LD_LIBRARY_PATH", "/usr/lib/ardour7");
    const auto scanned = run ({ "/usr/lib/ardour7/ardour-vst3-scanner", "-f", bundle.getFullPathName() }, logFile, 60000, libraries);

    if (! scanned.has_value() || *scanned != 0)
        return testing::AssertionFailure() << "Ardour's plug-in scanner failed on the bundle: " << logFile.loadFileAsString().getLastCharacters (2000);

    const auto config = home.getChildFile (".config/ardour7");
    config.createDirectory();
    config.getChildFile ("config").replaceWithText (ardourConfig);
    config.getChildFile (".a7").create();
    return testing::AssertionSuccess();
}

testing::AssertionResult ArdourUnderTest::makeSession()
{
    const auto folder = home.getChildFile ("session");
    sessionFile = folder.getChildFile ("tolvane.ardour");

    // Ardour's headless interpreter aborts now and then with a heap error of its own (also with
    // no plug-in at all): then it runs again, and says so.
    for (int attempt = 1; attempt <= 3 && ! sessionFile.existsAsFile(); ++attempt)
    {
        folder.deleteRecursively();
        const auto made = run ({ "ardour7-lua", TOLVANE_ARDOUR_NEW_SESSION, folder.getFullPathName() }, logFile, 120000);

        if (! sessionFile.existsAsFile())
            std::cerr << "ardour: RETRY making the session (try " << attempt << "): ardour7-lua ended with "
                      << (made.has_value() ? describeStatus (*made) : juce::String ("no end within 120 s")) << std::endl;
    }

    if (! sessionFile.existsAsFile())
        return testing::AssertionFailure() << "no session made: " << logFile.loadFileAsString().getLastCharacters (2000);

    // The OSC control surface on, answering to the port that asks.
    const auto text = sessionFile.loadFileAsString();
    const auto start = text.indexOf ("<Protocol name=\"Open Sound Control (OSC)\"");
    const auto end = text.indexOf (start, ">");

    if (start < 0 || end < 0)
        return testing::AssertionFailure() << "the session has no OSC protocol to switch on";

    sessionFile.replaceWithText (text.substring (0, start) + "<Protocol name=\"Open Sound Control (OSC)\" active=\"1\" address-only=\"0\"/"
                                 + text.substring (end));
    return testing::AssertionSuccess();
}

testing::AssertionResult ArdourUnderTest::launch()
{
    pid = e2e::startProgram ({ "ardour", "-n", "-a", sessionFile.getFullPathName() }, logFile);

    if (auto shown = e2e::waitFor (
            "Ardour's main window", [this] { return findMainWindow().has_value() || ! isRunning(); }, 90000);
        ! shown || ! isRunning())
        return testing::AssertionFailure() << "Ardour did not show its window: " << howItEnded();

    if (! e2e::waitFor (
            "Ardour's OSC port", [this] { return udpPortOf (pid) != 0 || ! isRunning(); }, 30000)
        || ! isRunning())
        return testing::AssertionFailure() << "Ardour's OSC control surface did not start: " << howItEnded();

    osc.emplace (udpPortOf (pid));

    // Its control surface answers once the session is up.
    if (! e2e::waitFor (
            "Ardour to answer over OSC", [this] { return playhead().has_value() || ! isRunning(); }, 30000)
        || ! isRunning())
        return testing::AssertionFailure() << "Ardour does not answer over OSC: " << howItEnded();

    return testing::AssertionSuccess();
}

testing::AssertionResult ArdourUnderTest::showMixer()
{
    // Asked again every two seconds: Ardour drops what comes while its window is still being
    // set up.
    juce::uint32 askedAt = 0;
    const auto mixerShows = [&] {
        if (juce::Time::getMillisecondCounter() - askedAt > 2000)
        {
            osc->send ("/access_action", { juce::String ("Common/show-mixer") });
            askedAt = juce::Time::getMillisecondCounter();
        }

        return findPluginInStrip().has_value();
    };

    if (! e2e::waitFor ("the plug-in in the track's mixer strip", mixerShows, 30000))
    {
        if (auto main = findMainWindow())
            e2e::x::save (e2e::x::capture (onScreen (boundsOf (*main))), "ardour-no-strip");

        return testing::AssertionFailure() << "no plug-in in the mixer strip (ardour-no-strip.png)";
    }

    pluginInStrip = *findPluginInStrip();
    return testing::AssertionSuccess();
}

bool ArdourUnderTest::isRunning()
{
    if (pid <= 0 || exitStatus.has_value())
        return false;

    int status = 0;

    if (waitpid (pid, &status, WNOHANG) == pid)
    {
        exitStatus = status;
        return false;
    }

    return true;
}

juce::String ArdourUnderTest::howItEnded()
{
    // GTK's word on an X error, which ends Ardour, or else the end of the log.
    const auto log = logFile.loadFileAsString();
    const auto xError = log.indexOf ("received an X Window System error");
    const auto lastLines = xError >= 0 ? log.substring (xError, xError + 300) : log.getLastCharacters (1500);

    if (isRunning())
        return "Ardour still runs; the end of its log: " + lastLines;

    return "Ardour ended with " + (exitStatus.has_value() ? describeStatus (*exitStatus) : juce::String ("(never started)"))
           + "; the end of its log (" + logFile.getFullPathName() + "): " + lastLines;
}

void ArdourUnderTest::kill()
{
    if (isRunning())
    {
        ::kill (pid, SIGKILL);
        int status = 0;
        waitpid (pid, &status, 0);
        exitStatus = status;
        endedByTheTest = true;
    }
}

testing::AssertionResult ArdourUnderTest::quit()
{
    // Saved first, so that Ardour asks nothing on its way out.
    if (! markers().has_value())
        return testing::AssertionFailure() << "the session could not be saved";

    endedByTheTest = true;
    osc->send ("/access_action", { juce::String ("Common/Quit") });

    if (! e2e::waitFor (
            "Ardour to end", [this] { return ! isRunning(); }, 60000))
        return testing::AssertionFailure() << "Ardour did not quit";

    if (! WIFEXITED (*exitStatus) || WEXITSTATUS (*exitStatus) != 0)
        return testing::AssertionFailure() << howItEnded();

    return testing::AssertionSuccess();
}

std::optional<e2e::windows::Window> ArdourUnderTest::findMainWindow()
{
    for (const auto& w : e2e::windows::windowsNamed (mainWindowTitle.toStdString()))
        if (w.viewable && w.width > 400)
            return w;

    return std::nullopt;
}

std::optional<e2e::windows::Window> ArdourUnderTest::findPluginWindow()
{
    for (const auto& w : e2e::windows::windowsNamed (pluginWindowTitle.toStdString()))
        if (w.width > 100)
            return w;

    return std::nullopt;
}

std::optional<juce::Point<int>> ArdourUnderTest::findPluginInStrip()
{
    const auto main = findMainWindow();

    if (! main.has_value())
        return std::nullopt;

    // The mixer strips are on the left of the window; a processor box's entries are some
    // hundred pixels wide, a plug-in after the fader drawn in a muted green.
    const auto area = onScreen (boundsOf (*main)).withWidth (600);
    const auto image = e2e::x::capture (area);

    if (! image.isValid())
        return std::nullopt;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto isPluginGreen = [] (juce::Colour c) {
        return c.getGreen() >= c.getRed() + 10 && c.getGreen() >= c.getBlue() + 20 && c.getGreen() > 70 && c.getGreen() < 140;
    };

    for (int y = 0; y < image.getHeight(); ++y)
    {
        int run = 0;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            run = isPluginGreen (data.getPixelColour (x, y)) ? run + 1 : 0;

            if (run >= 60)
                return area.getPosition() + juce::Point<int> (x - 30, y + 6);
        }
    }

    return std::nullopt;
}

bool ArdourUnderTest::isPluginWindowShown()
{
    const auto w = findPluginWindow();
    return w.has_value() && w->viewable;
}

juce::Rectangle<int> ArdourUnderTest::getPluginView()
{
    const auto w = findPluginWindow();

    if (! w.has_value() || ! w->viewable)
        return {};

    // Ardour's toolbar sits above the child window that holds the editor.
    for (const auto& child : e2e::windows::childrenOf (w->id))
        if (child.width > 100 && child.height > 100)
            return boundsOf (child);

    return {};
}

testing::AssertionResult ArdourUnderTest::waitForPage (int timeoutMs)
{
    return e2e::waitFor ("the plug-in's window to show the page, holding still",
                         e2e::x::showsSettledPage ([this] { return getPluginView(); }), timeoutMs);
}

testing::AssertionResult ArdourUnderTest::openPluginWindow()
{
    auto opened = e2e::perform (e2e::Step ("double-click on the plug-in in the mixer strip", [this] { e2e::x::doubleClick (pluginInStrip); })
                                    .until ("the plug-in's window to show", [this] { return isPluginWindowShown() || ! isRunning(); })
                                    .reportingWhatWasSeen ([this] { return "Ardour " + juce::String (isRunning() ? "runs" : "has ended"); }));
    shownAt = juce::Time::getMillisecondCounter();

    if (! isRunning())
        return testing::AssertionFailure() << howItEnded();

    return opened;
}

testing::AssertionResult ArdourUnderTest::closePluginWindow()
{
    const auto w = findPluginWindow();

    if (! w.has_value() || ! w->viewable)
        return testing::AssertionFailure() << "no plug-in window to close";

    // Ardour takes a window closed within moments of its showing for one still shown, and the
    // next double-click hides it (its own plug-in windows too): a user's closing comes later.
    const auto shownFor = static_cast<int> (juce::Time::getMillisecondCounter() - shownAt);

    if (shownFor < 500)
        e2e::watchFor (500 - shownFor);

    // Openbox's close button, the last on the right of the title bar above the window.
    const juce::Point<int> closeButton (w->x + w->width - 10, w->y - 11);
    auto closed = e2e::perform (e2e::Step ("click on the plug-in window's close button", [closeButton] { e2e::x::click (closeButton); })
                                    .until ("the plug-in's window to hide", [this] { return ! isPluginWindowShown() || ! isRunning(); }));

    if (! isRunning())
        return testing::AssertionFailure() << howItEnded();

    return closed;
}

void ArdourUnderTest::setParameter (int number, float normalised)
{
    osc->send ("/strip/plugin/parameter", { 1, 1, number, normalised });
}

std::optional<float> ArdourUnderTest::getParameter (int number)
{
    // One answer a parameter: strip, plug-in, number, name, flags, type, range, ..., value.
    for (const auto& m : osc->ask ("/strip/plugin/descriptor", { 1, 1 }))
        if (m.address == "/strip/plugin/descriptor" && m.arguments.size() >= 11 && static_cast<int> (m.arguments[2]) == number)
            return static_cast<float> (m.arguments.back());

    return std::nullopt;
}

std::optional<float> ArdourUnderTest::transportSpeed()
{
    for (const auto& m : osc->ask ("/transport_speed", {}, 50, 1000))
        if (m.address == "/transport_speed" && ! m.arguments.empty())
            return static_cast<float> (m.arguments.front());

    return std::nullopt;
}

std::optional<juce::int64> ArdourUnderTest::playhead()
{
    for (const auto& m : osc->ask ("/transport_frame", {}, 50, 1000))
        if (m.address == "/transport_frame" && ! m.arguments.empty())
            return static_cast<juce::int64> (m.arguments.front());

    return std::nullopt;
}

void ArdourUnderTest::stopAndGoToStart()
{
    osc->send ("/transport_stop");
    osc->send ("/goto_start");
}

std::optional<int> ArdourUnderTest::markers()
{
    // To the nanosecond: two saves can come within a second.
    const auto savedAt = [this] {
        std::error_code error;
        return std::filesystem::last_write_time (sessionFile.getFullPathName().toStdString(), error);
    };
    const auto savedBefore = savedAt();
    osc->send ("/save_state");

    if (! e2e::waitFor (
            "Ardour to save the session", [&] { return savedAt() != savedBefore; }, 10000))
        return std::nullopt;

    // Written whole once it parses.
    std::unique_ptr<juce::XmlElement> session;

    if (! e2e::waitFor (
            "the saved session to read", [&] { return (session = juce::parseXML (sessionFile)) != nullptr; }, 5000))
        return std::nullopt;

    int count = 0;

    if (auto* locations = session->getChildByName ("Locations"))
        for (auto* location : locations->getChildWithTagNameIterator ("Location"))
            if (location->getStringAttribute ("flags").contains ("IsMark"))
                ++count;

    return count;
}

std::vector<e2e::proc::Process> ArdourUnderTest::webViewProcesses()
{
    std::vector<e2e::proc::Process> result;

    for (const auto& helper : e2e::proc::webViewHelpersOf (pid))
        for (const auto& p : e2e::proc::helperTree (helper))
            result.push_back (p);

    return result;
}
