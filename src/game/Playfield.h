#pragma once
#include "engine/StateParam.h"
#include "game/Creature.h"
#include "game/PlayfieldEvents.h"
#include "game/Score.h"
#include "game/Segment.h"
#include "graphics/Point.h"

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

    // The owning state's params: record 1 tells a demo (intValue not 0) from a normal game and
    // receives the score at a game over. Without params (nullptr) the game counts as a demo:
    // there is nobody to hand a score to. A missing record 1 counts as 0, a normal game, and is
    // added when the score is written.
    std::vector<StateParam>* params = nullptr;

    // Filled by the rules; the owner reads and clears it every frame.
    PlayfieldEvents events;

    // The character in params: record 0's intValue when there is one and it is not 0, else 4.
    static int characterFrom(const std::vector<StateParam>& records);

    // Builds a new game: the pickup, creatures 0, 1 and 2 with their starting sizes for the
    // character (1 Speed, 2 Poison, 3 Strength, anything else none), and manual steering for
    // creature 0 unless this is a demo. Limits, score, banners, lists and events start afresh;
    // reachSquared and params are left as the owner set them.
    void startGame(int character, bool demo);
    // The same with the character and the demo flag read from params.
    void startGame();
    // Frees the pickup, the creatures and the quadrant lists (the state's leave).
    void clear();

    // True while params[1].intValue is not 0; read afresh each time, so once a game over has
    // written a score above 0 the rest of that frame counts as a demo.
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
