// tolvane_no_display_host: what a host does on a machine without a display (DISPLAY unset),
// such as a render server or a session over SSH: loads the built VST3, processes audio
// through it, then asks for its window, as a DAW does when the user opens it. The audio must
// come out, and the window must fail quietly: no crash, no hang. Exits 0 when the audio came
// out and the host got through opening and closing the window; run by no_display_test.py.

#include <juce_gui_basics/juce_gui_basics.h>

#include "HostedPlugin.h"

#include <cmath>
#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

bool processesAudio (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (sampleRate, blockSize);

    // An impulse, fully wet: its first echo arrives within the buffer.
    juce::AudioBuffer<float> audio (2, (int) sampleRate);
    audio.clear();
    audio.setSample (0, 0, 1.0f);
    audio.setSample (1, 0, 1.0f);
    hosted::findParameter (plugin, "mix")->setValueNotifyingHost (1.0f);
    hosted::processInBlocks (plugin, audio, blockSize);

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (channel, i)))
                return false;

    return audio.getMagnitude (blockSize, audio.getNumSamples() - blockSize) > 0.01f;
}

class NoDisplayHost final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "tolvane_no_display_host"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        plugin = hosted::load (hosted::builtBundle(), sampleRate, blockSize);

        if (! processesAudio (*plugin))
        {
            std::cout << "FAIL: no echo came out of the plug-in" << std::endl;
            setApplicationReturnValue (1);
            quit();
            return;
        }

        std::cout << "the plug-in loaded and processed audio" << std::endl;

        window = std::make_unique<juce::DocumentWindow> ("Tolvane Delay (VST3)", juce::Colours::black, juce::DocumentWindow::closeButton);
        window->setContentOwned (plugin->createEditorIfNeeded(), true);
        window->setVisible (true);

        // Long enough for a web view helper to start and give up.
        juce::Timer::callAfterDelay (3000, [this] {
            window = nullptr;
            plugin->releaseResources();
            plugin = nullptr;
            std::cout << "the window was opened and closed" << std::endl;
            quit();
        });
    }

    void shutdown() override
    {
        window = nullptr;
        plugin = nullptr;
    }

private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

START_JUCE_APPLICATION (NoDisplayHost)
