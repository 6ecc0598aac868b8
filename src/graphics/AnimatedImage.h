#pragma once
#include "core/base/Timer.h"
#include "graphics/Image.h"

#include <SDL.h>

// An Image that animates itself like a Sprite, positioned by its own x and y.
class AnimatedImage : public Image
{
  public:
    Timer timer;    // FPS30, count and reload 1
    int loops = -1; // passes still to play after the current one; -1 repeats for ever
    int frame = 0;

    AnimatedImage();

    void update(); // once per game frame
    void draw(SDL_Surface* screen);
    using Image::draw;
};
