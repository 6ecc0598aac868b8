// Runs the playfield rules headless for a number of frames of a demo, in the order of the
// in-game state's update, with the player's creature steered at random like a restless thumb on
// the stick. After every pass it checks what the rules promise; every 100,000 frames (or the
// given interval) it prints how the population, the limits and the cost per step develop.
//
//   rules_soak [frames [start-second [report-interval [game-length]]]]
//
// With a game length the demo starts afresh every that many frames (character 3, 1, 2, 3, ...),
// as when the demo is left and started again from the title; 0 (the default) plays one demo for
// the whole run.
//
// The clock is a ManualClock moving 33 ms per frame and one second every 30 frames, and the
// stick is driven by its own fixed-seed generator, so a run is the same every time.
#include "core/base/Clock.h"
#include "core/rules/Playfield.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{

struct Bounds {
    int speed = 1;          // largest speed points seen so far (velocity scaling uses them)
    std::size_t length = 1; // longest creature seen so far
    long outsideBox = 0;    // segment positions seen outside the box a moving head stays in
    long headsOutside = 0;  // of those, heads right after the moves
    int excursion = 0;      // how far outside that box, at most
    int largestVelocity = 0;
};

struct Totals {
    long deaths = 0, plagues = 0, mutations = 0, divisions = 0, pickups = 0, bites = 0;
};

[[noreturn]] void fail(long frame, const char* stage, const std::string& what)
{
    std::fprintf(stderr, "rules_soak: frame %ld, after %s: %s\n", frame, stage, what.c_str());
    std::exit(1);
}

