#include "PresetWindowInput.h"

#include "PageLayout.h"
#include "PresetDialog.h"
#include "support/MessageThread.h"
#include "support/XSession.h"

PresetWindowInput::PresetWindowInput (std::function<juce::Rectangle<int>()> viewOnScreen)
    : view (std::move (viewOnScreen))
{
}

juce::Rectangle<int> PresetWindowInput::box (const juce::String& selector)
{
    return PageLayout::get().boxOf (selector, view());
}

bool PresetWindowInput::open()
{
    const auto field = box ("#pwName");
    const auto before = e2e::x::capture (field);
    e2e::x::click (box ("#psOpen").getCentre());
    return e2e::x::waitForChange (field, before);
}

bool PresetWindowInput::saveAs (const juce::String& name)
{
    // The window focuses its name field as it opens; should the keys come before that, the
    // field is clicked and the name typed again.
    const auto field = box ("#pwName");

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto before = e2e::x::capture (field);
        e2e::x::type (name);

        if (e2e::x::waitForChange (field, before, 5000))
        {
            e2e::x::key ("Return");
            return true;
        }

        e2e::x::click (field.getCentre());
    }

    return false;
}

void PresetWindowInput::pickUsersPreset()
{
    e2e::x::wheel (box ("#pwList").getCentre(), -10);
    e2e::pause (300);
    e2e::x::click (box ("#pwList .prow:last-child .pick").getCentre());
}

bool PresetWindowInput::deleteUsersPreset()
{
    e2e::x::wheel (box ("#pwList").getCentre(), -10);
    e2e::pause (300);

    // The page disarms the button 2.5 s after the first click: the wait for "Delete?" is
    // short, and a late second click arms it again instead of deleting.
    const auto button = box ("#pwList .del");
    const auto row = button.withLeft (box ("#pwList").getX());
    const auto before = e2e::x::capture (row);
    e2e::x::click (button.getCentre());

    if (! e2e::x::waitForChange (row, before, 2000))
        return false;

    e2e::x::click (button.getCentre());
    return true;
}

bool PresetWindowInput::loadFile (const juce::File& file)
{
    // Beside the button the page notes what it loaded.
    const auto button = box ("#pwLoad");
    const auto note = button.withLeft (button.getRight() + 12).withRight (box ("#pwList").getRight());
    const auto before = e2e::x::capture (note);

    e2e::x::click (button.getCentre());
    const auto dialog = presetDialog::waitForOne();

    if (dialog.isEmpty())
        return false;

    return presetDialog::choose (dialog, file) && e2e::x::waitForChange (note, before);
}
