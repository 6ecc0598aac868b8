/*
 * Draws weighted random segment types and builds segments, each constructing its own Random.
 */
#include "core/rules/Segment.h"

int randomType(Random& random)
{
    // Draws 1..12: for example r = 5 is past 3 but within 7, so Poison.
    random.setRange(1, 12);
    const int r = random.nextInt();
    if (r <= 3) {
        return TYPE_SPEED;
    }
    if (r <= 7) {
        return TYPE_POISON;
    }
    return TYPE_STRENGTH;
}

Segment::Segment(int segmentType) : random(), position(0, 0), type(segmentType) {}

Segment::Segment(const Point& at, int segmentType) : random(), position(at), type(segmentType) {}
