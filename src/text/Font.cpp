/*
 * Loads a TrueType face from a data file and draws single lines of text solid at a cursor. A draw
 * goes through render to renderedLine, which looks for a kept surface whose text, red, green, blue
 * and font settings all match, or else renders one and keeps it, evicting the entry with the
 * smallest use stamp once CACHE_SIZE are held. render blits that surface at the cursor and records
 * its size, which draw then uses to move the cursor. Loading or closing empties the cache.
 */
#include "text/Font.h"

#include "core/data/Converter.h"
#include "graphics/DataFile.h"

#include <algorithm>
#include <cstring>
#include <utility>

void closeFont(TTF_Font* font)
{
    if (TTF_WasInit()) {
        TTF_CloseFont(font);
    }
}

void Font::close()
{
    // Emptied before the face goes, so that no entry keyed on this face's address can match a
    // later face opened at the same address.
    clearCache();
    font.reset();
}

bool Font::load(const std::string& path, int size)
{
    close();
    SDL_RWops* stream = openDataFile(path);
    if (!stream) {
        return false;
    }
    // The font engine reads the glyphs from the stream as it needs them and closes it with the font.
    font.reset(TTF_OpenFontRW(stream, 1, size));
    if (!font) {
        reportUnreadable(path, TTF_GetError());
        return false;
    }
    return true;
}

void Font::setCursor(int x, int y)
{
    cursor = Point(x, y);
}

void Font::setOrigin(int x, int y)
{
    origin = Point(x, y);
    cursor = origin;
}

void Font::setColour(const Colour& c)
{
    colour = c.toSDL();
}

void Font::setAdvance(bool on)
{
    advance = on;
}

void Font::clearCache()
{
    cache.clear();
}

Font::Settings Font::currentSettings() const
{
    return Settings{font, TTF_GetFontStyle(font), TTF_GetFontOutline(font), TTF_GetFontHinting(font),
                    TTF_GetFontKerning(font)};
}

SDL_Surface* Font::renderedLine(const char* line)
{
    const Settings settings = currentSettings();
    const std::size_t length = std::strlen(line);
    // A stamp that rises with every lookup; the entry holding the smallest stamp is the least
    // recently used.
    ++uses;
    for (Rendered& r : cache) {
        // Alpha is not compared, so colours that differ only in alpha share an entry.
        const bool sameColour = r.colour.r == colour.r && r.colour.g == colour.g && r.colour.b == colour.b;
        if (sameColour && r.text.size() == length && r.settings == settings &&
            r.text.compare(0, length, line, length) == 0) {
            r.lastUse = uses;
            return r.surface;
        }
    }

    SDL_Surface* rendered = TTF_RenderText_Solid(font, line, colour);
    if (!rendered) {
        return nullptr;
    }
    Rendered entry{std::string(line, length), colour, settings, uses, SurfaceHandle(rendered)};
    if (cache.size() < CACHE_SIZE) {
        cache.push_back(std::move(entry));
    } else {
        // The returned surface belongs to the cache, so callers blit it at once and never free it;
        // overwriting the oldest entry drops that entry's surface.
        auto oldest = std::min_element(cache.begin(), cache.end(), [](const Rendered& a, const Rendered& b) {
            return a.lastUse < b.lastUse;
        });
        *oldest = std::move(entry);
    }
    return rendered;
}

bool Font::render(SDL_Surface* screen, const char* line)
{
    SDL_Surface* rendered = renderedLine(line);
    if (!rendered) {
        return false;
    }
    // Only x and y place the blit; the blit does not use the destination's width and height.
    SDL_Rect target = {static_cast<Sint16>(cursor.x), static_cast<Sint16>(cursor.y), 0, 0};
    SDL_BlitSurface(rendered, nullptr, screen, &target);
    lastHeight = rendered->h;
    lastWidth = rendered->w;
    return true;
}

void Font::draw(SDL_Surface* screen, const char* text)
{
    if (!font || !text || !screen) {
        return;
    }
    const char* firstBreak = std::strchr(text, '\n');
    if (!firstBreak) {
        if (render(screen, text) && advance) {
            const int nx = cursor.x + lastWidth;
            // Example: with the cursor at x 300, a text 40 wide gives 340, which is past 320, so
            // the cursor goes back to origin.x one line lower.
            if (nx > WRAP_WIDTH) {
                cursor.x = origin.x;
                cursor.y += lastHeight;
            } else {
                cursor.x = nx;
            }
        }
        return;
    }

    // Only the first line is drawn; every line break moves the cursor one line down.
    const int breaks = static_cast<int>(std::count(firstBreak, firstBreak + std::strlen(firstBreak), '\n'));
    const std::string firstLine(text, firstBreak);
    if (firstLine.empty()) {
        // Nothing to render: an empty line as high as the font, so "\n" alone is a new line.
        lastWidth = 0;
        lastHeight = TTF_FontHeight(font);
    } else if (!render(screen, firstLine.c_str())) {
        return;
    }
    if (advance) {
        const bool pastEdge = cursor.x + lastWidth > WRAP_WIDTH;
        cursor.x = origin.x;
        // For "A\n\nB" breaks is 2, so the cursor drops two lines, unless "A" ran past the right
        // edge, in which case it drops only one.
        cursor.y += pastEdge ? lastHeight : breaks * lastHeight;
    }
}

void Font::draw(SDL_Surface* screen, const std::string& text)
{
    if (text.empty()) {
        return;
    }
    draw(screen, text.c_str());
}

void Font::drawNumber(SDL_Surface* screen, int number)
{
    draw(screen, Converter().toString(number));
}

void Font::drawNumber(SDL_Surface* screen, float number)
{
    draw(screen, Converter().toString(number));
}
