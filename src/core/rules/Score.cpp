/*
 * Adds gains scaled by the current multiplier and raises or sets that multiplier.
 */
#include "core/rules/Score.h"

void Score::addPoints(std::uint32_t n)
{
    points += n * multiplier;
}

void Score::raiseMultiplier()
{
    multiplier += 1;
}

void Score::setMultiplier(std::uint32_t n)
{
    multiplier = n;
}
