/*
 * Checks that Score starts at 0 points with multiplier 1 and scales each gain by the current
 * multiplier.
 */
#include "core/rules/Score.h"

#include <gtest/gtest.h>

namespace
{

TEST(Score, GainsAreMultiplied)
{
    Score score;
    EXPECT_EQ(0u, score.points);
    EXPECT_EQ(1u, score.multiplier);
    score.addPoints(4);
    EXPECT_EQ(4u, score.points);
    score.raiseMultiplier();
    score.raiseMultiplier();
    score.addPoints(2); // a Speed pickup with multiplier 3
    // Traced: 4 + 2 × 3 = 10; after setMultiplier(1), 10 + 3 × 1 = 13.
    EXPECT_EQ(10u, score.points);
    score.setMultiplier(1);
    score.addPoints(3);
    EXPECT_EQ(13u, score.points);
    EXPECT_EQ(1u, score.multiplier);
}

} // namespace
