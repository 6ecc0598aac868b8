#pragma once
#include "core/base/Point.h"
#include "graphics/Colour.h"
#include "graphics/SdlHandle.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <cstdint>
#include <string>
#include <vector>

// A TrueType text writer: one font at one size, a colour, and a cursor that can move on after
// each piece of text like a simple terminal. Text is rendered solid (not anti-aliased) from
// Latin-1. Owns its font handle: not copyable; moving hands the handle over.
//
// Rendering a text costs far more than blitting it, and the screens draw the same labels every
// frame, so the font keeps the surfaces it rendered most recently and blits a kept one again
// when the same text is drawn in the same colour and font settings. The surface blitted is the
// very one the renderer made for that text, so the screen shows exactly the same pixels as
// with a fresh render. The kept surfaces go when the font is loaded again or closed, and there
// are at most CACHE_SIZE of them: texts that change (a score) push out the least recently used.
// Closes a font handle. After TTF_Quit the font engine has already released every face it opened,
// so then nothing is left to close.
void closeFont(TTF_Font* font);

class Font
{
  public:
    // The right edge for moving to a new line: the screen width, whatever the destination.
    static constexpr int WRAP_WIDTH = 320;
    // Rendered texts kept for reuse.
    static constexpr std::size_t CACHE_SIZE = 48;

    SdlHandle<TTF_Font, closeFont> font;
    int lastHeight = 0; // of the last text drawn
    int lastWidth = 0;
    Point cursor;         // top-left corner of the next text
    Point origin;         // where a new line starts (only x is used)
    bool advance = false; // each draw moves the cursor on
    SDL_Color colour = {255, 255, 255, 0};

    // Opens the font file at the point size, closing a font opened before. A font that cannot be
    // opened prints "Error: '<path>' could not be opened: <reason>" on standard error and returns
    // false; the font then draws nothing.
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

    // Rendered texts kept at the moment (for tests and measurements).
    std::size_t cachedTexts() const { return cache.size(); }

  private:
    // One rendered text and what it was rendered from.
    // What else shapes the rendered pixels: the font handle and its settings.
    struct Settings {
        TTF_Font* face;
        int style;
        int outline;
        int hinting;
        int kerning;
        bool operator==(const Settings& o) const
        {
            return face == o.face && style == o.style && outline == o.outline && hinting == o.hinting &&
                   kerning == o.kerning;
        }
    };
    struct Rendered {
        std::string text;
        SDL_Color colour;
        Settings settings;
        std::uint64_t lastUse;
        SurfaceHandle surface;
    };

    void close();
    void clearCache();
    Settings currentSettings() const;
    // The rendered surface for one line in the current colour: a kept one, or a fresh render
    // that is then kept. Null when the text cannot be rendered.
    SDL_Surface* renderedLine(const char* line);
    // Blits one line at the cursor and records its size; false when nothing could be rendered.
    bool render(SDL_Surface* screen, const char* line);

    std::vector<Rendered> cache;
    std::uint64_t uses = 0;
};
