// The golden screens' scripted visit (support/GoldenVisit.h), built for the browser with the
// page's own SDL layer, SDL2 and SDL2_ttf: the real game on the manual clock of the desktop's
// in-process test, drawing into the page's canvas. Each screen of the visit is read back from the
// canvas right after the frame that put it there, and kept for the page's test in
// Module.goldenScreens[name] = { picture (the canvas's ImageData), text (the [x, y, w, h] rectangles that
// text was blitted into on the screen in the frame shown) }. When the visit is over,
// Module.goldenVisit = { inGame } tells that it ran as the desktop's does.
#include "support/GoldenVisit.h"

#include "support/GameDriver.h"

#include <SDL.h>
#include <SDL_observer.h>
#include <cstdlib>
#include <emscripten.h>
#include <set>
#include <vector>

namespace
{

// Where text lands, as the desktop's golden test sees it: the layer tells the visit of each text
// surface SDL_ttf makes, each blit, each surface freed and each flip of the screen.
std::set<SDL_Surface*> textSurfaces;
SDL_Surface* gameScreen = nullptr;
std::vector<int> drawing; // x, y, w, h of each text blit onto the screen in the frame being drawn
std::vector<int> shown;   // the same for the frame last put on the page

void textRendered(SDL_Surface* text)
{
    textSurfaces.insert(text);
}

void blitted(SDL_Surface* src, SDL_Surface* dst, const SDL_Rect* drawn)
{
    if (drawn && gameScreen && dst == gameScreen && textSurfaces.count(src))
        drawing.insert(drawing.end(), {drawn->x, drawn->y, drawn->w, drawn->h});
}

void freed(SDL_Surface* surface)
{
    textSurfaces.erase(surface);
}

// The engine's one flip a frame: the text just drawn is the text of the picture on the page.
void flipped(SDL_Surface* screen)
{
    if (gameScreen && screen == gameScreen) {
        shown.swap(drawing);
        drawing.clear();
    }
}

const SDL_Observer kObserver{textRendered, blitted, freed, flipped};

} // namespace

namespace
{

// The game as the desktop's in-process test runs it, but on the page's own video: SDL2 has no
// dummy video in the browser. Its dummy sound cannot open there (it needs a thread), so the visit
// also shows that a game without a sound device goes on silently in the browser.
class BrowserGame final : public testsupport::GameDriver
{
  public:
    BrowserGame()
    {
        unsetenv("SDL_VIDEODRIVER");
        game->init();
        gameScreen = game->screen;
    }
};

// Keeps what the canvas shows now, and the rectangles of the text drawn in that frame.
void keepScreen(const char* name)
{
    // clang-format off
    EM_ASM({
        const canvas = Module['canvas'];
        const picture = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
        const text = [];
        for (let i = 0; i < $2; i += 4) {
            text.push(Array.from(HEAP32.subarray(($1 >> 2) + i, ($1 >> 2) + i + 4)));
        }
        Module['goldenScreens'] = Module['goldenScreens'] || {};
        const kept = {};
        kept.picture = picture;
        kept.text = text;
        Module['goldenScreens'][UTF8ToString($0)] = kept;
    }, name, shown.data(), static_cast<int>(shown.size()));
    // clang-format on
}

} // namespace

int main()
{
    bool inGame = false;
    SDL_SetObserver(&kObserver);
    {
        BrowserGame game;
        inGame = testsupport::playGoldenVisit(game, [](const char* name, bool) { keepScreen(name); });
    }
    EM_ASM({ Module['goldenVisit'] = {inGame : !!$0}; }, inGame ? 1 : 0);
    return 0;
}
