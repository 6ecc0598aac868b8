#pragma once
#include "core/base/Point.h"
#include "core/base/Random.h"

// Segment types: the trait a segment carries. Only Speed, Poison and Strength are drawn and have
// rules of their own; TYPE_NONE comes from a creature without any points, TYPE_UNSET is a fresh
// creature's head until it is given a trait.
enum SegmentType : int {
    TYPE_NONE = 0,
    TYPE_SPEED = 1,
    TYPE_POISON = 2,
    TYPE_STRENGTH = 3,
    TYPE_UNSET = 4,
};

// A random trait with odds Speed 3 : Poison 4 : Strength 5, drawn with the given source (whose
// range is left at [1, 12]).
int randomType(Random& random);

// One link of a creature, or the pickup. Constructing a segment constructs its Random and so
// reseeds the shared generator from the clock; copying one does not.
struct Segment {
    Random random;
    Point position;
    int type;

    explicit Segment(int segmentType = TYPE_UNSET);
    Segment(const Point& at, int segmentType);
};
