/*
 * Plays the playfield rules on a fixed manual clock and hashes each frame's state into one 32-bit
 * FNV-1a value, which is cached after the first call. play installs the clock for one game, steps
 * the field in the game's pass order, and hashes the game-over flag, every segment's position and
 * type, and the score.
 */
#include "core/replay/RulesFingerprint.h"

#include "core/base/Clock.h"
#include "core/rules/Playfield.h"

namespace
{
constexpr int kFrames = 300;
constexpr int kFramesPerSecond = 30;

// Feeds each value low byte first, so the hash does not depend on the host's byte order.
struct Fnv {
    std::uint32_t h = 2166136261u;
    void add(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) {
            h = (h ^ ((v >> (8 * i)) & 0xFF)) * 16777619u;
        }
    }
};

void play(Fnv& hash, int character, bool demo)
{
    ManualClock clock(1000, 1700000000);
    ClockScope use(clock);
    Playfield field;
    field.startGame(character, demo);
    for (int frame = 0; frame < kFrames; ++frame) {
        clock.advance(33);
        // Frames 0, 30, 60, and so on move the wall clock forward one second, ten times in 300
        // frames.
        if (frame % kFramesPerSecond == 0) {
            clock.setSeconds(clock.wall + 1);
        }
        field.step();
        field.populationCheck();
        field.divisionPass();
        hash.add(static_cast<std::uint32_t>(field.events.gameOver));
        // Cleared so each frame's hashed game-over flag is that frame's own.
        field.events.clear();
        hash.add(static_cast<std::uint32_t>(field.creatures.size()));
        for (const Creature& c : field.creatures) {
            hash.add(static_cast<std::uint32_t>(c.segments.size()));
            for (const Segment& s : c.segments) {
                hash.add(static_cast<std::uint32_t>(s.position.x));
                hash.add(static_cast<std::uint32_t>(s.position.y));
                hash.add(static_cast<std::uint32_t>(s.type));
            }
        }
        hash.add(field.score.points);
        hash.add(field.score.multiplier);
    }
    field.clear();
}
} // namespace

std::uint32_t rulesFingerprint()
{
    // A function-local static runs the games on the first call only.
    static const std::uint32_t value = [] {
        Fnv hash;
        for (int character = 1; character <= 3; ++character) {
            play(hash, character, false);
        }
        play(hash, 1, true);
        return hash.h;
    }();
    return value;
}
