#pragma once

#include <gtest/gtest.h>

#include "HostedPlugin.h"

// Each test gets a freshly loaded instance of the built plug-in.
class HostedPluginTest : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        plugin = load();
    }

    static std::unique_ptr<juce::AudioPluginInstance> load()
    {
        return hosted::load (hosted::builtBundle(), sampleRate, blockSize);
    }

    // Sets a parameter the way a host's automation does, by normalised value.
    static void setParameter (juce::AudioPluginInstance& instance, const juce::String& id, float normalised)
    {
        auto* parameter = hosted::findParameter (instance, id);
        ASSERT_NE (parameter, nullptr) << "no parameter " << id;
        parameter->setValueNotifyingHost (normalised);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
