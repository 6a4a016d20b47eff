#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ChecksumRender.h"
#include "EngineFixture.h"

// Whole renders of the engine held bit for bit: a change that makes it faster or easier to
// read must leave every output sample exactly as it was.
namespace
{
using checksumRender::Settings;

struct Render
{
    const char* name;
    double sampleRate;
    Settings settings;
};

// Settings that between them reach every stage: each curve, saturation off, Auto Gain on and
// off, ping-pong on and off, wobble, short and long echoes, resonance both ways, width, pan,
// ducking and Go Crazy, the feedback caps.
const std::vector<Render> renders {
    { "defaults", 44100.0, {} },
    { "everythingOnFuzz", 48000.0, { { "sync", 0.0f }, { "time", 500.0f }, { "fb", 0.7f }, { "drive", 0.8f }, { "wob", 1.0f }, { "crazy", 1.0f }, { "duck", 0.5f }, { "res", 10.0f }, { "pingpong", 1.0f }, { "satType", 2.0f }, { "agc", 1.0f }, { "width", 0.6f }, { "pan", 0.3f }, { "mix", 0.7f } } },
    { "tubeStraightShortEchoes", 96000.0, { { "sync", 0.0f }, { "time", 20.0f }, { "fb", 1.1f }, { "drive", 1.0f }, { "wob", 1.0f }, { "satType", 1.0f }, { "pingpong", 0.0f }, { "agc", 0.0f }, { "res", -6.0f }, { "hp", 900.0f }, { "lp", 3000.0f }, { "width", 0.0f }, { "pan", -0.7f }, { "duck", 0.2f }, { "mix", 1.0f }, { "dryKill", 1.0f } } },
    { "plainClipNoAutoGain", 44100.0, { { "sat", 0.0f }, { "agc", 0.0f }, { "fb", 1.1f }, { "wob", 0.4f }, { "div", 0.0f }, { "crazy", 0.3f }, { "res", 14.0f }, { "lp", 18000.0f }, { "hp", 20.0f } } },
    { "tapeAutoGainLoud", 32000.0, { { "satType", 0.0f }, { "drive", 0.5f }, { "fb", 1.0f }, { "sync", 0.0f }, { "time", 2000.0f }, { "wob", 0.7f }, { "pan", 1.0f }, { "width", 1.0f }, { "duck", 1.0f }, { "mix", 0.5f } } },
    // Echoes shorter than two chunks, where the pipelined chunks must wait for each other.
    { "echoesShorterThanTwoChunks", 8000.0, { { "sync", 0.0f }, { "time", 20.0f }, { "fb", 0.9f }, { "wob", 1.0f }, { "duck", 0.6f }, { "mix", 0.8f } } },
};

void PrintTo (const Render& render, std::ostream* os)
{
    *os << render.name;
}

// FNV-1a over the output of `seconds` of noise (with a silent second, so the echoes ring out)
// in blocks of `blockSize`, through the echo path that the CPU gets or through the one given.
using Width = TolvaneAudioProcessor::EchoPathWidth;

std::uint64_t renderHash (const Render& render, int blockSize, double seconds, std::optional<Width> width = {})
{
    EngineFixture f;
    checksumRender::apply (f.processor, render.settings);
    f.prepare (render.sampleRate, blockSize);

    if (width)
        f.processor.echoPathWidth = *width;

    const auto length = f.samples (seconds);
    auto left = noise (length, 0.6f, 17);
    auto right = noise (length, 0.6f, 29);

    for (auto i = (size_t) f.samples (1.0); i < (size_t) f.samples (2.0); ++i)
        left[i] = right[i] = 0.0f;

    const auto out = f.run (left, right, blockSize);
    auto hash = checksumRender::hashStart;

    for (const auto& channel : out)
        checksumRender::hashSamples (hash, channel.data(), (int) channel.size());

    return hash;
}

std::string hex (std::uint64_t value)
{
    char text[17];
    std::snprintf (text, sizeof (text), "%016llx", (unsigned long long) value);
    return text;
}
} // namespace

TEST (GoldenRender, benchmarkChecksumIsUnchanged)
{
    EXPECT_EQ (hex (checksumRender::checksum()), "60e9bd669235b029");
}

TEST (GoldenRender, settingsTableIsUnchanged)
{
    const char* expected[] = { "ac70a38b0d1d85b1", "1e513a2f22743276", "1c59d8f3e0dd1a91", "da777516d5b961bf",
                               "ccdd6d24cdf75a1a", "7f04769124b6b213" };

    for (size_t i = 0; i < renders.size(); ++i)
        EXPECT_EQ (hex (renderHash (renders[i], 512, 3.0)), expected[i]) << renders[i].name;
}

// Long enough for the write position to wrap around the end of the lines (4.5 s).
constexpr double wrappingSeconds = 5.0;

// The echo path runs a block in chunks; how a host cuts the stream into blocks must not show.
class RenderedSettings : public ::testing::TestWithParam<Render>
{};

TEST_P (RenderedSettings, everyBlockSizeGivesTheSameOutputAs512)
{
    const auto reference = renderHash (GetParam(), 512, wrappingSeconds);

    for (const auto blockSize : { 1, 7, 64, 129, 192, 4096 })
        EXPECT_EQ (hex (renderHash (GetParam(), blockSize, wrappingSeconds)), hex (reference)) << "block size " << blockSize;
}

static std::string renderName (const ::testing::TestParamInfo<Render>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P (Settings, RenderedSettings, ::testing::ValuesIn (renders), renderName);

// The echo path is compiled for any x86-64 CPU, for AVX2 and for AVX-512, and the CPU picks
// one. Each must give the baseline's output, or the sound would depend on the machine.
TEST_P (RenderedSettings, everyEchoPathTheCpuRunsGivesTheSameOutputAsTheBaseline)
{
    const auto widest = TolvaneAudioProcessor::widestEchoPath();

    if (widest == Width::baseline)
        GTEST_SKIP() << "this CPU runs only the baseline echo path";

    for (const auto width : { Width::avx2, Width::avx512 })
    {
        if (width > widest)
            continue;

        for (const auto blockSize : { 7, 512 })
            EXPECT_EQ (hex (renderHash (GetParam(), blockSize, wrappingSeconds, width)),
                       hex (renderHash (GetParam(), blockSize, wrappingSeconds, Width::baseline)))
                << "width " << (int) width << ", block size " << blockSize;
    }
}

TEST (WideEchoPath, theWidestTheCpuRunsIsChosen)
{
    EngineFixture f;
    f.prepare (48000.0);
    EXPECT_EQ (f.processor.echoPathWidth, TolvaneAudioProcessor::widestEchoPath());
}
