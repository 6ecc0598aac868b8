#pragma once
#include "engine/StateIds.h"
#include "engine/StateParam.h"
#include "input/Controls.h"

#include <SDL.h>
#include <cstdint>
#include <vector>

// One screen of the game. The engine calls update(), handleInput() and draw() once per frame
// on the current state. A state asks to be replaced by writing the wanted id into next and
// raising change, or ends the program by raising quit; params travel to the next state.
class BaseState
{
  public:
    std::vector<StateParam> params;
    Controls controls;
    bool quit;
    bool change;
    int next;

    BaseState();
    virtual ~BaseState();
    BaseState(const BaseState&) = delete;
    BaseState& operator=(const BaseState&) = delete;

    virtual void draw(SDL_Surface* screen);
    virtual void update();
    virtual void handleInput();
    virtual void enter();
    virtual void leave();

    // The program ends at once, without the frames and the clean-up of a normal end (its display
    // went away): keep what must not be lost. Nothing by default.
    virtual void endingAtOnce();

    // The player's score as the screen stands, for whoever follows a game from outside (a replay
    // being checked); 0 on a screen that keeps none.
    virtual std::uint32_t score() const;
};
