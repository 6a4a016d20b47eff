/*
 * Runs every Google Test through e2e::runOnTestThread.
 */
#include "support/GuiTestProgram.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    return e2e::runOnTestThread (argc, argv, [] { return RUN_ALL_TESTS(); });
}
