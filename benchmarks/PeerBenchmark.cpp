// Tolvane Delay next to a simpler Linux delay, in one host process: our VST3 bundle and Debian's
// Calf Vintage Delay (LV2, package calf-plugins), both loaded through JUCE's hosting code as a
// DAW loads them, fed the same noise at 48 kHz. Prints ns per stereo frame for ours with default
// settings, ours with every feature on, and Calf with its defaults, at blocks of 16, 64, 512
// and 4096 samples, and ours as a share of Calf's time.
//
// The machine may be busy, so the measurements are interleaved: every round times each
// configuration once, in turn, and the figures are medians over the rounds. The ratios are
// the medians of each round's ratio, which a load that changes between rounds barely moves;
// they are the figures to compare, more than the absolute times. Pin the program to one core:
//
//     taskset -c 2 build/benchmarks/tolvane_peer_benchmark [rounds] [bundle]
//
// The bundle is this build's unless another is given, say an older build's for a before and
// after. It prints and checks nothing else.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HostedPlugin.h"

namespace
{
constexpr double sampleRate = 48000.0;
// Short measurements in many rounds: a neighbour's load on a shared machine comes and goes
// over minutes, and a round's plug-ins are then timed within seconds of each other.
constexpr double secondsPerMeasurement = 2.0;
const char* const calfUri = "http://calf.sourceforge.net/plugins/VintageDelay";

// Our parameters by ID with the text a user would type: sync off, 500 ms, feedback 0.7,
// Heat 0.8, Wobble 1, Go Crazy 1, Ducking 0.5, Resonance 10 dB, ping-pong, Tape, Auto Gain,
// width 0.6, pan 0.3.
const std::vector<std::pair<const char*, const char*>> everythingOn {
    { "sync", "0" },
    { "time", "500" },
    { "fb", "0.7" },
    { "drive", "0.8" },
    { "wob", "1" },
    { "crazy", "1" },
    { "duck", "0.5" },
    { "res", "10" },
    { "pingpong", "1" },
    { "sat", "1" },
    { "satType", "Tape" },
    { "agc", "1" },
    { "width", "0.6" },
    { "pan", "0.3" },
};

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& identifier, int blockSize)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, identifier);

    if (found.isEmpty())
        return {};

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);

    if (plugin == nullptr)
        return {};

    plugin->enableAllBuses();
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    return plugin;
}

bool setEverythingOn (juce::AudioPluginInstance& plugin)
{
    for (const auto& [id, text] : everythingOn)
    {
        auto* parameter = hosted::findParameter (plugin, id);

        if (parameter == nullptr)
            return false;

        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }

    return true;
}

struct Configuration
{
    std::string plugin, settings;
    int blockSize;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> block;
    int sourceBlock = 0;
    std::vector<double> nsPerFrame;
};

// ns per frame for secondsPerMeasurement of noise through one configuration.
double measure (Configuration& c, const juce::AudioBuffer<float>& source)
{
    juce::MidiBuffer midi;
    const auto blocks = (int) (secondsPerMeasurement * sampleRate) / c.blockSize;
    const auto sourceBlocks = source.getNumSamples() / c.blockSize;
    const auto channels = c.block.getNumChannels();
    const auto t0 = std::chrono::steady_clock::now();

    // The copy of the input, as a host's callback would make it, is timed too: it costs the
    // same for every plug-in, and timing each call alone would add the clock's own cost.
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < channels; ++ch)
            c.block.copyFrom (ch, 0, source, ch % 2, c.sourceBlock * c.blockSize, c.blockSize);

        c.sourceBlock = (c.sourceBlock + 1) % sourceBlocks;
        c.instance->processBlock (c.block, midi);
    }

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
    return seconds * 1.0e9 / ((double) blocks * c.blockSize);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::vector<double> ratios (const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;

    for (size_t i = 0; i < a.size(); ++i)
        r.push_back (a[i] / b[i]);

    return r;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto rounds = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 31;
    const juce::String bundle = argc > 2 ? argv[2] : TOLVANE_VST3_BUNDLE;

    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;

    juce::AudioBuffer<float> source (2, 4096 * 16);
    juce::Random random (1234);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.25f);

    const int blockSizes[] = { 16, 64, 512, 4096 };
    std::vector<Configuration> configurations;

    for (const auto blockSize : blockSizes)
    {
        for (const auto* settings : { "defaults", "everything on" })
        {
            auto instance = load (vst3, bundle, blockSize);

            if (instance == nullptr || (juce::String (settings) != "defaults" && ! setEverythingOn (*instance)))
            {
                std::printf ("could not load %s\n", bundle.toRawUTF8());
                return 1;
            }

            configurations.push_back ({ "Tolvane Delay", settings, blockSize, std::move (instance), {}, 0, {} });
        }

        auto calf = load (lv2, calfUri, blockSize);

        if (calf == nullptr)
        {
            std::printf ("could not load Calf Vintage Delay (%s): install Debian's calf-plugins\n", calfUri);
            return 1;
        }

        configurations.push_back ({ "Calf Vintage Delay", "defaults", blockSize, std::move (calf), {}, 0, {} });
    }

    for (auto& c : configurations)
    {
        c.block.setSize (juce::jmax (2, c.instance->getTotalNumInputChannels(), c.instance->getTotalNumOutputChannels()), c.blockSize);
        measure (c, source); // warm-up: caches, the ramps' first fade, the lines' first fill
    }

    for (int round = 0; round < rounds; ++round)
        for (auto& c : configurations)
            c.nsPerFrame.push_back (measure (c, source));

    std::printf ("%s\n48 kHz, noise, %d interleaved rounds of %.0f s each, medians; ns per stereo frame\n\n",
                 bundle.toRawUTF8(), rounds, secondsPerMeasurement);
    std::printf ("%-6s %-20s %-14s %10s %16s\n", "block", "plug-in", "settings", "ns/frame", "x Calf's time");

    for (const auto blockSize : blockSizes)
    {
        const Configuration* calf = nullptr;

        for (const auto& c : configurations)
            if (c.blockSize == blockSize && c.plugin != "Tolvane Delay")
                calf = &c;

        for (const auto& c : configurations)
        {
            if (c.blockSize != blockSize)
                continue;

            std::printf ("%-6d %-20s %-14s %10.1f", blockSize, c.plugin.c_str(), c.settings.c_str(), median (c.nsPerFrame));

            if (&c != calf)
                std::printf (" %16.2f", median (ratios (c.nsPerFrame, calf->nsPerFrame)));

            std::printf ("\n");
        }
    }

    std::printf ("\nTolvane Delay per frame at each block size, as a share of block 512 (median of the rounds):\n");

    for (const auto* settings : { "defaults", "everything on" })
    {
        std::map<int, const Configuration*> bySize;

        for (const auto& c : configurations)
            if (c.plugin == "Tolvane Delay" && c.settings == settings)
                bySize[c.blockSize] = &c;

        std::printf ("%-14s", settings);

        for (const auto blockSize : blockSizes)
            std::printf ("  %d: %.2f", blockSize, median (ratios (bySize[blockSize]->nsPerFrame, bySize[512]->nsPerFrame)));

        std::printf ("\n");
    }

    return 0;
}
