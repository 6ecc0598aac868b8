#pragma once
#include "core/base/Point.h"
#include "core/base/Random.h"

#include <cstdint>

// How a creature steers itself. Hunting and foraging keep the direction while the head gets
// closer to the target, fleeing while it gets farther away; a manual creature only moves with
// the velocity its owner gives it.
enum SteerMode : int {
    STEER_HUNT = 0,
    STEER_FORAGE = 1,
    STEER_FLEE = 2,
    STEER_MANUAL = 3,
};

// The steering state every creature starts with: the last distance to its target, the mode and
// a compass code 0..7 drawn at random.
class Steering
{
  public:
    std::uint32_t lastDistance;
    int steerMode;
    int direction;
    Random random;

    // Reseeds the shared generator (through random) and draws the first compass code.
    Steering();

    // Changes a velocity as the compass code in direction says: 0 up, 1 down, 2 left, 3 right
    // (the other component kept), 4..7 the diagonals up-left, up-right, down-left, down-right.
    void turn(Point& velocity) const;
};
