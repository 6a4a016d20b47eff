#include "PresetWindowInput.h"

#include "PageLayout.h"
#include "PresetDialog.h"
#include "support/Steps.h"
#include "support/XSession.h"

PresetWindowInput::PresetWindowInput (std::function<juce::Rectangle<int>()> viewOnScreen)
    : view (std::move (viewOnScreen))
{
}

juce::Rectangle<int> PresetWindowInput::box (const juce::String& selector)
{
    return PageLayout::get().boxOf (selector, view());
}

testing::AssertionResult PresetWindowInput::open()
{
    const auto field = box ("#pwName");
    const auto before = e2e::x::capture (field);
    return e2e::perform (e2e::Step ("click on \"Save / Load\"", [&] { e2e::x::click (box ("#psOpen").getCentre()); })
                             .until ("the preset window's name field to show", e2e::x::differsFrom (field, before)));
}

testing::AssertionResult PresetWindowInput::saveAs (const juce::String& name)
{
    // The window focuses its name field as it opens.
    const auto field = box ("#pwName");
    const auto before = e2e::x::capture (field);

    if (auto typed = e2e::perform (e2e::Step ("typing \"" + name + "\"", [&] { e2e::x::type (name); })
                                       .until ("the name to show in the name field", e2e::x::differsFrom (field, before), 5000)
                                       .undoing ([&] { e2e::x::click (field.getCentre()); }));
        ! typed)
        return typed;

    e2e::x::key ("Return");
    return testing::AssertionSuccess();
}

testing::AssertionResult PresetWindowInput::scrollListToItsEnd()
{
    // The list may already show its end, so what is waited for is that it holds still: the
    // wheel's scroll is drawn within the first captures.
    e2e::x::wheel (box ("#pwList").getCentre(), -10);
    return e2e::waitFor ("the preset list to hold still after the wheel", e2e::x::holdsStill (box ("#pwList")));
}

testing::AssertionResult PresetWindowInput::pickUsersPreset()
{
    if (auto scrolled = scrollListToItsEnd(); ! scrolled)
        return scrolled;

    e2e::x::click (box ("#pwList .prow:last-child .pick").getCentre());
    return testing::AssertionSuccess();
}

testing::AssertionResult PresetWindowInput::deleteUsersPreset()
{
    if (auto scrolled = scrollListToItsEnd(); ! scrolled)
        return scrolled;

    // The page disarms the button 2.5 s after the first click: the wait for "Delete?" is
    // short, and a late second click arms it again instead of deleting; so it is not retried.
    const auto button = box ("#pwList .del");
    const auto row = button.withLeft (box ("#pwList").getX());
    const auto before = e2e::x::capture (row);
    e2e::x::click (button.getCentre());

    if (auto armed = e2e::x::waitForChange (row, before, 2000); ! armed)
        return armed << " (the row's button did not ask \"Delete?\")";

    e2e::x::click (button.getCentre());
    return testing::AssertionSuccess();
}

testing::AssertionResult PresetWindowInput::loadFile (const juce::File& file)
{
    // Beside the button the page notes what it loaded.
    const auto button = box ("#pwLoad");
    const auto note = button.withLeft (button.getRight() + 12).withRight (box ("#pwList").getRight());
    const auto before = e2e::x::capture (note);

    if (auto opened = e2e::perform (e2e::Step ("click on \"Load preset file…\"", [&] { e2e::x::click (button.getCentre()); })
                                        .until (
                                            "a file dialog to show", [] { return ! presetDialog::shown().isEmpty(); }, 20000));
        ! opened)
        return opened;

    const auto dialog = presetDialog::waitForOne();

    if (dialog.isEmpty())
        return testing::AssertionFailure() << "no single file dialog showed";

    if (auto chosen = presetDialog::choose (dialog, file); ! chosen)
        return chosen;

    return e2e::x::waitForChange (note, before);
}
