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
};
} // namespace

TEST_F (PluginKeyboard, AfterAClickOnAKnobKeysGoToTheHostWhileTheNameFieldStillTakesTyping)
{
    // The host takes the keyboard back its own way: a JUCE host's window puts it on a window
    // of its own inside (its key proxy).
    e2e::x::click (box ("#k-fb").getCentre());
    ASSERT_TRUE (e2e::x::keyboardSettles());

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
