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

#include "ChecksumRender.h"
#include "TolvaneAudioProcessor.h"

namespace
{
using checksumRender::apply;
using checksumRender::everythingOn;
using checksumRender::noise;
using checksumRender::Settings;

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

    const auto runBlocks = [&] (int count) {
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

void reportChecksum()
{
    std::printf ("output checksum (48 kHz, 20 s, all features automated): %016llx\n",
                 (unsigned long long) checksumRender::checksum());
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
        for (const auto blockSize : { 16, 64, 512, 4096 })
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
