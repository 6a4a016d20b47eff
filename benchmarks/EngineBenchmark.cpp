// Speed of the delay engine on one core: ns per stereo frame and the real-time factor
// (seconds of audio processed per second of CPU), for default parameters and for a
// setting with everything on; the resident memory of one instance at 192 kHz; and a
// checksum of a fixed render, to confirm that a speed-up left the output as it was.
//
// Run by hand on a quiet machine: build/benchmarks/tolvane_engine_benchmark

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "TolvaneAudioProcessor.h"

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

const Settings everythingOn { { "sync", 1.0f }, { "wob", 1.0f }, { "crazy", 1.0f }, { "duck", 1.0f },
                              { "satType", 2.0f }, { "sat", 1.0f }, { "pingpong", 1.0f }, { "fb", 1.1f },
                              { "res", 14.0f } };

void apply (TolvaneAudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

juce::AudioBuffer<float> noise (int numSamples, float level)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (1234);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * level);

    return buffer;
}

// Seconds of CPU for processing `seconds` of audio, best of three runs.
double timeRun (const Settings& settings, double sampleRate, int blockSize, double seconds)
{
    TolvaneAudioProcessor processor;
    apply (processor, settings);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto source = noise (blockSize * 64, 0.25f);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto blocks = (int) (seconds * sampleRate / blockSize);
    int sourceBlock = 0;

    const auto runBlocks = [&] (int count)
    {
        for (int b = 0; b < count; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, source, ch, sourceBlock * blockSize, blockSize);

            sourceBlock = (sourceBlock + 1) % 64;
            processor.processBlock (block, midi);
        }
    };

    runBlocks ((int) (sampleRate / blockSize)); // one second of warm-up

    auto best = 1.0e9;

    for (int run = 0; run < 3; ++run)
    {
        const auto t0 = std::chrono::steady_clock::now();
        runBlocks (blocks);
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min (best, std::chrono::duration<double> (t1 - t0).count());
    }

    return best * seconds / ((double) blocks * blockSize / sampleRate);
}

long residentKiB (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stol (line.substr (std::strlen (field)));

    return -1;
}

void reportMemory()
{
    const auto before = residentKiB ("VmRSS:");
    {
        TolvaneAudioProcessor processor;
        apply (processor, everythingOn);
        processor.prepareToPlay (192000.0, 512);
        auto buffer = noise (512, 0.25f);
        juce::MidiBuffer midi;

        for (int i = 0; i < 400; ++i)
            processor.processBlock (buffer, midi);

        const auto after = residentKiB ("VmRSS:");

        if (before < 0 || after < 0)
            std::printf ("memory: resident size not available on this system\n");
        else
            std::printf ("memory: one instance at 192 kHz adds %.1f MiB resident (process peak %.1f MiB)\n",
                         (double) (after - before) / 1024.0, (double) residentKiB ("VmHWM:") / 1024.0);
    }
}

// FNV-1a over the output bits of 20 s at 48 kHz with every feature moving.
void reportChecksum()
{
    TolvaneAudioProcessor processor;
    apply (processor, everythingOn);
    processor.prepareToPlay (48000.0, 500);
    const auto source = noise (48000, 0.5f);
    juce::AudioBuffer<float> block (2, 500);
    juce::MidiBuffer midi;
    std::uint64_t hash = 1469598103934665603ull;

    for (int b = 0; b < 1920; ++b)
    {
        const auto phase = (float) b / 1920.0f;
        apply (processor, { { "wob", phase }, { "time", 20.0f + 500.0f * phase }, { "sync", b < 960 ? 1.0f : 0.0f },
                            { "satType", (float) (b / 160 % 3) }, { "duck", 1.0f - phase }, { "agc", (float) (b / 320 % 2) } });

        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, source, ch, (b % 96) * 500, 500);

        if (b % 480 >= 240)
            block.clear();

        processor.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < 500; ++i)
            {
                std::uint32_t bits;
                const auto sample = block.getSample (ch, i);
                std::memcpy (&bits, &sample, sizeof (bits));
                hash = (hash ^ bits) * 1099511628211ull;
            }
        }
    }

    std::printf ("output checksum (48 kHz, 20 s, all features automated): %016llx\n", (unsigned long long) hash);
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;

    reportMemory();
    reportChecksum();

    std::printf ("\n%-10s %-6s %-14s %14s %14s\n", "rate", "block", "parameters", "ns/frame", "x real time");

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto blockSize : { 32, 128, 512 })
        {
            for (const auto& [name, settings] : { std::pair<const char*, Settings> { "default", {} },
                                                  std::pair<const char*, Settings> { "everything on", everythingOn } })
            {
                const auto seconds = 20.0;
                const auto cpu = timeRun (settings, sampleRate, blockSize, seconds);
                std::printf ("%-10.1f %-6d %-14s %14.1f %14.0f\n", sampleRate / 1000.0, blockSize, name,
                             cpu * 1.0e9 / (seconds * sampleRate), seconds / cpu);
                std::fflush (stdout);
            }
        }
    }

    return 0;
}
