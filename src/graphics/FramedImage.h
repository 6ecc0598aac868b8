#pragma once
#include "graphics/Image.h"

#include <SDL.h>
#include <string>

// A multi-frame picture whose frame the owner picks by hand, positioned by the image's x and y.
class FramedImage
{
  public:
    int frame = 0;
    Image image;

    FramedImage() = default;

    bool load(const std::string& path); // adds a frame
    void draw(SDL_Surface* screen);
};
