// The keyboard in Ardour's plug-in window, whose GTK 2 keeps the keyboard on a focus window of
// its own: after clicks on knobs the keys are Ardour's again, even with the pointer over the
// page (Space rolls and stops the transport, Home moves the playhead to the start); a click
// into one of the page's text fields gives the page the keyboard, so that what is typed there
// (Enter, Tab, Shift+Tab and Escape included) acts on the page and never on the user's session.

#include "ArdourFixture.h"
#include "PresetWindowInput.h"
#include "support/Steps.h"

#include <cmath>

namespace
{
class ArdourKeys : public ArdourFixture
{
protected:
    static void SetUpTestSuite() { startArdour ("keys"); }

    void SetUp() override
    {
        ArdourFixture::SetUp();
        ardour->stopAndGoToStart();
        ASSERT_TRUE (e2e::waitFor ("Ardour's transport to stop at the start", [] {
            return ardour->transportSpeed().value_or (1.0f) <= 0.0f && ardour->playhead() == 0;
        }));
    }

    testing::AssertionResult transportRolls (bool rolls)
    {
        return e2e::waitFor (
            rolls ? "Ardour's transport to roll" : "Ardour's transport to stop", [&] {
                const auto speed = ardour->transportSpeed();
                return speed.has_value() && (std::abs (*speed) > 0.0f) == rolls;
            },
            5000);
    }

    juce::File presetFile (const juce::String& name)
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
            .getChildFile ("Tolvane Delay/Presets/" + name + ".tolvane");
    }

    PresetWindowInput presetWindow { [] { return ardour->getPluginView(); } };
};
} // namespace

TEST_F (ArdourKeys, SpaceAndHomeOverThePageAfterClicksOnKnobsAreArdours)
{
    // Clicks, no drag, on one knob and then on another: the page hands the keyboard back
    // after each, and the pointer stays over it.
    for (const auto* knob : { "#k-mix", "#k-fb" })
    {
        e2e::x::click (box (knob).getCentre());
        ASSERT_TRUE (e2e::x::keyboardSettles());
    }

    e2e::x::key ("space");
    ASSERT_TRUE (transportRolls (true)) << "Space over the page starts Ardour's transport";
    ASSERT_TRUE (e2e::waitFor ("the playhead to move", [] { return ardour->playhead().value_or (0) > 0; }));

    e2e::x::key ("space");
    ASSERT_TRUE (transportRolls (false)) << "and stops it";

    e2e::x::key ("Home");
    EXPECT_TRUE (e2e::waitFor (
        "the playhead to go to the start", [] { return ardour->playhead() == 0; }, 5000))
        << "Home over the page moves Ardour's playhead";
}

TEST_F (ArdourKeys, APresetNameTypedIntoThePageIsThePagesEnterIncluded)
{
    const auto markersBefore = ardour->markers();
    ASSERT_TRUE (markersBefore.has_value()) << "the session's markers could not be read";

    ASSERT_TRUE (presetWindow.open());
    e2e::x::click (box ("#pwName").getCentre());
    ASSERT_TRUE (e2e::x::keyboardSettles());
    ASSERT_TRUE (presetWindow.saveAs ("Dub"));

    EXPECT_TRUE (e2e::waitFor (
        "the preset file Dub.tolvane", [&] { return presetFile ("Dub").existsAsFile(); }, 5000))
        << "typed into the name field and saved with Enter";
    EXPECT_EQ (ardour->playhead(), 0) << "Enter did not move Ardour's playhead";
    EXPECT_EQ (ardour->markers(), markersBefore) << "no key added a marker to the session";
    EXPECT_LE (ardour->transportSpeed().value_or (1.0f), 0.0f) << "the transport stays stopped";

    const auto window = box ("#pwList").getUnion (box ("#pwName"));
    const auto open = e2e::x::capture (window);
    e2e::x::key ("Escape");
    EXPECT_TRUE (e2e::waitFor ("the preset window to close", e2e::x::differsFrom (window, open), 5000));
}

