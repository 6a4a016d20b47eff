// processBlock must never allocate or take a lock. This executable replaces the global
// operator new (and, with glibc, malloc and pthread_mutex_lock) to count what the audio
// thread does while a block is processed; it has its own main so that the replacements
// touch no other test.

#include <cstdlib>
#include <new>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#if defined(_WIN32)
#include <malloc.h>
#endif

#if defined(__GLIBC__)
#include <dlfcn.h>
#include <pthread.h>
#endif

#include "TolvaneAudioProcessor.h"

namespace
{
// Thread-local, so only what happens on the thread that sets the flag is counted; other threads'
// allocations and locks during a block are ignored.
thread_local bool watching = false;
int allocations = 0;
int locks = 0;

void noteAllocation() noexcept
{
    if (watching)
        ++allocations;
}

// Size 0 asks malloc for 1 byte, so operator new still returns a distinct non-null pointer; a
// failed malloc throws as the standard operator new does.
void* allocate (std::size_t size)
{
    noteAllocation();

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto align = (std::size_t) alignment;
    // aligned_alloc needs a size that is a multiple of the alignment: 10 bytes at alignment 16
    // round to 16, and 40 at 32 round to 64. A size of 0 becomes one alignment unit.
    const auto rounded = (size + align - 1) / align * align;

#if defined(_WIN32)
    if (auto* p = _aligned_malloc (rounded == 0 ? align : rounded, align))
#else
    if (auto* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
#endif
        return p;

    throw std::bad_alloc();
}

// On Windows, memory from _aligned_malloc has to go back through _aligned_free; elsewhere
// aligned_alloc's memory is released with free.
void releaseAligned (void* p) noexcept
{
#if defined(_WIN32)
    _aligned_free (p);
#else
    std::free (p);
#endif
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms count as well, but return null instead of throwing when malloc fails.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Releases are not counted: only allocations and locks are.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }

#if defined(__GLIBC__)
// JUCE's containers allocate through malloc and realloc directly, and its locks are pthread
// mutexes: with glibc both can be counted at the C level too.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);

    // Defining these in the executable replaces glibc's functions for the whole process, while the
    // __libc_ entry points reach glibc's own allocator. A single counted new therefore counts
    // twice with glibc: once in allocate and again when its std::malloc arrives here.
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }
    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }
    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }
    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        // Resolved on first use: static constructors lock mutexes before this file's would run.
        using MutexLock = int (*) (pthread_mutex_t*);
        // RTLD_NEXT finds the next definition after this one, glibc's own pthread_mutex_lock.
        static const auto realMutexLock = (MutexLock) dlsym (RTLD_NEXT, "pthread_mutex_lock");

        if (watching)
            ++locks;

        return realMutexLock (mutex);
    }
}
#endif

namespace
{
// The test changes the tempo, transport and time on this play head between blocks, and getPosition
// reports whatever they currently hold.
struct MovingPlayHead final : juce::AudioPlayHead
{
    double bpm = 120.0;
    bool playing = false;
    double seconds = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setTimeInSeconds (seconds);
        return info;
    }
};

// The counters must see what they are meant to see, or a zero below would prove nothing.
TEST (AudioThread, countersWork)
{
    // new reaches allocate, Array::resize allocates its storage and std::mutex locks a pthread
    // mutex, so every counter has something to see.
    watching = true;
    auto* p = new int (3);
    juce::Array<float> array;
    array.resize (1000);
    std::mutex mutex;
    mutex.lock();
    mutex.unlock();
    watching = false;
    // The delete comes after watching is cleared; releases are not counted in any case.
    delete p;

    EXPECT_GE (allocations, 2);
#if defined(__GLIBC__)
    EXPECT_GE (locks, 1);
#endif
    // Reset so that the next test starts from zero.
    allocations = locks = 0;
}

class AudioThread : public ::testing::TestWithParam<double>
{};

TEST_P (AudioThread, processBlockNeitherAllocatesNorLocks)
{
    const auto sampleRate = GetParam();
    // A fixed seed makes the automation, tempo and samples repeat from run to run.
    juce::Random random (42);

    for (const auto blockSize : { 1, 7, 32, 512, 4096 })
    {
        TolvaneAudioProcessor processor;
        MovingPlayHead host;
        processor.setPlayHead (&host);
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // At least 64 blocks, or a quarter second of audio if that is more: 44.1 kHz in blocks of
        // 512 gives 11025 / 512 = 21, so 64 blocks, while blocks of 1 give 11025.
        const auto blocks = std::max (64, (int) (0.25 * sampleRate) / blockSize);
        const auto& parameters = processor.getParameters();

        for (int b = 0; b < blocks; ++b)
        {
            // Host automation of every parameter, a moving tempo and transport, a panic now and then.
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (random.nextFloat());

            host.bpm = 30.0 + random.nextDouble() * 270.0;
            host.playing = random.nextBool();
            host.seconds += blockSize / sampleRate;
            // A panic is requested on blocks 5, 22, 39 and every 17th block after.
            processor.panicRequested = b % 17 == 5;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

            // Only processBlock runs inside the counting window; the automation and buffer filling
            // above may allocate without being counted.
            watching = true;
            processor.processBlock (buffer, midi);
            watching = false;
        }

        // Checked once per block size, after all its blocks, then reset.
        EXPECT_EQ (allocations, 0) << sampleRate << " Hz, block " << blockSize;
        EXPECT_EQ (locks, 0) << sampleRate << " Hz, block " << blockSize;
        allocations = locks = 0;
        // The host was declared after the processor and so is destroyed first; clearing the
        // pointer leaves the processor without a play head that no longer exists.
        processor.setPlayHead (nullptr);
    }
}

// Each instance is named after its rate in whole hertz, such as 44100.
INSTANTIATE_TEST_SUITE_P (SampleRates, AudioThread, ::testing::Values (44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0),
                          [] (const auto& rate) { return std::to_string ((int) rate.param); });
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Keeps JUCE's message manager alive for the whole run, after Google Test has taken its own
    // arguments.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
