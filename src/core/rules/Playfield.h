#pragma once
#include "core/base/Point.h"
#include "core/rules/Creature.h"
#include "core/rules/PlayfieldEvents.h"
#include "core/rules/Score.h"
#include "core/rules/Segment.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The sea and its rules: the creatures, the pickup, bites, targets, the population events and
// division. The in-game state owns one, calls it in the order of a frame and turns its events
// into sounds, banners and the switch to the game-over screen:
//
//   not paused:  step()            world pass, then each creature's target and move
//                (player marker)
//   always:      populationCheck()
//                (banner lifetime)
//                divisionPass()
//
// No rule touches SDL, the screen or the clock; every Random it makes reseeds through the clock
// seam.
class Playfield
{
  public:
    // Width used for the contact distance when the first red segment picture is missing.
    static constexpr int kFallbackSegmentWidth = 16;
    // A bite needs the head this much closer (squared) than eating the pickup does.
    static constexpr std::uint32_t kBiteMargin = 32;
    static constexpr std::uint32_t kStartPlagueLimit = 6;
    static constexpr std::uint32_t kStartMutationLimit = 4;
    // Character number meaning "no character": no starting growth, TYPE_UNSET heads.
    static constexpr int kNoCharacter = TYPE_UNSET;

    std::vector<Creature> creatures; // index 0 is the player's creature
    std::unique_ptr<Segment> pickup;
    bool pickupTaken = false;
    std::uint32_t reachSquared = kFallbackSegmentWidth * kFallbackSegmentWidth;
    std::uint32_t plagueLimit = kStartPlagueLimit;
    std::uint32_t mutationLimit = kStartMutationLimit;
    Score score;
    Point centre{160, 120};
    // Creature indices per quadrant, rebuilt by every world pass; -1 marks a creature that died
    // during the pass. Entries are not renumbered when a creature is removed.
    std::array<std::vector<int>, 4> quadrants;
    bool plagueBanner = false;
    bool mutationBanner = false;

    // Decided once, when a game starts: the character and whether the game plays itself. Until
    // a game is started the field counts as a demo: there is nobody to hand a score to.
    int character = kNoCharacter;
    bool demo = true;
    // The score handed on at the last game over (events.finalScore of that pass), and whether
    // there was one since the start.
    bool scoreHandedOn = false;
    std::uint32_t handedOnScore = 0;

    // Filled by the rules; the owner reads and clears it every frame.
    PlayfieldEvents events;

    // Builds a new game: the pickup, creatures 0, 1 and 2 with their starting sizes for the
    // character (1 Speed, 2 Poison, 3 Strength, anything else none), and manual steering for
    // creature 0 unless this is a demo. Limits, score, banners, lists and events start afresh;
    // reachSquared is left as the owner set it.
    void startGame(int character, bool demo);
    // A fresh game with the same character and demo flag (a demo that starts afresh).
    void startGame();
    // Frees the pickup, the creatures and the quadrant lists (the state's leave).
    void clear();

    // Whether the field plays without the player: a demo, and also the rest of the frame once a
    // game over has handed on a score above 0, so that no second score, steering or marker
    // follows it. (A score of 0 leaves the game normal; a later death hands on again.)
    bool isDemo() const;

    // Quadrant 0..3 around centre: 0 upper left, 1 upper right, 2 lower left, 3 lower right.
    // The horizontal centre line belongs to the lower half on the left and the upper on the right.
    int quadrantOf(int x, int y) const;
    int quadrantOf(const Point& p) const { return quadrantOf(p.x, p.y); }

    // New random position in [30, 210] and random type for the pickup, from its own Random.
    void placePickup();

    // The pickup and the bites, building the quadrant lists on the way.
    void worldPass();
    // Sets the target and steering of computer creature i (i >= 1) from the type of its head.
    void chooseTarget(int i);
    // Each creature in index order: its target (from creature 1 on), then its move.
    void movePass();
    // worldPass() then movePass(): the part of a frame that runs only while not paused.
    void step();
    // The plague or a mutation when there are more creatures than the limits allow.
    void populationCheck();
    // Every creature longer than its divideLength divides in two.
    void divisionPass();

  private:
    void bitePass(std::vector<int>& list);
    void creatureDied(int index);
    Point scanQuadrant(const std::vector<int>& list, int self, bool tails) const;
    Point pickupPosition() const;
};
