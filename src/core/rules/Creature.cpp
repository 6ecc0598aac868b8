#include "core/rules/Creature.h"

#include "core/rules/Distance.h"

#include <type_traits>

// Creatures live by value in a vector that grows and closes gaps; they must move, not copy.
static_assert(std::is_nothrow_move_constructible<Creature>::value, "Creature must move cheaply");
static_assert(std::is_nothrow_move_assignable<Creature>::value, "Creature must move cheaply");

namespace
{
// Squeezes a velocity component of size 1 up to the creature's speed; larger or zero ones were
// scaled already or stand still, so this happens once after each change of direction.
void scale(int& component, std::uint32_t speed)
{
    if (component == 1 || component == -1) {
        component *= static_cast<int>(speed);
    }
}

// Wrap first, then add: a coordinate moving towards 0 wraps once it is below 0, one moving away
// wraps once it is past the far edge.
void advance(int& coordinate, int step, int wrapAt, int size)
{
    if (step < 0) {
        if (coordinate < 0) {
            coordinate = size;
        }
    } else if (coordinate > wrapAt) {
        coordinate = 0;
    }
    coordinate += step;
}
} // namespace

Creature::Creature(const Segment& first)
    : velocity(0, 0), strength(0), poison(0), speed(0), divideLength(kStartDivideLength)
{
    segments.push_back(first);
    finishConstruction();
}

Creature::Creature(int x, int y)
    : velocity(0, 0), strength(0), poison(0), speed(0), divideLength(kStartDivideLength)
{
    segments.push_back(Segment(Point(x, y), TYPE_UNSET));
    finishConstruction();
}

void Creature::finishConstruction()
{
    trail.push_back(segments.front().position);
    // A fresh Random reseeds the generator, so creatures made in the same second aim alike.
    Random aim(10, 230);
    target.x = aim.nextInt();
    target.y = aim.nextInt();
}

int Creature::headType() const
{
    return segments.empty() ? TYPE_NONE : segments.front().type;
}

void Creature::removeSegment(std::size_t index)
{
    if (index < segments.size()) {
        segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if (index < trail.size()) {
        trail.erase(trail.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void Creature::move()
{
    if (segments.empty()) {
        return;
    }
    const std::size_t count = segments.size();
    trail.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        trail[k] = segments[k].position;
    }

    if (speed > 1) {
        scale(velocity.x, speed);
        scale(velocity.y, speed);
    }

    Point& head = segments.front().position;
    advance(head.x, velocity.x, kWrapRight, kScreenWidth);
    advance(head.y, velocity.y, kWrapBottom, kScreenHeight);

    for (std::size_t k = 1; k < count; ++k) {
        segments[k].position = trail[k - 1];
    }

    if (steerMode == STEER_MANUAL) {
        return;
    }
    lastDistance = distanceSquared(trail[0], target);
    const std::uint32_t d = distanceSquared(head, target);
    const bool keep = (steerMode == STEER_FLEE) ? d > lastDistance : d < lastDistance;
    if (!keep) {
        direction = random.nextInt();
    }
    turn(velocity);
}

void Creature::eat(const Segment& food)
{
    // The food may be one of this creature's own segments; read it before anything grows.
    const Point at = food.position;
    const int t = food.type;
    target = at;

    int repetitions;
    if (t == headType()) {
        repetitions = (t == TYPE_POISON) ? 1 : 2;
    } else {
        repetitions = (t == TYPE_STRENGTH) ? 2 : 1;
    }

    for (int r = 0; r < repetitions; ++r) {
        const int head = headType();
        switch (t) {
        case TYPE_STRENGTH:
            strength += 1;
            if (speed > 0) {
                speed -= 1;
            }
            break;
        case TYPE_POISON: poison += 1; break;
        case TYPE_SPEED: {
            const std::uint32_t cap = (head == TYPE_SPEED) ? 6 : 4;
            if (speed < cap) {
                speed += 1;
            }
            break;
        }
        default: break;
        }

        if (head == TYPE_POISON || t != TYPE_POISON) {
            segments.push_back(Segment(at, t));
            trail.push_back(at);
            continue;
        }
        // Poison eaten by a creature whose head is not Poison acts on the tail. A creature
        // without segments has no tail to act on.
        if (segments.empty()) {
            continue;
        }
        Segment& tail = segments.back();
        switch (tail.type) {
        case TYPE_POISON: removeSegment(segments.size() - 1); break;
        case TYPE_STRENGTH:
            if (strength > 0) {
                strength -= 1;
            }
            speed += 1;
            tail.type = TYPE_POISON;
            break;
        case TYPE_SPEED:
            if (speed > 0) {
                speed -= 1;
            }
            strength += 1;
            tail.type = TYPE_POISON;
            break;
        default: tail.type = TYPE_POISON; break;
        }
    }
}

void Creature::setType(int type)
{
    if (!segments.empty()) {
        segments.front().type = type;
    }
    strength = 0;
    poison = 0;
    speed = 0;
    switch (type) {
    case TYPE_STRENGTH:
        steerMode = STEER_HUNT;
        strength = 1;
        break;
    case TYPE_POISON:
        steerMode = STEER_FORAGE;
        poison = 1;
        break;
    case TYPE_SPEED:
        steerMode = STEER_FLEE;
        speed = 1;
        break;
    default: break;
    }
}

int Creature::dominantType() const
{
    const std::uint32_t m = speed > poison ? speed : poison;
    if (strength > m) {
        return TYPE_STRENGTH;
    }
    if (speed < poison) {
        return TYPE_POISON;
    }
    if (speed != 0) {
        return TYPE_SPEED;
    }
    return TYPE_NONE;
}

void Creature::mutate()
{
    for (Segment& s : segments) {
        s.type = randomType(s.random);
    }
}
