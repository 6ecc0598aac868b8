#pragma once
#include "core/base/Random.h"
#include "graphics/Colour.h"
#include "graphics/SdlHandle.h"

#include <SDL.h>
#include <cstdint>
#include <vector>

// Screen-wide effects: a copy of the last frame (dimmed behind the game-over screen), the
// flickering static of the pause overlay and the credits, and the shifting-colour border of the
// credits screen. Owns its snapshot surface.
class ScreenEffect
{
  public:
    Random random;
    SurfaceHandle snapshot;

    // Copies the whole screen into a new software surface of the screen's size and depth.
    void capture(SDL_Surface* screen);
    // Per-surface alpha of the snapshot.
    void setAlpha(int alpha);
    // Blits the snapshot over the whole screen. Draws nothing before the first capture.
    void draw(SDL_Surface* screen);
    // Grey static: one random level of five at every step-th column and row of the rectangle
    // from (x0, y0) up to, not including, (x1, y1). Pixels between the grid points keep their
    // colour.
    void noise(SDL_Surface* screen, int x0, int y0, int x1, int y1, int step);
    // A border `width` pixels deep whose colour changes at every pixel; `colour` carries the
    // walk from call to call and is changed.
    void framePattern(SDL_Surface* screen, int x0, int y0, int x1, int y1, int width, Colour& colour);

  private:
    std::vector<std::uint32_t> streamLine; // the static's random numbers, kept to avoid allocating per frame
};
