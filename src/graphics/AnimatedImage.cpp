/*
 * Advances the image's frame through its timer at each update and draws that frame at the image's
 * own position.
 */
#include "graphics/AnimatedImage.h"

#include "core/base/AnimationStep.h"

AnimatedImage::AnimatedImage()
{
    timer.unit = FPS30;
    timer.applyUnit();
    timer.count = 1;
    timer.reload = 1;
}

void AnimatedImage::update()
{
    advanceAnimation(timer, frame, loops, frameCount());
}

void AnimatedImage::draw(SDL_Surface* screen)
{
    Image::draw(frame, screen, getX(), getY());
}
