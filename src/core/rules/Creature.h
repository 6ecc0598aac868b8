#pragma once
#include "core/base/Point.h"
#include "core/rules/Segment.h"
#include "core/rules/Steering.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A chain of segments swimming over the 320 x 240 sea, wrapping at its edges. The head (segment
// 0) leads; every other segment steps into the place its predecessor held one move earlier.
// trail holds the segments' positions from before the latest move, one point per segment.
class Creature : public Steering
{
  public:
    static constexpr int kScreenWidth = 320;
    static constexpr int kScreenHeight = 240;
    // A head moving right or down wraps to 0 once its coordinate has passed these.
    static constexpr int kWrapRight = 312;
    static constexpr int kWrapBottom = 232;
    static constexpr std::uint32_t kStartDivideLength = 12;

    Point velocity;
    Point target;
    std::vector<Segment> segments;
    std::vector<Point> trail;
    std::uint32_t strength;
    std::uint32_t poison;
    std::uint32_t speed;
    std::uint32_t divideLength;

    // A creature whose only segment is a copy of first.
    explicit Creature(const Segment& first);
    // A creature whose only segment is a new TYPE_UNSET segment at (x, y).
    Creature(int x, int y);

    // One movement step: speed scaling, wrap-then-add for the head, the chain follows, and a
    // self-steering creature picks its next direction.
    void move();
    // Takes in one segment (the pickup or a bitten-off segment); food is only read.
    void eat(const Segment& food);
    // Gives the head that type and resets the points and steering mode to match.
    void setType(int type);
    // The type with the most points; ties go to Speed, then Poison, then Strength.
    int dominantType() const;
    // Gives every segment a new random type, each drawn with the segment's own Random.
    void mutate();

    // The head's type; TYPE_NONE for a creature without segments.
    int headType() const;
    // Removes the segment and the trail point at index (nothing when out of range).
    void removeSegment(std::size_t index);

  private:
    void finishConstruction();
};
