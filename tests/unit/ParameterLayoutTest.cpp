/*
 * Checks the processor's parameter layout against a fixed table with one row per parameter, in
 * host order. Each test builds a fresh TolvaneAudioProcessor and either walks getParameters() by
 * index or looks parameters up by ID through its apvts. The table keeps real-world ranges and
 * defaults beside the normalised default the host sees, so any change to a range, skew, default,
 * name, label or order has to be made here too. Free helpers such as rangeWithCentre, the choice
 * lists, divisionToBeats and makeParameterId are tested directly, without a processor.
 */
#include <gtest/gtest.h>

#include "ParameterLayout.h"
#include "TolvaneAudioProcessor.h"

#include <cmath>

namespace
{
// Picks which JUCE parameter class a row must have; for floating rows it also selects the exact
// range checks.
enum class Kind
{
    floating,
    boolean,
    choice
};

struct ParameterRow
{
    const char* id;
    const char* name;
    Kind kind;
    float minimum, maximum; // real-world range; 0..1 for booleans, 0..(n-1) for choices
    // NormalisableRange skew, where 1 means linear; the values below 1 for time and the two cut
    // filters put a chosen value at the range's midpoint, as rangeWithCentreSkews checks.
    float skew;
    float defaultValue; // real-world default
    // Default as the host sees it, in 0..1. On linear rows it is (default − minimum)/(maximum −
    // minimum): fb 0.13/1.1 ≈ 0.11818, res (0 + 6)/20 = 0.3, pan 0.5, div 2/7. On the skewed time
    // row the centre 250 lands at 0.5.
    float normalisedDefault;
    const char* label;
};

// Host order is table order.
const ParameterRow parameterTable[] = {
    { "time", "Time", Kind::floating, 20.0f, 2000.0f, 0.32197878f, 250.0f, 0.5f, "ms" },
    { "fb", "Feedback", Kind::floating, 0.0f, 1.1f, 1.0f, 0.13f, 0.11818f, "" },
    { "hp", "Low Cut", Kind::floating, 20.0f, 2000.0f, 0.28906482f, 120.0f, 0.42187f, "Hz" },
    { "lp", "High Cut", Kind::floating, 400.0f, 18000.0f, 0.34061456f, 6000.0f, 0.67702f, "Hz" },
    { "res", "Resonance", Kind::floating, -6.0f, 14.0f, 1.0f, 0.0f, 0.3f, "dB" },
    { "drive", "Heat", Kind::floating, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, "" },
    { "wob", "Wobble", Kind::floating, 0.0f, 1.0f, 1.0f, 0.2f, 0.2f, "" },
    { "mix", "Mix", Kind::floating, 0.0f, 1.0f, 1.0f, 0.4f, 0.4f, "" },
    { "width", "Width", Kind::floating, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, "" },
    { "pan", "Pan", Kind::floating, -1.0f, 1.0f, 1.0f, 0.0f, 0.5f, "" },
    { "crazy", "Go Crazy", Kind::floating, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, "" },
    { "duck", "Ducking", Kind::floating, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, "" },
    { "pingpong", "Ping-Pong", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, "" },
    { "sat", "Saturation On", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, "" },
    { "satType", "Saturation Type", Kind::choice, 0.0f, 2.0f, 1.0f, 0.0f, 0.0f, "" },
    { "agc", "Auto Gain", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, "" },
    { "dryKill", "Kill Dry", Kind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, "" },
    { "bypass", "Bypass", Kind::boolean, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, "" },
    { "sync", "Sync", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, "" },
    { "div", "Division", Kind::choice, 0.0f, 7.0f, 1.0f, 2.0f, 2.0f / 7.0f, "" },
};

// Looks a parameter up by ID in the processor's apvts and puts the ID in the failure message when
// the lookup gives null.
juce::RangedAudioParameter& parameter (TolvaneAudioProcessor& p, const char* id)
{
    auto* param = p.apvts.getParameter (id);
    EXPECT_NE (param, nullptr) << id;
    return *param;
}
} // namespace

