/*
 * Drives a processor in real time from a thread of its own: every 10 ms it fills a stereo block
 * with noise between -0.1 and 0.1 and calls processBlock under the processor's callback lock, as a
 * host's audio thread does. The processor is prepared on construction and released on destruction
 * only when asked to prepare, and blocks() tells a test how many calls have been made.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace e2e
{
// Calls processBlock in real time, as a host's audio thread does, and counts the blocks.
class AudioThread
{
public:
    static constexpr double sampleRate = 48000.0;
    // 480 samples at 48000 Hz are 10 ms, the step that run() sleeps by; changing one means
    // changing the other with it.
    static constexpr int blockSize = 480; // 10 ms

    // `prepare`: whether to prepare the processor first (a hosted plug-in comes prepared).
    explicit AudioThread (juce::AudioProcessor& p, bool prepare = true) : processor (p), prepared (prepare)
    {
        if (prepared)
        {
            processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
        }

        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        // The thread is stopped and joined before releaseResources, so processBlock cannot run on
        // a processor that has already been released.
        stop = true;
        thread.join();

        if (prepared)
            processor.releaseResources();
    }

    int blocks() const { return processed.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random;
        auto next = std::chrono::steady_clock::now();

        while (! stop)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, random.nextFloat() * 0.2f - 0.1f);

            {
                const juce::ScopedLock l (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }

            ++processed;
            // Deadlines count on from the start, not from each wake-up, so a late block is
            // followed by shorter sleeps and the rate stays at 100 blocks a second.
            next += std::chrono::milliseconds (10);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioProcessor& processor;
    const bool prepared;
    std::thread thread;
    std::atomic<bool> stop { false };
    std::atomic<int> processed { 0 };
};
} // namespace e2e
