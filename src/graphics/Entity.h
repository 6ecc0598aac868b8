#pragma once
#include "core/base/Point.h"
#include "graphics/Image.h"

#include <SDL.h>
#include <string>

// A picture with a position on screen; draws its frame 0.
class Entity
{
  public:
    Point position;
    Image image;

    Entity() = default;
    Entity(int x, int y);

    bool load(const std::string& path); // adds a frame to image
    void draw(SDL_Surface* screen);
};
