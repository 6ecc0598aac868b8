#pragma once
#include <cstdint>

// The player's score: every gain is multiplied by the multiplier, which rises with each division
// and drops back to 1 when the player's creature is bitten.
class Score
{
  public:
    std::uint32_t points = 0;
    std::uint32_t multiplier = 1;

    void addPoints(std::uint32_t n); // points += n * multiplier
    void raiseMultiplier();          // multiplier += 1
    void setMultiplier(std::uint32_t n);
};
