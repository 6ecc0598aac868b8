/*
 * Checks that each colour preset gives its expected components with alpha 255, that toSDL reduces
 * each component to 8 bits, and that Point arithmetic works per component.
 */
#include "core/base/Point.h"
#include "graphics/Colour.h"

#include <gtest/gtest.h>
#include <ostream>

namespace
{

struct PresetCase {
    int preset;
    int r, g, b;
};

std::ostream& operator<<(std::ostream& os, const PresetCase& c)
{
    return os << "preset " << c.preset;
}

class ColourPresetTest : public ::testing::TestWithParam<PresetCase>
{
};

TEST_P(ColourPresetTest, PresetHasItsComponentsAndFullAlpha)
{
    const PresetCase c = GetParam();
    const Colour colour(c.preset);
    EXPECT_EQ(colour.r, c.r);
    EXPECT_EQ(colour.g, c.g);
    EXPECT_EQ(colour.b, c.b);
    EXPECT_EQ(colour.a, 255);
}

// PURPLE and BROWN use 128 and 64 for half and quarter components, and ORANGE pairs full red with
// half green.
INSTANTIATE_TEST_SUITE_P(Presets, ColourPresetTest,
                         ::testing::Values(PresetCase{RED, 255, 0, 0}, PresetCase{GREEN, 0, 255, 0},
                                           PresetCase{BLUE, 0, 0, 255}, PresetCase{WHITE, 255, 255, 255},
                                           PresetCase{BLACK, 0, 0, 0}, PresetCase{YELLOW, 255, 255, 0},
                                           PresetCase{PURPLE, 128, 0, 128}, PresetCase{MAGENTA, 255, 0, 255},
                                           PresetCase{ORANGE, 255, 128, 0}, PresetCase{BROWN, 128, 64, 0}));

TEST(ColourTest, ThreeComponentsGiveFullAlphaAndToSdlCutsToEightBits)
{
    const Colour c(1, 2, 3);
    EXPECT_EQ(c.a, 255);
    // toSDL keeps the low 8 bits of each component: 257 gives 1, -1 gives 255 and 515 gives 3.
    const SDL_Color sdl = Colour(256 + 1, -1, 512 + 3, 7).toSDL();
    EXPECT_EQ(sdl.r, 1);
    EXPECT_EQ(sdl.g, 255);
    EXPECT_EQ(sdl.b, 3);
}

TEST(PointTest, ArithmeticIsComponentWise)
{
    Point a(3, -4);
    const Point b(10, 20);
    EXPECT_EQ(a + b, Point(13, 16));
    EXPECT_EQ(a - b, Point(-7, -24));
    // -= changes the left point in place and gives the same result as a - b.
    a -= b;
    EXPECT_EQ(a, Point(-7, -24));
    // 3*3 + (-4)*(-4) = 25, with no square root taken.
    EXPECT_EQ(Point(3, -4).lengthSquared(), 25);
    EXPECT_EQ(Point(), Point(0, 0));
}

} // namespace
