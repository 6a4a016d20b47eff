#include "PageLayout.h"
#include "support/GuiTestProgram.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // The page is measured first, while nothing else is on the display.
    return e2e::runOnTestThread (argc, argv, [] {
        PageLayout::get();
        return RUN_ALL_TESTS();
    });
}
