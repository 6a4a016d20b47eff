// The keyboard between the plug-in's page and the host, in the host's own window: after a
// click on a knob the page hands the keyboard back, and a key pressed then, with the pointer
// still over the plug-in, reaches the host's window (Space is a host's transport); a click
// into the preset name field still takes the typing into the page.

#include "PluginWindowFixture.h"
#include "support/XSession.h"

namespace
{
class PluginKeyboard : public PluginWindowFixture
{
protected:
    // The window that has the keyboard, as xdotool names it.
    juce::String keyboardWindow()
    {
        return e2e::x::outputOf ({ "xdotool", "getwindowfocus" }, true).value_or ("").trim();
    }
};
} // namespace

TEST_F (PluginKeyboard, AfterAClickOnAKnobKeysGoToTheHostWhileTheNameFieldStillTakesTyping)
{
    const auto hostWindow = editor.windowId();
    ASSERT_TRUE (hostWindow.isNotEmpty());

    e2e::x::click (box ("#k-fb").getCentre());
    ASSERT_TRUE (e2e::waitFor (
        "the host's window to get the keyboard back", [&] { return keyboardWindow() == hostWindow; }, 5000))
        << "the keyboard is with window " << keyboardWindow();

    // The pointer is still over the knob, as after any click.
    e2e::x::key ("space");
    EXPECT_TRUE (e2e::waitFor (
        "Space to reach the host's window", [&] { return editor.keysReceivedByTheWindow().contains ("spacebar"); }, 3000))
        << "keys the host's window got: " << editor.keysReceivedByTheWindow().joinIntoString (", ");

    ASSERT_TRUE (presetWindow.open());
    ASSERT_TRUE (presetWindow.saveAs ("Dub")) << "the name field takes the typing";
    EXPECT_TRUE (e2e::waitFor (
        "the preset to be saved", [&] { return presetFiles::file ("Dub").existsAsFile(); }, 5000));
    EXPECT_EQ (editor.keysReceivedByTheWindow(), juce::StringArray ("spacebar")) << "the typing stayed in the page";
}