std::string at(const Point& p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// The box a head stays in after a move with velocity components of at most v: moving left or up
// it may stand one step beyond the edge at a negative coordinate, moving right or down it wraps
// once past 312 or 232 and may stand up to one step beyond those.
int lowEdge(int v)
{
    return -v;
}
int highEdge(int size, int wrapAt, int v)
{
    return std::max(size - 1, wrapAt + v);
}

int outside(const Point& p, int v, int margin)
{
    const int lowX = lowEdge(v) - margin;
    const int lowY = lowEdge(v) - margin;
    const int highX = highEdge(Creature::kScreenWidth, Creature::kWrapRight, v) + margin;
    const int highY = highEdge(Creature::kScreenHeight, Creature::kWrapBottom, v) + margin;
    int by = 0;
    by = std::max(by, lowX - p.x);
    by = std::max(by, p.x - highX);
    by = std::max(by, lowY - p.y);
    by = std::max(by, p.y - highY);
    return by;
}

void check(const Playfield& field, long frame, const char* stage, bool headsMoved, Bounds& bounds)
{
    if (field.creatures.empty()) {
        fail(frame, stage, "no creature left");
    }
    if (!field.pickup) {
        fail(frame, stage, "the pickup is gone");
    }
    const Point food = field.pickup->position;
    if (food.x < 30 || food.x > 210 || food.y < 30 || food.y > 210 || field.pickup->type < TYPE_SPEED ||
        field.pickup->type > TYPE_STRENGTH || field.pickupTaken) {
        fail(frame, stage, "pickup " + at(food) + " of type " + std::to_string(field.pickup->type));
    }
    if (!field.demo || field.scoreHandedOn || field.events.gameOver) {
        fail(frame, stage, "a demo handed on a score");
    }

    for (const Creature& c : field.creatures) {
        bounds.speed = std::max(bounds.speed, static_cast<int>(c.speed));
        bounds.length = std::max(bounds.length, c.segments.size());
    }
    const int v = bounds.speed;
    // An offspring starts behind its parent's tail, one velocity step per segment kept, and
    // wraps at its first move; until its chain has moved on, that place is stored in it.
    const int offspringMargin = v * static_cast<int>(bounds.length);

    for (std::size_t i = 0; i < field.creatures.size(); ++i) {
        const Creature& c = field.creatures[i];
        auto who = [i] { return "creature " + std::to_string(i); };
        if (c.segments.empty()) {
            fail(frame, stage, who() + " has no segments");
        }
        if (c.trail.size() != c.segments.size()) {
            fail(frame, stage,
                 who() + " has " + std::to_string(c.segments.size()) + " segments but " +
                     std::to_string(c.trail.size()) + " trail points");
        }
        const int size = std::max(std::abs(c.velocity.x), std::abs(c.velocity.y));
        bounds.largestVelocity = std::max(bounds.largestVelocity, size);
        if (size > v) {
            fail(frame, stage, who() + " velocity " + at(c.velocity) + " beyond speed " + std::to_string(v));
        }
        if (c.steerMode < STEER_HUNT || c.steerMode > STEER_MANUAL || c.direction < 0 || c.direction > 7) {
            fail(frame, stage, who() + " steering out of range");
        }
        // A head that was once an offspring's starting place (its own, or a segment's that
        // became the head when the one before it was bitten or split off) may lie outside the
        // box and walk back in; every other head is inside after its move.
        if (headsMoved && outside(c.segments[0].position, v, 0) > 0) {
            ++bounds.headsOutside;
        }
        for (const Segment& s : c.segments) {
            const int by = outside(s.position, v, 0);
            if (by > 0) {
                ++bounds.outsideBox;
                bounds.excursion = std::max(bounds.excursion, by);
                if (outside(s.position, v, offspringMargin) > 0) {
                    fail(frame, stage,
                         who() + " segment at " + at(s.position) + " beyond any place a rule puts it");
                }
            }
            if (s.type < TYPE_NONE || s.type > TYPE_UNSET) {
                fail(frame, stage, who() + " segment of type " + std::to_string(s.type));
            }
        }
        for (const Point& p : c.trail) {
            if (outside(p, v, offspringMargin) > 0) {
                fail(frame, stage, who() + " trail point " + at(p) + " out of bounds");
            }
        }
    }
}

// The joystick's eight directions.
const Point kStick[8] = {Point(0, -1),  Point(0, 1),  Point(-1, 0), Point(1, 0),
                         Point(-1, -1), Point(1, -1), Point(-1, 1), Point(1, 1)};

} // namespace

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? std::atol(argv[1]) : 1000000;
    const long startSecond = argc > 2 ? std::atol(argv[2]) : 1000000;
    const long interval = argc > 3 ? std::atol(argv[3]) : 100000;
    const long gameLength = argc > 4 ? std::atol(argv[4]) : 0;
    if (frames <= 0 || interval <= 0 || gameLength < 0) {
        std::fprintf(stderr, "usage: rules_soak [frames [start-second [report-interval [game-length]]]]\n");
        return 2;
    }

    ManualClock clock(0, startSecond);
    ClockScope scope(clock);
    std::mt19937 stick(static_cast<std::mt19937::result_type>(startSecond));

    Playfield field;
    field.reachSquared = Playfield::kFallbackSegmentWidth * Playfield::kFallbackSegmentWidth;
    field.startGame(TYPE_STRENGTH, true); // the demo's character
    long games = 1;
    const int characters[3] = {TYPE_STRENGTH, TYPE_SPEED, TYPE_POISON};

    Bounds bounds;
    Totals totals;
    std::uint64_t intervalNs = 0;
    std::uint64_t totalNs = 0;
    std::size_t mostCreatures = 0;
    std::uint32_t lastPlagueLimit = field.plagueLimit, lastMutationLimit = field.mutationLimit;

    std::printf("%10s %9s %6s %6s %9s %7s %8s %8s %9s %7s %7s %10s\n", "frame", "creatures", "plague",
                "mutat", "segments", "longest", "divLen0", "deaths", "divisions", "plagues", "mutats",
                "ns/step");
    using SteadyClock = std::chrono::steady_clock;
    for (long frame = 1; frame <= frames; ++frame) {
        clock.advance(33);
        if (frame % 30 == 0) {
            clock.setSeconds(clock.wall + 1);
        }
        if (gameLength > 0 && frame % gameLength == 0) {
            field.startGame(characters[games % 3], true);
            lastPlagueLimit = field.plagueLimit;
            lastMutationLimit = field.mutationLimit;
            ++games;
        }
        field.events.clear();

        auto t0 = SteadyClock::now();
        field.worldPass();
        auto t1 = SteadyClock::now();
        check(field, frame, "the world pass", false, bounds);

        auto t2 = SteadyClock::now();
        field.movePass();
        auto t3 = SteadyClock::now();
        check(field, frame, "the moves", true, bounds);

        const std::size_t before = field.creatures.size();
        auto t4 = SteadyClock::now();
        field.populationCheck();
        auto t5 = SteadyClock::now();
        check(field, frame, "the population check", false, bounds);
        if ((field.events.plagues || field.events.mutations) && field.creatures.size() < 2) {
            fail(frame, "the population check",
                 "an event left " + std::to_string(field.creatures.size()) + " of " + std::to_string(before));
        }
        if (field.plagueLimit < lastPlagueLimit || field.mutationLimit < lastMutationLimit) {
            fail(frame, "the population check", "a limit went down");
        }
        lastPlagueLimit = field.plagueLimit;
        lastMutationLimit = field.mutationLimit;

        auto t6 = SteadyClock::now();
        field.divisionPass();
        auto t7 = SteadyClock::now();
        check(field, frame, "the division pass", false, bounds);

        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>((t1 - t0) + (t3 - t2) +
                                                                             (t5 - t4) + (t7 - t6))
                            .count();
        intervalNs += static_cast<std::uint64_t>(ns);
        totalNs += static_cast<std::uint64_t>(ns);

        totals.deaths += field.events.deaths;
        totals.plagues += field.events.plagues;
        totals.mutations += field.events.mutations;
        totals.divisions += field.events.divisions;
        totals.pickups += field.events.pickupsEaten;
        totals.bites += field.events.bites;
        mostCreatures = std::max(mostCreatures, field.creatures.size());

        // The stick: now and then a new direction for creature 0, as a player would give it.
        if (stick() % 20 == 0) {
            field.creatures[0].velocity = kStick[stick() % 8];
        }

        if (frame % interval == 0) {
            std::size_t segments = 0, longest = 0;
            for (const Creature& c : field.creatures) {
                segments += c.segments.size();
                longest = std::max(longest, c.segments.size());
            }
            std::printf("%10ld %9zu %6u %6u %9zu %7zu %8u %8ld %9ld %7ld %7ld %10.0f\n", frame,
                        field.creatures.size(), field.plagueLimit, field.mutationLimit, segments, longest,
                        field.creatures[0].divideLength, totals.deaths, totals.divisions, totals.plagues,
                        totals.mutations, static_cast<double>(intervalNs) / static_cast<double>(interval));
            std::fflush(stdout);
            intervalNs = 0;
        }
    }

    std::printf(
        "rules_soak: %ld frames in %ld demo(s) passed every check (%.1f hours of play at 30 frames per "
        "second)\n",
        frames, games, static_cast<double>(frames) / 30.0 / 3600.0);
    std::printf("  most creatures %zu, longest creature %zu segments, pickups eaten %ld, bites %ld\n",
                mostCreatures, bounds.length, totals.pickups, totals.bites);
    std::printf("  largest speed points %d, largest velocity component %d\n", bounds.speed,
                bounds.largestVelocity);
    std::printf("  segment positions outside the moving-head box: %ld (by at most %d pixels), heads after "
                "their move: %ld\n",
                bounds.outsideBox, bounds.excursion, bounds.headsOutside);
    std::printf("  mean rules cost %.0f ns per frame\n",
                static_cast<double>(totalNs) / static_cast<double>(frames));
    return 0;
}
