#pragma once
#include "audio/Music.h"
#include "audio/Sound.h"
#include "core/base/Random.h"
#include "engine/BaseState.h"
#include "graphics/ParticleEmitter.h"
#include "graphics/ScreenEffect.h"
#include "screens/HighScoreTable.h"
#include "text/Font.h"

#include <string>
#include <vector>

// After a game, and the "Hi Scores" screen of the title. A final score that reaches the table
// (handed over in params, see ScreenParams.h) opens the name entry: letters picked with up and
// down, added with b and taken back with x, over the dimmed last game frame with fireworks; the
// fourth letter stores the first three with the score in "scores.txt". Closing the window or
// ending the process during the name entry (or losing the display) stores the letters chosen so
// far and the letter on offer. The score goes into the file as it is at that moment, so results stored
// meanwhile by another copy of the game stay. Otherwise, and afterwards, the table is shown until b or start
// returns to the title.
class StateGameover final : public BaseState
{
  public:
    static constexpr int FIREWORK_COUNT = 7;
    // The high-score table's file, in the working directory.
    static constexpr const char* SCORE_FILE = "scores.txt";

    Sound blurp;  // a letter added
    Sound plague; // a letter taken back
    Music music;  // of the name entry
    HighScoreTable table;
    Font entryFont;
    bool entering;
    bool snapshotPending;
    std::string name;
    char letter;
    Random random;                          // colours and positions of the fireworks
    ScreenEffect background;                // the last game frame
    ScreenEffect dimmedBackground;          // the same at a quarter of its brightness, over black
    std::vector<ParticleEmitter> fireworks; // FIREWORK_COUNT emitters

    StateGameover();
    ~StateGameover() override;

    void draw(SDL_Surface* screen) override;
    void update() override;
    void handleInput() override;
    void enter() override;
    void leave() override;
    void endingAtOnce() override;

  private:
    int finalScore() const;
    void storeEntry();
    // The program ends during the name entry: the score is kept under the letters chosen so far
    // and the letter the screen offers, so that no name is ever blank.
    void storeBeforeTheEnd();
    Colour randomColour();
    void drawNameEntry(SDL_Surface* screen);
};
