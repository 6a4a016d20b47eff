#include <gtest/gtest.h>

#include "ParameterLayout.h"
#include "TolvaneAudioProcessor.h"

TEST (ParameterLayout, divisionToBeatsClamps)
{
    EXPECT_FLOAT_EQ (divisionToBeats (-1), 0.25f);
    EXPECT_FLOAT_EQ (divisionToBeats (2), 0.5f);
    EXPECT_FLOAT_EQ (divisionToBeats (7), 2.0f);
    EXPECT_FLOAT_EQ (divisionToBeats (8), 2.0f);
}

TEST (ParameterLayout, processorHasTwentyParameters)
{
    TolvaneAudioProcessor p;
    EXPECT_EQ (p.getParameters().size(), 20);
}
