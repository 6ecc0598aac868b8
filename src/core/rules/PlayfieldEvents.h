#pragma once
#include <cstdint>

// What happened on the playfield since the owner last cleared this record, so that the in-game
// state can play the sounds, raise the banners and switch screens in the same frame.
struct PlayfieldEvents {
    int pickupsEaten = 0;         // pickups eaten in the world pass (eat sound each)
    int bites = 0;                // segments bitten off in the world pass (eat sound each)
    int playerBitten = 0;         // of those, segments bitten off creature 0 (multiplier back to 1)
    int deaths = 0;               // creatures that lost their last segment and were removed
    bool gameOver = false;        // a death in a normal game: the score is final
    std::uint32_t finalScore = 0; // the score handed on at the game over
    int plagues = 0;              // plague sound and banner
    int mutations = 0;            // plague sound and mutation banner
    int divisions = 0;            // divide sound each

    int eatSounds() const { return pickupsEaten + bites; }
    void clear() { *this = PlayfieldEvents(); }
};
