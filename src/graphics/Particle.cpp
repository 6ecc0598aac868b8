/*
 * Steps one particle per update, moving it by velocity, then gravity, then an optional tremble,
 * and shifts its colour channels within clamped bounds.
 */
#include "graphics/Particle.h"

namespace
{
// With step 10, a channel of 240 becomes 250 but one of 250 stays, since 250 is not below 245.
void brighten(int& channel, int step)
{
    if (step >= 0) {
        // Compared as unsigned: a negative channel counts as very bright and stays.
        if (static_cast<unsigned>(channel) < static_cast<unsigned>(255 - step)) {
            channel += step;
        }
    } else if (channel > 0) {
        channel = channel + step < 0 ? 0 : channel + step;
    }
}
} // namespace

Particle::Particle()
{
    random.setRange(-1, 1);
    lifeTimer.unit = MILLISECOND;
    lifeTimer.applyUnit();
}

Particle::Particle(int x, int y) : Particle()
{
    position = Point(x, y);
}

void Particle::setJitter(int n)
{
    jitter = n;
    // Draws in [0, 2n]; subtracting jitter in update centres the tremble on [-n, n].
    random.setRange(0, 2 * n);
    jitterOn = true;
}

void Particle::changeBrightness(int step)
{
    brighten(colour.r, step);
    brighten(colour.g, step);
    brighten(colour.b, step);
}

void Particle::update()
{
    if (lifeTimer.count == 0) {
        return;
    }
    lifeTimer.tick();
    position = position + velocity;
    velocity.y += gravity;
    if (jitterOn) {
        const int dx = random.nextInt() - jitter;
        const int dy = random.nextInt() - jitter;
        position = position + Point(dx, dy);
    }
}