TEST (ParameterLayout, matchesTheParameterTableInHostOrder)
{
    TolvaneAudioProcessor p;
    const auto& params = p.getParameters();
    // Checking the count first keeps parameterTable[i] in bounds in the loop below.
    ASSERT_EQ (params.size(), (int) std::size (parameterTable));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        // getParameters() yields base-class pointers; the cast reaches ID, range and default, and
        // a null result means the parameter has some other type.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);

        EXPECT_EQ (param->paramID, row.id);
        EXPECT_EQ (param->getVersionHint(), 1);
        EXPECT_EQ (param->getName (100), row.name);
        EXPECT_EQ (param->getLabel(), row.label);
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_FALSE (param->isMetaParameter());
        EXPECT_FALSE (param->isOrientationInverted());
        EXPECT_EQ (param->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = param->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.minimum);
        EXPECT_FLOAT_EQ (range.end, row.maximum);
        // getDefaultValue() is normalised, so it is compared with the table's normalised column,
        // not the real-world default.
        EXPECT_NEAR (param->getDefaultValue(), row.normalisedDefault, 1.0e-5f);
        // Raw value in real-world units, with a tolerance that grows with size: time's default of
        // 250 may be off by 0.025, while values below 1 get 1e-4.
        EXPECT_NEAR (readRawParameter (p.apvts, row.id), row.defaultValue, 1.0e-4f * std::max (1.0f, row.defaultValue));

        switch (row.kind)
        {
            case Kind::floating:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (param), nullptr);
                EXPECT_FLOAT_EQ (range.skew, row.skew);
                // Interval 0 means no snapping to steps; symmetricSkew false means the skew runs
                // from the start of the range and not out from its middle.
                EXPECT_EQ (range.interval, 0.0f);
                EXPECT_FALSE (range.symmetricSkew);
                break;
            // Bool and choice rows are checked only through the range ends above; div spans 0..7
            // for its eight entries.
            case Kind::boolean:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (param), nullptr);
                break;
            case Kind::choice:
                EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (param), nullptr);
                break;
        }
    }
}

TEST (ParameterLayout, floatDefaultsAreTheNearestSingles)
{
    TolvaneAudioProcessor p;
    // Converting the normalised default back must give exactly the literal 0.13f, not a
    // neighbouring float left by rounding.
    EXPECT_EQ (parameter (p, "fb").convertFrom0to1 (parameter (p, "fb").getDefaultValue()), 0.13f);
    // get() reads the current value, which on a new processor is the default.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat&> (parameter (p, "wob")).get(), 0.2f);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat&> (parameter (p, "mix")).get(), 0.4f);
}

TEST (ParameterLayout, skewedRangesPutTheCentreInTheMiddle)
{
    struct Point
    {
        const char* id;
        float normalised;
        float value;
        float tolerance;
    };
    // With JUCE's mapping value = start + (end − start)·p^(1/skew), time at p = 0.25 gives 20 +
    // 1980·0.25^(1/0.32198) ≈ 20 + 1980·0.0135 ≈ 46.7, and p = 0.5 gives 20 + 1980·0.1162 = 250.
    // Linear rows put 0.5 at the midpoint: res gives (−6 + 14)/2 = 4.
    const Point points[] = {
        { "time", 0.25f, 46.7f, 0.05f },
        { "time", 0.5f, 250.0f, 0.01f },
        { "time", 0.75f, 830.3f, 0.05f },
        { "time", 0.7974f, 1000.0f, 0.3f },
        { "hp", 0.4219f, 120.0f, 0.05f },
        { "hp", 0.5f, 200.0f, 0.01f },
        { "hp", 0.75f, 751.9f, 0.05f },
        { "lp", 0.25f, 700.6f, 0.05f },
        { "lp", 0.5f, 2700.0f, 0.05f },
        { "lp", 0.6770f, 6000.0f, 1.0f },
        { "res", 0.5f, 4.0f, 1.0e-5f },
        { "pan", 0.5f, 0.0f, 1.0e-6f },
        { "mix", 0.5f, 0.5f, 1.0e-6f },
    };

    TolvaneAudioProcessor p;

    for (const auto& pt : points)
    {
        SCOPED_TRACE (juce::String (pt.id) + " at " + juce::String (pt.normalised));
        EXPECT_NEAR (parameter (p, pt.id).convertFrom0to1 (pt.normalised), pt.value, pt.tolerance);
    }
}

