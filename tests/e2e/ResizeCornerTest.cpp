// The window's bottom-right corner, dragged with the mouse as a user drags it, resizes the
// plug-in's window in a host and the standalone program's window: the page's shape and the
// size limits hold, and the new scale is kept in the settings file and in the plug-in's state.

#include "PluginWindowFixture.h"
#include "StandaloneUnderTest.h"
#include "support/XSession.h"

#include "support/Steps.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace
{
// Just inside the window's bottom-right corner, where a user takes it.
juce::Point<int> cornerOf (juce::Rectangle<int> view)
{
    return view.getBottomRight() - juce::Point<int> (4, 4);
}

// The scale of a window `width` wide as the settings file and the state block write it.
juce::String scaleText (int width)
{
    juce::XmlElement element ("scale");
    element.setAttribute ("s", static_cast<double> (juce::jlimit (0.6f, 1.8f, static_cast<float> (width) / 750.0f)));
    return element.getStringAttribute ("s");
}

juce::String scaleInSettingsFile()
{
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tolvane Delay/settings.xml");
    const auto xml = juce::XmlDocument::parse (file);
    return xml != nullptr ? xml->getStringAttribute ("windowScale2") : juce::String();
}

// The scale in a state block of the plug-in's.
juce::String scaleInState (const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    return xml != nullptr ? xml->getStringAttribute ("uiScale") : juce::String();
}

// The scale in the state that a VST3 host keeps: the plug-in's block is inside the component's
// own state, which the test host keeps as base64 text.
juce::String scaleInHostState (const juce::MemoryBlock& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock componentState;

    if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText()))
        return {};

    const std::string bytes (static_cast<const char*> (componentState.getData()), componentState.getSize());
    const std::string attribute = "uiScale=\"";
    const auto start = bytes.find (attribute);
    const auto end = start == std::string::npos ? start : bytes.find ('"', start + attribute.size());

    return end == std::string::npos ? juce::String() : juce::String (bytes.substr (start + attribute.size(), end - start - attribute.size()));
}

// The page's shape, as a fresh window of the page's size has it: height follows width.
bool hasThePagesShape (juce::Rectangle<int> view, juce::Rectangle<int> fresh)
{
    const auto height = static_cast<double> (view.getWidth()) * fresh.getHeight() / fresh.getWidth();
    return std::abs (view.getHeight() - height) <= 2.5;
}

class PluginCorner : public PluginWindowFixture
{
protected:
    // Drags the corner to `to` and waits until the window holds still at a size other than
    // `from`'s with that size's scale written; returns the window's new place.
    juce::Rectangle<int> dragCornerTo (juce::Rectangle<int> from, juce::Point<int> to)
    {
        e2e::x::drag (cornerOf (from), to, 15);
        juce::Rectangle<int> view;

        const auto settled = e2e::waitFor ("the window to take a new size with its scale in the settings file", [&] {
            view = editor.getViewOnScreen();
            return view.getWidth() != from.getWidth() && scaleInSettingsFile() == scaleText (view.getWidth());
        });

        EXPECT_TRUE (settled) << "the window is " << view.getWidth() << " wide, the settings file says "
                              << scaleInSettingsFile();
        return view;
    }
};
} // namespace

TEST_F (PluginCorner, DraggingTheCornerResizesTheWindowInThePagesShapeAndKeepsTheScale)
{
    const auto fresh = editor.getViewOnScreen();
    juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tolvane Delay/settings.xml").deleteFile();

    const auto smaller = dragCornerTo (fresh, cornerOf (fresh) - juce::Point<int> (150, 150));
    e2e::x::save (e2e::x::capture (smaller), "plugin-window-corner-dragged");

    EXPECT_EQ (smaller.getPosition(), fresh.getPosition()) << "the window's top-left corner stays";
    EXPECT_GT (smaller.getWidth(), 450);
    EXPECT_LT (smaller.getWidth(), fresh.getWidth() - 100) << "the drag made the window smaller";
    EXPECT_TRUE (hasThePagesShape (smaller, fresh)) << smaller.toString() << ", fresh " << fresh.toString();
    EXPECT_EQ (scaleInHostState (editor.getState()), scaleText (smaller.getWidth())) << "the plug-in's state carries the scale";
    EXPECT_TRUE (editor.waitForPage()) << "the page fills the smaller window";

    // Far past the smallest size: the window stops at scale 0.6.
    const auto smallest = dragCornerTo (smaller, smaller.getPosition() + juce::Point<int> (60, 60));
    EXPECT_EQ (smallest.getWidth(), 450);
    EXPECT_TRUE (hasThePagesShape (smallest, fresh)) << smallest.toString() << ", fresh " << fresh.toString();
    EXPECT_EQ (scaleInSettingsFile(), "0.6000000238418579");
    EXPECT_EQ (scaleInHostState (editor.getState()), "0.6000000238418579");
}

TEST (StandaloneCorner, DraggingTheCornerResizesTheWindowInThePagesShapeAndKeepsTheScale)
{
    StandaloneUnderTest program;
    ASSERT_TRUE (program.waitForPage()) << "the program's window shows no page";
    const auto fresh = program.getView();
    const auto settings = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tolvane Delay/settings.xml");
    settings.deleteFile();

    e2e::x::drag (cornerOf (fresh), cornerOf (fresh) - juce::Point<int> (150, 150), 15);

    // The web view's window keeps its top-left corner.
    juce::Rectangle<int> view;
    const auto settled = e2e::waitFor (
        "the window to take a new size with its scale in the settings file", [&] {
            for (const auto& w : StandaloneUnderTest::windowsOnScreen())
                if (w.getPosition() == fresh.getPosition() && w != fresh)
                    view = w;

            return ! view.isEmpty() && scaleInSettingsFile() == scaleText (view.getWidth());
        },
        20000);

    e2e::x::save (e2e::x::capture (program.getWholeWindow()), "standalone-corner-dragged");
    ASSERT_TRUE (settled) << "the window is " << view.toString() << ", the settings file says " << scaleInSettingsFile();
    EXPECT_GT (view.getWidth(), 450);
    EXPECT_LT (view.getWidth(), fresh.getWidth() - 100) << "the drag made the window smaller";
    EXPECT_TRUE (hasThePagesShape (view, fresh)) << view.toString() << ", fresh " << fresh.toString();

    // Closed by its close button, the program keeps the sound, with the scale, for its next start.
    program.viewResized (view);
    const auto status = program.closeWindow();
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    const auto stored = juce::XmlDocument::parse (StandaloneUnderTest::settingsFile());
    ASSERT_NE (stored, nullptr) << "no settings file";
    juce::MemoryBlock state;

    for (const auto* entry : stored->getChildIterator())
        if (entry->getStringAttribute ("name") == "filterState")
            state.fromBase64Encoding (entry->getStringAttribute ("val"));

    EXPECT_EQ (scaleInState (state), scaleText (view.getWidth())) << "the program's saved sound carries the scale";
}
