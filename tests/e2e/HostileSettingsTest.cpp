// The plug-in's window opened in the test host while the editor's settings file is hostile: a
// pipe, a link to a device, or a document that JUCE's parser hangs or crashes on. The window
// opens at once at the default scale. Each case runs in a process of its own.

#include "HostedEditor.h"
#include "HostileXml.h"
#include "support/GuiTestProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

namespace
{
class HostileSettingsInAHost : public ::testing::TestWithParam<hostile::SettingsFixture>
{};

std::string nameOf (const ::testing::TestParamInfo<hostile::SettingsFixture>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (HostileSettingsInAHost, TheWindowOpensAtTheDefaultScale)
{
    const auto settings = e2e::temporaryHome().getChildFile (".config/Tolvane Delay/settings.xml");
    ASSERT_TRUE (hostile::createSettingsFile (GetParam(), settings));

    // A hang here ends the program: the message thread does not answer.
    const auto start = std::chrono::steady_clock::now();
    HostedEditor editor;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::cout << GetParam().name << ": plug-in loaded and its window opened in " << took.count() << " ms" << std::endl;

    EXPECT_EQ (editor.getViewOnScreen().getWidth(), 728) << "the default scale 0.97";
    EXPECT_TRUE (editor.waitForPage()) << "the window shows the page";
}

INSTANTIATE_TEST_SUITE_P (Fixtures, HostileSettingsInAHost, ::testing::ValuesIn (hostile::settingsFiles()), nameOf);
