#include "engine/Platform.h"

#include <gtest/gtest.h>

namespace
{

// A window scale the desktop cannot hold (with room for a title bar and a panel) comes down
// to the largest whole scale that fits; one that fits stays as it is, fractions included.
TEST(PlatformTest, AScaleTooLargeForTheDesktopComesDownToTheLargestThatFits)
{
    struct Case {
        double scale;
        int desktopWidth;
        int desktopHeight;
        double fitted;
    };
    const Case cases[] = {
        {8, 1280, 1024, 4}, // 1280x960 and a title bar
        {3, 1024, 768, 3},  // 960x720 leaves 48 rows
        {4, 1024, 768, 3},      {3, 1366, 768, 3},    {3, 800, 600, 2},
        {5, 1920, 1080, 4},                                             // the height decides
        {8, 2000, 4000, 6},                                             // the width decides
        {2.5, 1920, 1080, 2.5}, {4.5, 1280, 1024, 4}, {4, 300, 200, 1}, // never below 1
        {8, 0, 0, 8},                                                   // a desktop of unknown size
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.fitted, Platform::fittingScale(c.scale, 320, 240, c.desktopWidth, c.desktopHeight))
            << c.scale << " on " << c.desktopWidth << "x" << c.desktopHeight;
    }
}

} // namespace
