/*
 * Checks ArrowLines over two sets of line heights. above and below step to the neighbouring line,
 * wrapping between the first and the last, and indexOf gives the line's place.
 */
#include "ui/ArrowLines.h"

#include <gtest/gtest.h>

namespace
{

constexpr int kFive[] = {80, 110, 140, 170, 200};
constexpr int kThree[] = {95, 125, 155};

TEST(ArrowLinesTest, MovesWrapAndAnArrowOffTheLinesStays)
{
    struct Case {
        ArrowLines lines;
        int y, above, below, index;
    };
    const Case cases[] = {
        {ArrowLines(kFive), 80, 200, 110, 0},
        {ArrowLines(kFive), 140, 110, 170, 2},
        {ArrowLines(kFive), 200, 170, 80, 4},
        {ArrowLines(kFive), 50, 50, 50, -1}, // the selection's heading is no line
        {ArrowLines(kFive), 81, 81, 81, -1},
        {ArrowLines(kThree), 95, 155, 125, 0},
        {ArrowLines(kThree), 155, 125, 95, 2},
        {ArrowLines(kThree), 200, 200, 200, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.above, c.lines.above(c.y)) << c.y;
        EXPECT_EQ(c.below, c.lines.below(c.y)) << c.y;
        EXPECT_EQ(c.index, c.lines.indexOf(c.y)) << c.y;
    }
}

} // namespace
