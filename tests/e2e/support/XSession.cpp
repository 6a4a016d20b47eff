/*
 * Drives the X display by running xdotool as a child program for each action, and reads pixels
 * through grabScreen into juce::Images. Every tool goes through runToolFor, which sends the tool's
 * output to a temporary file, waits up to 10 s for it and reports failures to gtest. Screen
 * conditions are closures for waitFor. differsFrom compares against a fixed image, while
 * holdsStill and showsSettledPage go through comparedOverTime. That function keeps its earlier
 * capture inside the closure, so a freshly made condition starts with no baseline.
 */
#include "XSession.h"

#include "ChildProgram.h"
#include "GuiTestProgram.h"
#include "MessageThread.h"
#include "ScreenGrab.h"
#include "Steps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e::x
{
namespace
{
// Runs the tool with its output going to a file, and with no descriptor of ours but the
// standard ones: a pipe to it could be inherited by a program that the code under test starts
// meanwhile (a file dialog), which would hold it open, and reading it to its end would then
// wait as long as that program runs. Returns the output; nothing when the tool could not run
// or failed (with a failure of the test unless `mayFail`).
std::optional<juce::String> runToolFor (const juce::StringArray& command, bool mayFail = false)
{
    // The name carries the millisecond counter, and the file is deleted on every path once the
    // tool has ended.
    const auto outputFile = temporaryHome().getChildFile ("tool-output-" + juce::String (juce::Time::getMillisecondCounter()) + ".txt");
    const auto pid = startProgram (command, outputFile);

    if (pid < 0)
    {
        ADD_FAILURE() << "could not start " << command.joinIntoString (" ");
        return std::nullopt;
    }

    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    // Polls with WNOHANG every 2 ms so that a hung tool can be cut off at 10 s. It is then killed
    // with SIGKILL and reaped with a blocking waitpid, so no zombie is left.
    while (waitpid (pid, &status, WNOHANG) != pid)
    {
        if (std::chrono::steady_clock::now() > end)
        {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            outputFile.deleteFile();
            ADD_FAILURE() << command.joinIntoString (" ") << " did not finish within 10 s";
            return std::nullopt;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    // The output is read before the exit status is judged, so a failure report can include what
    // the tool printed.
    const auto output = outputFile.loadFileAsString();
    outputFile.deleteFile();

    // A tool ended by a signal or with a nonzero exit code gives nothing. mayFail silences only
    // this case; a start failure or a timeout always fails the test.
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
    {
        if (! mayFail)
            ADD_FAILURE() << command.joinIntoString (" ") << " failed (" << status << "): " << output;

        return std::nullopt;
    }

    return output;
}

bool runTool (const juce::StringArray& command)
{
    return runToolFor (command).has_value();
}

void xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    runTool (command);
}

juce::String coordinate (int v) { return juce::String (v); }
} // namespace

std::optional<juce::String> outputOf (const juce::StringArray& command, bool mayFail)
{
    return runToolFor (command, mayFail);
}

void moveTo (juce::Point<int> p)
{
    xdotool ({ "mousemove", coordinate (p.x), coordinate (p.y) });
}

void click (juce::Point<int> p)
{
    xdotool ({ "mousemove", coordinate (p.x), coordinate (p.y), "click", "1" });
}

// Moves the pointer first, then sends two presses 60 ms apart.
void doubleClick (juce::Point<int> p)
{
    xdotool ({ "mousemove", coordinate (p.x), coordinate (p.y), "click", "--repeat", "2", "--delay", "60", "1" });
}

// The button stays down until release, which lets it go wherever the pointer is by then.
void pressAt (juce::Point<int> p)
{
    xdotool ({ "mousemove", coordinate (p.x), coordinate (p.y), "mousedown", "1" });
}

void release()
{
    xdotool ({ "mouseup", "1" });
}

// Points are linear in integer steps: from (0,0) to (100,50) in 10 steps, step 3 moves to (30,15),
// and the last step lands exactly on `to`. With 0 steps the press and release both happen at
// `from`. Each move is followed by a 20 ms pause.
void drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    pressAt (from);

    for (int i = 1; i <= steps; ++i)
    {
        const auto p = from + (to - from) * i / steps;
        moveTo (p);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    release();
}

void wheel (juce::Point<int> p, int steps)
{
    // X buttons 4 and 5 are the wheel's up and down, and each repeat is one step 30 ms apart, so
    // wheel (p, -3) sends three clicks of button 5.
    const auto button = steps > 0 ? "4" : "5";
    xdotool ({ "mousemove", coordinate (p.x), coordinate (p.y),
               "click", "--repeat", juce::String (std::abs (steps)), "--delay", "30", button });
}

void type (const juce::String& text)
{
    // Sends 40 ms between keystrokes.
    xdotool ({ "type", "--delay", "40", text });
}

void key (const juce::String& keyName)
{
    xdotool ({ "key", keyName });
}

// The title is anchored, and its backslashes are escaped before ., ( and ), so the escapes added
// for those characters are not doubled: the title a.b becomes ^a\.b$.
juce::StringArray windowsTitled (const juce::String& title)
{
    // xdotool takes the name as a regular expression, and finds nothing with status 1.
    const auto pattern = "^" + title.replace ("\\", "\\\\").replace (".", "\\.").replace ("(", "\\(").replace (")", "\\)") + "$";
    const auto found = runToolFor ({ "xdotool", "search", "--onlyvisible", "--name", pattern }, true);
    // One window ID per line; empty lines, such as the one after the trailing newline, are
    // dropped.
    auto ids = juce::StringArray::fromLines (found.value_or (juce::String()));
    ids.removeEmptyStrings();
    return ids;
}

int processOf (const juce::String& window)
{
    // An empty output, a failed run or a non-numeric reply gives 0 through getIntValue.
    return runToolFor ({ "xdotool", "getwindowpid", window }, true).value_or (juce::String()).trim().getIntValue();
}

void focus (const juce::String& window)
{
    // --sync makes xdotool wait until the focus has moved before it returns.
    xdotool ({ "windowfocus", "--sync", window });
}

testing::AssertionResult keyboardSettles (int timeoutMs)
{
    const auto focusNow = [] { return runToolFor ({ "xdotool", "getwindowfocus", "-f" }, true).value_or (juce::String()).trim(); };
    auto focused = focusNow();
    auto since = juce::Time::getMillisecondCounter();

    // Each poll runs xdotool, and any change of focus restarts the 500 ms clock, so focus flipping
    // A, B, A holds only 500 ms after the last flip. The unsigned millisecond subtraction stays
    // right across the counter's wrap.
    return waitFor (
        "the keyboard focus to settle", [&] {
            if (const auto now = focusNow(); now != focused)
            {
                focused = now;
                since = juce::Time::getMillisecondCounter();
            }

            return juce::Time::getMillisecondCounter() - since >= 500;
        },
        timeoutMs);
}

juce::Image capture (juce::Rectangle<int> area)
{
    std::vector<std::uint32_t> pixels;

    // On failure the test failure is added and a null Image is returned.
    if (! grabScreen (area.getX(), area.getY(), area.getWidth(), area.getHeight(), pixels))
    {
        ADD_FAILURE() << "could not capture the screen at " << area.toString();
        return {};
    }

    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    // grabScreen gives row-major 0xAARRGGBB pixels, which juce::Colour takes as they are, always
    // opaque.
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            data.setPixelColour (x, y, juce::Colour (pixels[static_cast<size_t> (y * area.getWidth() + x)]));

    return image;
}

testing::AssertionResult waitForChange (juce::Rectangle<int> area, const juce::Image& before, int timeoutMs)
{
    return waitFor ("the screen at " + area.toString() + " to change", differsFrom (area, before), timeoutMs);
}

std::function<bool()> differsFrom (juce::Rectangle<int> area, const juce::Image& before)
{
    // before is held by the closure, so the caller's copy may go out of scope. A pixel counts as
    // changed when a channel moves by more than 24, and more than 40 such pixels count as a
    // change.
    return [area, before] { return countDifferentPixels (capture (area), before, 24) > 40; };
}

namespace
{
// Compares each capture with one taken at least 300 ms before it.
std::function<bool()> comparedOverTime (std::function<juce::Rectangle<int>()> area, std::function<bool (const juce::Image&, const juce::Image&)> holds)
{
    // A Shot whose image is invalid means there is no baseline yet.
    struct Shot
    {
        juce::Image image;
        juce::uint32 time = 0;
    };

    return [area, holds, earlier = Shot()]() mutable {
        const Shot now { capture (area()), juce::Time::getMillisecondCounter() };

        if (! earlier.image.isValid())
        {
            earlier = now;
            return false;
        }

        // Within 300 ms of the baseline the new capture is dropped and the baseline kept, so with
        // waitFor's 50 ms polls each comparison spans at least 300 ms.
        if (now.time - earlier.time < 300)
            return false;

        const auto result = holds (now.image, earlier.image);
        // After each comparison the new shot becomes the baseline, so each verdict is about
        // roughly the last 300 ms, not about change since the first call.
        earlier = now;
        return result;
    };
}
} // namespace

std::function<bool()> holdsStill (juce::Rectangle<int> area)
{
    // Up to 40 pixels may differ by more than 24 in a channel while the area still counts as
    // still.
    return comparedOverTime ([area] { return area; },
                             [] (const juce::Image& now, const juce::Image& before) { return countDifferentPixels (now, before, 24) <= 40; });
}

juce::Rectangle<int> geometryOf (const juce::String& window)
{
    // --shell prints KEY=VALUE lines. Keys missing after a failed run read as 0, giving an empty
    // rectangle at (0,0).
    const auto shell = runToolFor ({ "xdotool", "getwindowgeometry", "--shell", window }, true).value_or (juce::String());
    juce::StringPairArray values;

    for (const auto& line : juce::StringArray::fromLines (shell))
        values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

    return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
}

juce::File save (const juce::Image& image, const juce::String& name, const juce::File& folder)
{
    // A default File selects artifactsFolder(). An existing file is deleted first, because
    // FileOutputStream writes at the end of a file that already exists.
    const auto file = (folder == juce::File() ? artifactsFolder() : folder).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (! (out.openedOk() && png.writeImageToStream (image, out)))
        ADD_FAILURE() << "could not write " << file.getFullPathName();

    return file;
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    // Images of different bounds count as wholly different: a 10x10 image against a 20x20 one
    // gives 400.
    if (a.getBounds() != b.getBounds())
        return std::max (a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight());

    int count = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = da.getPixelColour (x, y), cb = db.getPixelColour (x, y);

            // Alpha is not compared, and a channel difference of exactly `tolerance` still counts
            // as the same.
            if (std::abs (ca.getRed() - cb.getRed()) > tolerance
                || std::abs (ca.getGreen() - cb.getGreen()) > tolerance
                || std::abs (ca.getBlue() - cb.getBlue()) > tolerance)
                ++count;
        }
    }

    return count;
}

int countPixels (const juce::Image& image, std::function<bool (juce::Colour)> test)
{
    int count = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (test (data.getPixelColour (x, y)))
                ++count;

    return count;
}

std::function<bool()> showsSettledPage (std::function<juce::Rectangle<int>()> area)
{
    return comparedOverTime (std::move (area), [] (const juce::Image& now, const juce::Image& before) {
        // The matches are exact with no tolerance, so a pixel one step off the background counts
        // as page. In a 400x300 area pageLike needs more than 60000 such pixels, and the
        // comparison with the earlier shot uses the default tolerance of 8.
        const auto background = juce::Colour (0xff0e061c);
        const auto pageLike = countPixels (now, [&] (juce::Colour c) { return c != background && c != juce::Colours::white; })
                              > now.getWidth() * now.getHeight() / 2;
        return pageLike && countDifferentPixels (now, before) < 2000;
    });
}

} // namespace e2e::x
