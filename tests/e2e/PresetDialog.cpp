#include "PresetDialog.h"

#include "support/Steps.h"
#include "support/XSession.h"

namespace presetDialog
{
namespace
{
const juce::String title ("Load a Tolvane preset");

// Whether `area` shows more than a blank window: a tenth of it differs from its corner.
bool drawn (const juce::Image& shot)
{
    if (! shot.isValid())
        return false;

    const auto corner = shot.getPixelAt (0, 0);
    const auto differing = e2e::x::countPixels (shot, [corner] (juce::Colour c) { return c != corner; });
    return differing > shot.getWidth() * shot.getHeight() / 10;
}

testing::AssertionResult waitUntilStill (const juce::String& what, juce::Rectangle<int> area)
{
    auto still = e2e::x::holdsStill (area);
    return e2e::waitFor (what, [&] { return still() && drawn (e2e::x::capture (area)); });
}
// The dialog as it is now, saved for the report of a step that it did not take.
juce::String pictured (juce::Rectangle<int> area)
{
    return "the dialog, pictured in " + e2e::x::save (e2e::x::capture (area), "file-dialog-" + juce::String (juce::Time::currentTimeMillis())).getFullPathName();
}
} // namespace

juce::StringArray shown()
{
    return e2e::x::windowsTitled (title);
}

juce::String waitForOne (int timeoutMs)
{
    if (! e2e::waitFor (
            "a file dialog to show", [] { return ! shown().isEmpty(); }, timeoutMs))
        return {};

    const auto first = shown()[0];

    if (! waitUntilStill ("the file dialog to draw itself and hold still", e2e::x::geometryOf (first)))
        return {};

    const auto now = shown();
    EXPECT_EQ (now.size(), 1) << "one file dialog is shown: " << now.joinIntoString (", ");
    return now.size() == 1 ? now[0] : juce::String();
}

testing::AssertionResult waitUntilNoneShown (int timeoutMs)
{
    return e2e::waitFor (
        "the file dialog to close", [] { return shown().isEmpty(); }, timeoutMs);
}

testing::AssertionResult choose (const juce::String& dialog, const juce::File& file)
{
    const auto area = e2e::x::geometryOf (dialog);

    if (area.isEmpty())
        return testing::AssertionFailure() << "the file dialog " << dialog << " is not on the screen";

    // The location field and what is typed into it show in the dialog's top strip; below it
    // the file list may still be filling in.
    const auto top = area.withHeight (juce::jmin (area.getHeight(), 120));
    auto before = e2e::x::capture (top);

    if (auto located = e2e::perform (e2e::Step ("Ctrl+L in the file dialog", [&] {
                                         e2e::x::focus (dialog);
                                         e2e::x::key ("ctrl+l");
                                     }).until ("the dialog to show its location field", e2e::x::differsFrom (top, before))
                                         .reportingWhatWasSeen ([area] { return pictured (area); }));
        ! located)
        return located;

    if (auto still = waitUntilStill ("the file dialog to hold still with its location field", area); ! still)
        return still;

    before = e2e::x::capture (top);

    if (auto pasted = e2e::perform (e2e::Step ("typing the path into the location field", [&] { e2e::x::type (file.getFullPathName()); })
                                        .until ("the path to show in the location field", e2e::x::differsFrom (top, before))
                                        .undoing ([] { e2e::x::key ("ctrl+a"); })
                                        .reportingWhatWasSeen ([area] { return pictured (area); }));
        ! pasted)
        return pasted;

    // Its completion may still open a list under the field; Enter must find it settled.
    if (auto still = waitUntilStill ("the file dialog to hold still with the path", area); ! still)
        return still;

    return e2e::perform (e2e::Step ("Enter in the file dialog", [] { e2e::x::key ("Return"); })
                             .until (
                                 "the dialog to close", [] { return shown().isEmpty(); }, 20000));
}
} // namespace presetDialog
