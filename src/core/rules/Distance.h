#pragma once
#include "core/base/Point.h"

#include <cstdint>

// Squared distance between two points, x*x + y*y of their difference in unsigned 32-bit
// arithmetic; the rules compare these values unsigned.
inline std::uint32_t distanceSquared(const Point& a, const Point& b)
{
    const std::uint32_t dx = static_cast<std::uint32_t>(a.x - b.x);
    const std::uint32_t dy = static_cast<std::uint32_t>(a.y - b.y);
    return dx * dx + dy * dy;
}
