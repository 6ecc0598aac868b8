#pragma once
#include "core/base/Clock.h"
#include "core/rules/Creature.h"
#include "core/rules/Playfield.h"
#include "core/rules/Segment.h"

#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace gametest
{

// A segment as a test writes it: where it is and what it is.
struct Part {
    Point at;
    int type;
};

// A creature made of exactly these segments (head first), with a trail that matches and the
// given points. The steering starts manual so that nothing turns unless a test asks for it.
inline Creature creatureOf(const std::vector<Part>& parts, std::uint32_t strength = 0,
                           std::uint32_t poison = 0, std::uint32_t speed = 0)
{
    Creature c(Segment(parts.front().at, parts.front().type));
    c.segments.clear();
    c.trail.clear();
    for (const Part& p : parts) {
        c.segments.push_back(Segment(p.at, p.type));
        c.trail.push_back(p.at);
    }
    c.strength = strength;
    c.poison = poison;
    c.speed = speed;
    c.steerMode = STEER_MANUAL;
    return c;
}

// count segments of one type in a row from head, each one step further along step.
inline Creature row(Point head, int type, int count, Point step = Point(0, 1))
{
    std::vector<Part> parts;
    for (int k = 0; k < count; ++k) {
        parts.push_back({Point(head.x + step.x * k, head.y + step.y * k), type});
    }
    return creatureOf(parts);
}

inline std::vector<int> typesOf(const Creature& c)
{
    std::vector<int> types;
    for (const Segment& s : c.segments) {
        types.push_back(s.type);
    }
    return types;
}

inline std::vector<Point> positionsOf(const Creature& c)
{
    std::vector<Point> at;
    for (const Segment& s : c.segments) {
        at.push_back(s.position);
    }
    return at;
}

// Every test runs on a manual clock, so each reseed of the generator uses the same second and
// the game's draws are fixed.
class GameTest : public ::testing::Test
{
  protected:
    ManualClock clock{0, 1234567};
    ClockScope scope{clock};
};

// A hand-built playfield of a normal game: character 3, not a demo, a pickup far away in the
// lower right quadrant, reach 256 (16-pixel segments).
class PlayfieldTest : public GameTest
{
  protected:
    Playfield field;

    void SetUp() override
    {
        field.character = TYPE_STRENGTH;
        field.demo = false;
        field.reachSquared = 256;
        field.pickup = std::make_unique<Segment>(Point(300, 230), TYPE_SPEED);
    }

    void add(Creature c) { field.creatures.push_back(std::move(c)); }
};

} // namespace gametest

inline std::ostream& operator<<(std::ostream& os, const Point& p)
{
    return os << "(" << p.x << ", " << p.y << ")";
}