TEST_F (ArdourKeys, TabAndShiftTabGoRoundThePresetWindowAndEscapeClosesIt)
{
    const auto markersBefore = ardour->markers();
    ASSERT_TRUE (markersBefore.has_value());
    ASSERT_TRUE (presetWindow.open());
    e2e::x::click (box ("#pwName").getCentre());
    ASSERT_TRUE (e2e::x::keyboardSettles());

    // Where the focus is shows only in the name field, which takes a letter typed there: Tab
    // (or Shift+Tab) and a letter, until the letter lands in the field, is a round of the
    // window's controls. WebKitGTK draws no focus ring for the other controls here.
    const auto field = box ("#pwName");
    const auto empty = e2e::x::capture (field);
    e2e::x::type ("a");
    ASSERT_TRUE (e2e::waitFor ("the letter to show in the name field", e2e::x::differsFrom (field, empty), 5000));
    ASSERT_TRUE (e2e::waitFor ("the name field to hold still", e2e::x::holdsStill (field)));

    const auto round = [&] (const juce::String& key, const juce::String& letter) {
        for (int presses = 1; presses <= 30; ++presses)
        {
            const auto before = e2e::x::capture (field);
            e2e::x::key (key);
            e2e::x::type (letter);

            if (e2e::waitFor ("the name field to take " + letter, e2e::x::differsFrom (field, before), 300))
                return presses;
        }

        return 0;
    };

    const auto forward = round ("Tab", "b");
    EXPECT_GT (forward, 3) << "Tab went round the window's controls back to the name field";
    EXPECT_EQ (round ("shift+Tab", "c"), forward) << "and Shift+Tab went round them backwards";

    const auto window = box ("#pwList").getUnion (field);
    const auto open = e2e::x::capture (window);
    e2e::x::key ("Escape");
    EXPECT_TRUE (e2e::waitFor ("the preset window to close", e2e::x::differsFrom (window, open), 5000));

    EXPECT_EQ (ardour->markers(), markersBefore) << "Tab did not add markers to the session";
    EXPECT_EQ (ardour->playhead(), 0);
}

TEST_F (ArdourKeys, AValueTypedIntoAKnobsFieldReachesArdour)
{
    const auto value = box ("#k-mix ~ .kval");
    const auto before = e2e::x::capture (value.expanded (10));
    ASSERT_TRUE (e2e::perform (e2e::Step ("double-click on Mix's value", [&] { e2e::x::doubleClick (value.getCentre()); })
                                   .until ("Mix's value field to open", e2e::x::differsFrom (value.expanded (10), before), 5000)));
    ASSERT_TRUE (e2e::x::keyboardSettles());
    e2e::x::type ("90");
    e2e::x::key ("Return");

    EXPECT_TRUE (e2e::waitFor (
        "Ardour to see Mix at 0.9", [] {
            return std::abs (ardour->getParameter (ArdourUnderTest::mixNumber).value_or (0.0f) - 0.9f) < 1.0e-3f;
        },
        5000))
        << ardour->getParameter (ArdourUnderTest::mixNumber).value_or (-1.0f);
    EXPECT_EQ (ardour->playhead(), 0) << "Enter did not move Ardour's playhead";

    ardour->setParameter (ArdourUnderTest::mixNumber, 0.4f);
}

// Last: Ardour killed with the plug-in's window open, as the out-of-memory killer or a crash
// ends it, leaves no program of the web view's helper in its temporary folder.
TEST_F (ArdourKeys, KilledArdourLeavesNoHelperProgram)
{
    ASSERT_FALSE (ardour->webViewProcesses().empty());
    ardour->kill();

    const auto left = ardour->getTemporaryFolder().findChildFiles (juce::File::findFiles, true, "*juce_linux_subprocess*");
    EXPECT_TRUE (left.isEmpty()) << left.getFirst().getFullPathName();
}
