/*
 * Sets up a creature's starting steering state and maps its compass code onto a velocity.
 */
#include "core/rules/Steering.h"

namespace
{
constexpr std::uint32_t kFarAway = 99999;
}

// random is the last member, so it is built with range 0..7 before the body draws a valid compass
// code.
Steering::Steering() : lastDistance(kFarAway), steerMode(STEER_MANUAL), direction(0), random(0, 7)
{
    direction = random.nextInt();
}

void Steering::turn(Point& velocity) const
{
    // Codes 0..3 set one axis only, so the other component survives; any code outside 0..7 leaves
    // velocity unchanged.
    switch (direction) {
    case 0: velocity.y = -1; break;
    case 1: velocity.y = 1; break;
    case 2: velocity.x = -1; break;
    case 3: velocity.x = 1; break;
    case 4: velocity = Point(-1, -1); break;
    case 5: velocity = Point(1, -1); break;
    case 6: velocity = Point(-1, 1); break;
    case 7: velocity = Point(1, 1); break;
    default: break;
    }
}
