#include "graphics/Colour.h"

namespace
{
struct Rgb {
    int r, g, b;
};
constexpr Rgb kPresets[] = {
    {255, 0, 0},     // RED
    {0, 255, 0},     // GREEN
    {0, 0, 255},     // BLUE
    {255, 255, 255}, // WHITE
    {0, 0, 0},       // BLACK
    {255, 255, 0},   // YELLOW
    {128, 0, 128},   // PURPLE
    {255, 0, 255},   // MAGENTA
    {255, 128, 0},   // ORANGE
    {128, 64, 0},    // BROWN
};
} // namespace

Colour::Colour(int preset)
{
    // Numbers outside the table give black; the game only uses 0 to 9.
    if (preset >= 0 && preset < static_cast<int>(sizeof kPresets / sizeof kPresets[0])) {
        r = kPresets[preset].r;
        g = kPresets[preset].g;
        b = kPresets[preset].b;
    }
    a = 255;
}

SDL_Color Colour::toSDL() const
{
    SDL_Color c;
    c.r = static_cast<Uint8>(r);
    c.g = static_cast<Uint8>(g);
    c.b = static_cast<Uint8>(b);
    c.unused = 0;
    return c;
}
