// Hostile state blocks and settings files. Each case runs as a test of its own, in a process of
// its own (one CTest test each), so a case that crashes or hangs cannot hide the others.

#include <gtest/gtest.h>

#include "EditorSettingsFile.h"
#include "HostileXml.h"
#include "StateBlockHelpers.h"
#include "TempHome.h"

#include <chrono>
#include <iostream>

using namespace stateblock;

namespace
{
std::string nameOf (const ::testing::TestParamInfo<hostile::Fixture>& info)
{
    return info.param.name;
}

class HostileStateBlock : public ::testing::TestWithParam<hostile::Fixture>
{};

void moveAwayFromDefaults (TolvaneAudioProcessor& p)
{
    setRaw (p, "time", 777.0f);
    setRaw (p, "mix", 0.75f);
    setRaw (p, "satType", 2.0f);
    setRaw (p, "pingpong", 0.0f);
    p.uiTint = 0.37f;
    p.uiScale = 1.25f;
    p.uiNeg = true;
}
} // namespace

// Refused whole, changing nothing, like any other block the processor does not accept. The
// time it took is printed; a hang is caught by the test's time limit.
TEST_P (HostileStateBlock, isRefusedAndChangesNothing)
{
    const auto block = hostile::toMemory (hostile::stateBlockBytes (GetParam()));

    TolvaneAudioProcessor p;
    moveAwayFromDefaults (p);
    const auto before = snapshot (p);
    const auto blockBefore = write (p);

    const auto start = std::chrono::steady_clock::now();
    restore (p, block);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::cout << GetParam().name << ": " << block.getSize() << " bytes decided in " << took.count() << " ms" << std::endl;

    EXPECT_EQ (snapshot (p), before);
    EXPECT_EQ (write (p), blockBefore);
}

INSTANTIATE_TEST_SUITE_P (Fixtures, HostileStateBlock, ::testing::ValuesIn (hostile::stateBlocks()), nameOf);

namespace
{
std::string settingsNameOf (const ::testing::TestParamInfo<hostile::SettingsFixture>& info)
{
    return info.param.name;
}

class HostileSettingsFile : public ::testing::TestWithParam<hostile::SettingsFixture>
{};
} // namespace

// Read as no stored scale at all, at once.
TEST_P (HostileSettingsFile, readsAsNoStoredScale)
{
    TempHome home;
    const auto file = home.root.getChildFile ("settings.xml");
    ASSERT_TRUE (hostile::createSettingsFile (GetParam(), file));

    const auto start = std::chrono::steady_clock::now();
    const auto scale = EditorSettingsFile::readWindowScale (file);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::cout << GetParam().name << ": read in " << took.count() << " ms" << std::endl;

    EXPECT_EQ (scale, EditorSettingsFile::defaultWindowScale);
}

INSTANTIATE_TEST_SUITE_P (Fixtures, HostileSettingsFile, ::testing::ValuesIn (hostile::settingsFiles()), settingsNameOf);
