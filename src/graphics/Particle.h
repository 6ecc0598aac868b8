#pragma once
#include "core/base/Point.h"
#include "core/base/Random.h"
#include "core/base/Timer.h"
#include "graphics/Colour.h"

// One spark of a particle effect: it flies with its velocity, falls with its gravity, trembles
// by up to `jitter` pixels each way, and counts its life down by one per update (at most one per
// millisecond). Once its life has run out it stays where it is.
class Particle
{
  public:
    Point position;
    Point velocity;               // added to position in every update
    Colour colour{255, 255, 255}; // of a pixel particle
    int jitter = 0;               // amplitude of the tremble, in pixels
    int gravity = 0;              // added to velocity.y in every update
    Timer lifeTimer;              // count is the remaining life, in updates
    Random random;                // draws the tremble
    bool jitterOn = false;

    // Reseeds the process-wide generator from the clock (through `random`).
    Particle();
    Particle(int x, int y);

    void setPosition(int x, int y) { position = Point(x, y); }
    void setColour(const Colour& c) { colour = Colour(c.r, c.g, c.b); }
    void setColour(int red, int green, int blue) { colour = Colour(red, green, blue); }
    // Every later update trembles by a value in [-n, n] on each axis.
    void setJitter(int n);
    void setGravity(int g) { gravity = g; }
    void setLife(int n) { lifeTimer.count = n; }

    // Brightens (step >= 0) or darkens (step < 0) red, green and blue. Brightening leaves a
    // channel alone unless it is below 255 - step; darkening stops at 0.
    void changeBrightness(int step);

    void update();
};
