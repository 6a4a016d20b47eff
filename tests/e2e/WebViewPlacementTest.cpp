// The web view's own native window stays on the editor when the editor moves inside its
// top-level window, as the standalone program moves it: its window puts a bar ("Audio input
// is muted...") above the editor and lays itself out after the editor has joined it, and
// takes the bar away again when the input is unmuted. A native window left behind covers the
// program's own bar and border and leaves the editor's top uncovered.

#include "TolvaneAudioProcessor.h"
#include "TolvaneAudioProcessorEditor.h"
#include "support/MessageThread.h"
#include "support/Steps.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
// A bar above the editor, as the standalone program's window holds its editor.
class BarAndEditor : public juce::Component
{
public:
    static constexpr int barHeight = 30;

    explicit BarAndEditor (juce::AudioProcessorEditor* e) : editor (e)
    {
        addAndMakeVisible (bar);
        addAndMakeVisible (*editor);
        layOut();
    }

    void showBar (bool shouldShow)
    {
        bar.setVisible (shouldShow);
        layOut();
    }

    juce::AudioProcessorEditor& getEditor() { return *editor; }

private:
    struct Bar : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::lightgoldenrodyellow); }
    };

    void layOut()
    {
        const auto top = bar.isVisible() ? barHeight : 0;
        bar.setBounds (0, 0, editor->getWidth(), barHeight);
        editor->setTopLeftPosition (0, top);
        setSize (editor->getWidth(), editor->getHeight() + top);
    }

    Bar bar;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Native windows of `size` on the screen, by their place, from the X server's window tree.
std::vector<juce::Point<int>> nativeWindowsOfSize (juce::Rectangle<int> size)
{
    juce::ChildProcess xwininfo;
    std::vector<juce::Point<int>> found;

    if (! xwininfo.start (juce::StringArray { "xwininfo", "-root", "-tree" }))
        return found;

    // ...  728x787+4+60  +279+150
    const std::regex geometry (R"((\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+))");

    for (const auto& line : juce::StringArray::fromLines (xwininfo.readAllProcessOutput()))
    {
        std::smatch m;
        const auto text = line.toStdString();

        if (std::regex_search (text, m, geometry) && std::stoi (m[1]) == size.getWidth() && std::stoi (m[2]) == size.getHeight())
            found.emplace_back (std::stoi (m[3]), std::stoi (m[4]));
    }

    return found;
}

class WebViewPlacement : public ::testing::Test
{
protected:
    WebViewPlacement()
    {
        e2e::onMessageThread ([this] {
            processor = std::make_unique<TolvaneAudioProcessor>();
            auto* content = new BarAndEditor (processor->createEditor());
            window = std::make_unique<juce::DocumentWindow> ("Tolvane Delay", juce::Colours::black, juce::DocumentWindow::closeButton);
            window->setContentOwned (content, true);
            window->setTopLeftPosition (20, 20);
            window->setVisible (true);
        },
                              "opening the editor below a bar");
    }

    ~WebViewPlacement() override
    {
        e2e::onMessageThread ([this] {
            window = nullptr;
            processor = nullptr;
        },
                              "closing the editor");
    }

    BarAndEditor& content() { return *dynamic_cast<BarAndEditor*> (window->getContentComponent()); }

    juce::Rectangle<int> editorOnScreen()
    {
        return e2e::onMessageThread ([this] { return content().getEditor().getScreenBounds(); });
    }

    // Whether the editor's area on the screen is covered by a native window of its size.
    bool webViewWindowCoversTheEditor()
    {
        const auto editor = editorOnScreen();
        const auto places = nativeWindowsOfSize (editor);
        return std::find (places.begin(), places.end(), editor.getPosition()) != places.end();
    }

    // Waits until the page shows, holding still, and its window has taken the page's shape.
    testing::AssertionResult waitForPage()
    {
        const auto settled = e2e::x::showsSettledPage ([this] { return editorOnScreen(); });

        return e2e::waitFor (
            "the page to show, holding still, on the editor",
            [&] { return webViewWindowCoversTheEditor() && settled(); }, 30000);
    }

    std::unique_ptr<TolvaneAudioProcessor> processor;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

TEST_F (WebViewPlacement, ThePageWindowMovesWithTheEditorWhenTheBarAboveGoes)
{
    ASSERT_TRUE (waitForPage()) << "the page shows on the editor below the bar";
    const auto below = editorOnScreen();

    e2e::onMessageThread ([this] { content().showBar (false); });
    const auto moved = editorOnScreen();
    ASSERT_EQ (moved, below.translated (0, -BarAndEditor::barHeight)) << "the editor moved up, keeping its size";

    EXPECT_TRUE (e2e::waitFor (
        "the page's native window to move to the editor", [&] { return webViewWindowCoversTheEditor(); }, 5000));
    EXPECT_TRUE (waitForPage()) << "the page shows in the editor's new place";
    e2e::x::save (e2e::x::capture (window->getScreenBounds()), "web-view-placement-bar-gone");

    e2e::onMessageThread ([this] { content().showBar (true); });
    EXPECT_TRUE (e2e::waitFor (
        "the page's native window to follow the editor down below the bar again",
        [&] { return webViewWindowCoversTheEditor(); }, 5000));
}
