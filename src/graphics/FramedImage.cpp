/*
 * Draws the owner's chosen frame of its image at the image's own position.
 */
#include "graphics/FramedImage.h"

bool FramedImage::load(const std::string& path)
{
    return image.load(path);
}

void FramedImage::draw(SDL_Surface* screen)
{
    image.draw(frame, screen, image.getX(), image.getY());
}
