#pragma once
#include "graphics/Colour.h"
#include "graphics/Point.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <string>

// A TrueType text writer: one font at one size, a colour, and a cursor that can move on after
// each piece of text like a simple terminal. Text is rendered solid (not anti-aliased) from
// Latin-1. Owns its font handle: not copyable; moving hands the handle over.
class Font
{
  public:
    // The right edge for moving to a new line: the screen width, whatever the destination.
    static constexpr int WRAP_WIDTH = 320;

    TTF_Font* font = nullptr;
    int lastHeight = 0; // of the last text drawn
    int lastWidth = 0;
    Point cursor;         // top-left corner of the next text
    Point origin;         // where a new line starts (only x is used)
    bool advance = false; // each draw moves the cursor on
    SDL_Color colour = {255, 255, 255, 0};

    Font() = default;
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    Font(Font&& other) noexcept;
    Font& operator=(Font&& other) noexcept;

    // Opens the font file at the point size, closing a font opened before.
    bool load(const std::string& path, int size);
    void setCursor(int x, int y);
    void setOrigin(int x, int y);    // sets the cursor too
    void setColour(const Colour& c); // red, green and blue cut to 8 bits
    void setAdvance(bool on);

    // Draws the text's first line at the cursor. With advance set the cursor then moves on along
    // the line, or to the next line when the text passes the right edge; each line break in
    // the text moves it one more line down.
    void draw(SDL_Surface* screen, const char* text);
    void draw(SDL_Surface* screen, const std::string& text); // an empty string draws nothing
    void drawNumber(SDL_Surface* screen, int number);
    void drawNumber(SDL_Surface* screen, float number);

  private:
    void close();
    // Renders one line at the cursor and records its size; false when nothing could be rendered.
    bool render(SDL_Surface* screen, const char* line);
};
