#pragma once
#include <SDL.h>

enum ColourPreset {
    RED = 0,
    GREEN = 1,
    BLUE = 2,
    WHITE = 3,
    BLACK = 4,
    YELLOW = 5,
    PURPLE = 6,
    MAGENTA = 7,
    ORANGE = 8,
    BROWN = 9,
};

// An RGBA colour of four ints; only the low 8 bits of each reach the screen.
struct Colour {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 255;

    constexpr Colour() = default;
    constexpr Colour(int red, int green, int blue, int alpha) : r(red), g(green), b(blue), a(alpha) {}
    constexpr Colour(int red, int green, int blue) : r(red), g(green), b(blue), a(255) {}
    explicit Colour(int preset);

    SDL_Color toSDL() const;
};
