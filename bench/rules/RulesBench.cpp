// One rules frame (world pass, targets and moves, population check, division pass) on a fixed
// playfield: count creatures of 12 segments each, spread over the quadrants or crowded into one.
// run.sh counts the instructions of rulesFrame() with callgrind; the playfield is restored
// before every frame, outside the counted function, so every frame starts from the same state.
//
//   rules_bench <creatures> <spread|crowded|touching> <frames>
#include "CountMarkers.h"
#include "core/base/Clock.h"
#include "core/rules/Playfield.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" __attribute__((noinline)) void rulesFrame(Playfield* field)
{
    helixirCountOn();
    field->step();
    field->populationCheck();
    field->divisionPass();
    helixirCountOff();
}

namespace
{

constexpr int kLength = 12;

Point headOf(int k, const char* layout)
{
    if (std::strcmp(layout, "crowded") == 0) {
        // All in the upper left quadrant, heads 36 or more pixels apart: no contact.
        return Point(10 + 40 * (k % 4), 10 + 36 * (k / 4));
    }
    if (std::strcmp(layout, "touching") == 0) {
        // All in the upper left quadrant, every head within reach of every other.
        return Point(60 + 3 * (k % 4), 60 + 3 * (k / 4));
    }
    // Spread: round the four quadrants, 45 pixels apart within one.
    const Point corner[4] = {Point(20, 20), Point(180, 20), Point(20, 140), Point(180, 140)};
    return corner[k % 4] + Point(45 * (k / 4), 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: rules_bench <creatures> <spread|crowded|touching> <frames>\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const char* layout = argv[2];
    const long frames = std::atol(argv[3]);

    ManualClock clock(0, 1000000);
    ClockScope scope(clock);
    Playfield field;
    field.reachSquared = 256;
    field.startGame(TYPE_STRENGTH, true); // a demo: deaths do not end it
    field.creatures.clear();
    field.pickup->position = Point(205, 205);

    const int types[3] = {TYPE_STRENGTH, TYPE_POISON, TYPE_SPEED};
    for (int k = 0; k < count; ++k) {
        const Point head = headOf(k, layout);
        Creature c(head.x, head.y);
        c.segments.clear();
        c.trail.clear();
        for (int s = 0; s < kLength; ++s) {
            c.segments.push_back(Segment(head + Point(0, s), types[k % 3]));
            c.trail.push_back(head + Point(0, s));
        }
        c.setType(types[k % 3]);
        c.velocity = Point(0, -1);
        if (k == 0) {
            c.steerMode = STEER_MANUAL;
        }
        field.creatures.push_back(c);
    }
    const std::vector<Creature> start = field.creatures;
    const Segment pickup = *field.pickup;

    std::size_t after = 0;
    for (long f = 0; f < frames; ++f) {
        field.creatures = start;
        *field.pickup = pickup;
        field.plagueLimit = Playfield::kStartPlagueLimit;
        field.mutationLimit = Playfield::kStartMutationLimit;
        field.score = Score();
        field.events.clear();
        rulesFrame(&field);
        after += field.creatures.size();
    }
    std::printf(
        "%d creatures, %s, %ld frames: %zu creatures after each frame on average, %d bites in the last\n",
        count, layout, frames, frames ? after / static_cast<std::size_t>(frames) : 0, field.events.bites);
    return 0;
}
