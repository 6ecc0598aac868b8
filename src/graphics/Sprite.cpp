/*
 * Starts each sprite's timer at FPS30 with count and reload 1; update steps frame through
 * advanceAnimation against the image's frame count, and draw shows that frame at the entity's
 * position.
 */
#include "graphics/Sprite.h"

#include "core/base/AnimationStep.h"

namespace
{
void startTimer(Timer& timer)
{
    timer.unit = FPS30;
    timer.applyUnit();
    timer.count = 1;
    timer.reload = 1;
}
} // namespace

Sprite::Sprite()
{
    startTimer(timer);
}

Sprite::Sprite(int x, int y) : Entity(x, y)
{
    startTimer(timer);
}

void Sprite::update()
{
    advanceAnimation(timer, frame, loops, image.frameCount());
}

void Sprite::draw(SDL_Surface* screen)
{
    image.draw(frame, screen, position.x, position.y);
}
