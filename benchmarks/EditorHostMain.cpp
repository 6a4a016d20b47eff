// tolvane_editor_host: the built Tolvane Delay VST3, loaded from disk by JUCE's VST3 hosting
// code as a DAW loads it, with its editor open in a window of its own until the program is
// asked to quit (SIGINT, which JUCE's own handler takes). It plays no audio: the editor sits idle, as in a DAW whose
// transport is stopped. Used by benchmarks/editor-cpu.py.
//
// --automate <id> plays back host automation of one parameter (the plug-in's ID, "fb", "mix",
// ...) or, with "all", of all twenty, while the editor is open (HostAutomation.h).

#include "HostAutomation.h"
#include "HostedPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class EditorHost : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Tolvane editor host"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        plugin = hosted::load (hosted::builtBundle(), 48000.0, 480);
        plugin->prepareToPlay (48000.0, 480);

        window = std::make_unique<juce::DocumentWindow> ("Tolvane Delay (VST3)", juce::Colours::black,
                                                         juce::DocumentWindow::closeButton);
        window->setContentOwned (plugin->createEditorIfNeeded(), true);
        window->setTopLeftPosition (20, 20);
        window->setVisible (true);

        const auto args = juce::StringArray::fromTokens (commandLine, true);
        const auto automate = args.indexOf ("--automate");

        if (automate >= 0)
            automation = std::make_unique<HostAutomation> (*plugin, args[automate + 1]);
    }

    void shutdown() override
    {
        automation = nullptr;
        window = nullptr;

        if (plugin != nullptr)
            plugin->releaseResources();

        plugin = nullptr;
    }

    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::DocumentWindow> window;
    std::unique_ptr<HostAutomation> automation;
};
} // namespace

START_JUCE_APPLICATION (EditorHost)
