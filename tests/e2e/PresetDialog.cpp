#include "PresetDialog.h"

#include "support/MessageThread.h"
#include "support/XSession.h"

namespace presetDialog
{
namespace
{
const juce::String title ("Load a Tolvane preset");
}

juce::StringArray shown()
{
    return e2e::x::windowsTitled (title);
}

juce::String waitForOne (int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100, e2e::pause (100))
        if (const auto ids = shown(); ! ids.isEmpty())
        {
            // A moment for a second one to show, and for the first to take input.
            e2e::pause (1000);
            const auto now = shown();
            return now.size() == 1 ? now[0] : juce::String();
        }

    return {};
}

bool waitUntilNoneShown (int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100, e2e::pause (100))
        if (shown().isEmpty())
            return true;

    return false;
}

bool choose (const juce::String& dialog, const juce::File& file)
{
    // A dialog that has only just shown may not take the keys yet: again, until it closes.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        e2e::x::focus (dialog);
        e2e::x::key ("ctrl+l");
        e2e::pause (300);
        e2e::x::paste (file.getFullPathName());
        e2e::pause (500);
        e2e::x::key ("Return");

        if (waitUntilNoneShown (attempt < 3 ? 5000 : 20000))
            return true;
    }

    return false;
}
} // namespace presetDialog
