#pragma once
#include "core/base/Timer.h"
#include "graphics/Entity.h"

#include <SDL.h>

// An Entity that animates through its frames, one frame every second interval of its timer,
// looping `loops` more times (-1: for ever) and then resting on the last frame.
class Sprite : public Entity
{
  public:
    Timer timer;    // FPS30, count and reload 1
    int loops = -1; // passes still to play after the current one; -1 repeats for ever
    int frame = 0;

    Sprite();
    Sprite(int x, int y);

    void update(); // once per game frame
    void draw(SDL_Surface* screen);
};