TEST (ParameterLayout, rangeEndsAreExact)
{
    TolvaneAudioProcessor p;

    for (const auto& row : parameterTable)
    {
        SCOPED_TRACE (row.id);
        // Exact equality: neither end may drift through the skew's power function.
        EXPECT_EQ (parameter (p, row.id).convertFrom0to1 (0.0f), row.minimum);
        EXPECT_EQ (parameter (p, row.id).convertFrom0to1 (1.0f), row.maximum);
    }
}

TEST (ParameterLayout, rangeWithCentreSkews)
{
    // Each skew is log 0.5 / log((centre − start)/(end − start)): 250 in 20..2000 gives
    // −0.6931/log(230/1980) = −0.6931/−2.1527 ≈ 0.32198, and 200 gives −0.6931/log(180/1980) ≈
    // 0.28906.
    EXPECT_FLOAT_EQ (rangeWithCentre (20.0f, 2000.0f, 250.0f).skew, 0.32197878f);
    EXPECT_FLOAT_EQ (rangeWithCentre (20.0f, 2000.0f, 200.0f).skew, 0.28906482f);
    EXPECT_FLOAT_EQ (rangeWithCentre (400.0f, 18000.0f, 2700.0f).skew, 0.34061456f);
    EXPECT_FLOAT_EQ (rangeWithCentre (20.0f, 2000.0f, 250.0f).convertFrom0to1 (0.5f), 250.0f);
}

TEST (ParameterLayout, choiceLists)
{
    // StringArray equality compares entries in order, and a choice parameter's index counts into
    // this order; div's default of 2 is "1/8".
    EXPECT_EQ (satTypeChoices(), juce::StringArray ({ "Tape", "Tube", "Fuzz" }));
    EXPECT_EQ (divisionChoices(),
               juce::StringArray ({ "1/16", "1/8T", "1/8", "1/4T", "1/8D", "1/4", "1/4D", "1/2" }));

    TolvaneAudioProcessor p;
    // The processor's choice parameters must hold these same lists.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter (p, "satType")).choices, satTypeChoices());
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter (p, "div")).choices, divisionChoices());
}

TEST (ParameterLayout, divisionToBeatsTableAndClamps)
{
    // Beats per division, in list order: 1/16 is a quarter beat, 1/8T a third, 1/8D three
    // quarters, 1/4D one and a half.
    const float expected[] = { 0.25f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 0.75f, 1.0f, 1.5f, 2.0f };

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (divisionToBeats (i), expected[i]) << i;

    // Indices outside 0..7 clamp to the nearer end, including the int extremes.
    EXPECT_EQ (divisionToBeats (-1), 0.25f);
    EXPECT_EQ (divisionToBeats (std::numeric_limits<int>::min()), 0.25f);
    EXPECT_EQ (divisionToBeats (8), 2.0f);
    EXPECT_EQ (divisionToBeats (std::numeric_limits<int>::max()), 2.0f);
}

TEST (ParameterLayout, parameterIdsCarryVersionHintOne)
{
    // The ID helper carries version hint 1, the same hint required of every parameter in the first
    // test.
    const auto id = makeParameterId ("fb");
    EXPECT_EQ (id.getParamID(), "fb");
    EXPECT_EQ (id.getVersionHint(), 1);
}
