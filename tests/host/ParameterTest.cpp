/*
 * Holds the host's view of the parameters against a fixed table, entry by entry in the host's
 * order, and checks that findParameter's hashed lookup lands on the parameter at the same index.
 * Separate tests show that the plug-in's own "bypass" is a different parameter from the
 * framework's host bypass, and that texts a host passes in are turned into normalised values by
 * the plug-in's own parsing.
 */
#include "HostedPluginTest.h"

namespace
{
struct HostParameter
{
    const char* id;
    const char* name;
    const char* label;
    float defaultValue; // normalised
    // For discrete entries, step i sits at i / (steps - 1); "div" has 8 steps, so its default of
    // 2/7 is the third step.
    int steps; // 0: continuous
};

// The host's list, in its order: the plug-in's twenty, then the framework's bypass.
const HostParameter expectedParameters[] {
    { "time", "Time", "ms", 0.5f, 0 },
    { "fb", "Feedback", "", 0.11818f, 0 },
    { "hp", "Low Cut", "Hz", 0.42187f, 0 },
    { "lp", "High Cut", "Hz", 0.67702f, 0 },
    { "res", "Resonance", "dB", 0.3f, 0 },
    { "drive", "Heat", "", 0.0f, 0 },
    { "wob", "Wobble", "", 0.2f, 0 },
    { "mix", "Mix", "", 0.4f, 0 },
    { "width", "Width", "", 1.0f, 0 },
    { "pan", "Pan", "", 0.5f, 0 },
    { "crazy", "Go Crazy", "", 0.0f, 0 },
    { "duck", "Ducking", "", 0.0f, 0 },
    { "pingpong", "Ping-Pong", "", 1.0f, 2 },
    { "sat", "Saturation On", "", 1.0f, 2 },
    { "satType", "Saturation Type", "", 0.0f, 3 },
    { "agc", "Auto Gain", "", 1.0f, 2 },
    { "dryKill", "Kill Dry", "", 0.0f, 2 },
    { "bypass", "Bypass", "", 0.0f, 2 },
    { "sync", "Sync", "", 1.0f, 2 },
    { "div", "Division", "", 2.0f / 7.0f, 8 },
    { "byps", "Bypass", "", 0.0f, 2 },
};
} // namespace

TEST_F (HostedPluginTest, hostSeesTwentyParametersAndTheFrameworkBypass)
{
    const auto& parameters = plugin->getParameters();
    // Asserted first, so the indexed loop can never read past either list.
    ASSERT_EQ (parameters.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* parameter = parameters[i];
        SCOPED_TRACE (juce::String (i) + " " + expected.id);

        // Checks the ID lookup and the host's ordering together: the ID at table position i must
        // resolve to the parameter at index i.
        EXPECT_EQ (hosted::findParameter (*plugin, expected.id), parameter);
        // A length of 100 keeps the name from being shortened.
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getLabel(), expected.label);
        EXPECT_NEAR (parameter->getDefaultValue(), expected.defaultValue, 1.0e-5f);
        EXPECT_NEAR (parameter->getValue(), expected.defaultValue, 1.0e-5f);
        EXPECT_EQ (parameter->isDiscrete(), expected.steps != 0);

        // Continuous parameters' step counts are not compared, only that they are not discrete.
        if (expected.steps != 0)
        {
            EXPECT_EQ (parameter->getNumSteps(), expected.steps);
        }

        EXPECT_TRUE (parameter->isAutomatable());
    }

    // The framework's bypass must be the last entry in the list, not one of the plug-in's own.
    EXPECT_EQ (plugin->getBypassParameter(), parameters.getLast());
}

TEST_F (HostedPluginTest, onlyTheFrameworksBypassIsTheHostBypass)
{
    auto* own = hosted::findParameter (*plugin, "bypass");
    auto* framework = plugin->getBypassParameter();

    ASSERT_NE (own, nullptr);
    ASSERT_NE (framework, nullptr);
    EXPECT_NE (own, framework);
    // Both report the name "Bypass", so a host cannot tell the real host bypass by its name alone.
    EXPECT_EQ (own->getName (100), framework->getName (100));
}

// Texts typed into a host (and given to the render tool) reach the plug-in's own parsing.
TEST_F (HostedPluginTest, hostTextsBecomeParameterValues)
{
    struct Case
    {
        const char* id;
        const char* text;
        float normalised;
    };

    // "time" is not linear: 250 ms is the middle of its 20 to 2000 ms range and 1000 ms is at
    // about 0.7974; "div" steps are i/7, so "1/4" is step 5.
    const Case cases[] {
        { "time", "250", 0.5f },
        { "time", "1000", 0.7974f },
        { "time", "20", 0.0f },
        { "time", "2000", 1.0f },
        { "hp", "200", 0.5f },
        { "lp", "2700", 0.5f },
        { "res", "4", 0.5f },
        { "fb", "1.1", 1.0f },
        { "pan", "-1", 0.0f },
        { "mix", "0", 0.0f },
        { "sync", "Off", 0.0f },
        { "sync", "On", 1.0f },
        { "satType", "Fuzz", 1.0f },
        { "satType", "Tube", 0.5f },
        { "div", "1/4", 5.0f / 7.0f },
        { "div", "1/16", 0.0f },
    };

    for (const auto& c : cases)
    {
        auto* parameter = hosted::findParameter (*plugin, c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        // The text goes through the hosted parameter, so it crosses the VST3 interface before
        // reaching the plug-in's conversion.
        EXPECT_NEAR (parameter->getValueForText (c.text), c.normalised, 1.0e-4f) << c.id << " = " << c.text;
    }
}
