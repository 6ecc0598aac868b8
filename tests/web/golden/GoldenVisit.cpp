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
#include <SDL_ttf.h>
#include <cstdlib>
#include <emscripten.h>
#include <set>
#include <vector>

namespace
{

// Where text lands, as the desktop's golden test sees it: the program is linked with --wrap for
// the layer's TTF_RenderText_Solid, SDL_UpperBlit, SDL_FreeSurface and SDL_Flip (C++ names, hence
// mangled).
std::set<SDL_Surface*> textSurfaces;
SDL_Surface* gameScreen = nullptr;
std::vector<int> drawing; // x, y, w, h of each text blit onto the screen in the frame being drawn
std::vector<int> shown;   // the same for the frame last put on the page

} // namespace

extern "C" {
SDL_Surface* __real__ZN5sdl1220TTF_RenderText_SolidEP9_TTF_FontPKcNS_9SDL_ColorE(TTF_Font* font,
                                                                                 const char* text,
                                                                                 SDL_Color fg);
int __real__ZN5sdl1213SDL_UpperBlitEPNS_11SDL_SurfaceEPNS_8SDL_RectES1_S3_(SDL_Surface* src,
                                                                           SDL_Rect* srcrect,
                                                                           SDL_Surface* dst,
                                                                           SDL_Rect* dstrect);
void __real__ZN5sdl1215SDL_FreeSurfaceEPNS_11SDL_SurfaceE(SDL_Surface* surface);
int __real__ZN5sdl128SDL_FlipEPNS_11SDL_SurfaceE(SDL_Surface* surface);

SDL_Surface* __wrap__ZN5sdl1220TTF_RenderText_SolidEP9_TTF_FontPKcNS_9SDL_ColorE(TTF_Font* font,
                                                                                 const char* text,
                                                                                 SDL_Color fg)
{
    SDL_Surface* rendered =
        __real__ZN5sdl1220TTF_RenderText_SolidEP9_TTF_FontPKcNS_9SDL_ColorE(font, text, fg);
    if (rendered)
        textSurfaces.insert(rendered);
    return rendered;
}

int __wrap__ZN5sdl1213SDL_UpperBlitEPNS_11SDL_SurfaceEPNS_8SDL_RectES1_S3_(SDL_Surface* src,
                                                                           SDL_Rect* srcrect,
                                                                           SDL_Surface* dst,
                                                                           SDL_Rect* dstrect)
{
    const int result =
        __real__ZN5sdl1213SDL_UpperBlitEPNS_11SDL_SurfaceEPNS_8SDL_RectES1_S3_(src, srcrect, dst, dstrect);
    // The blit leaves the clipped rectangle it drew into in dstrect.
    if (result == 0 && dstrect && gameScreen && dst == gameScreen && textSurfaces.count(src))
        drawing.insert(drawing.end(), {dstrect->x, dstrect->y, dstrect->w, dstrect->h});
    return result;
}

void __wrap__ZN5sdl1215SDL_FreeSurfaceEPNS_11SDL_SurfaceE(SDL_Surface* surface)
{
    textSurfaces.erase(surface);
    __real__ZN5sdl1215SDL_FreeSurfaceEPNS_11SDL_SurfaceE(surface);
}

// The engine's one flip a frame: the text just drawn is the text of the picture on the page.
int __wrap__ZN5sdl128SDL_FlipEPNS_11SDL_SurfaceE(SDL_Surface* surface)
{
    if (gameScreen && surface == gameScreen) {
        shown.swap(drawing);
        drawing.clear();
    }
    return __real__ZN5sdl128SDL_FlipEPNS_11SDL_SurfaceE(surface);
}
}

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
    {
        BrowserGame game;
        inGame = testsupport::playGoldenVisit(game, [](const char* name, bool) { keepScreen(name); });
    }
    EM_ASM({ Module['goldenVisit'] = {inGame : !!$0}; }, inGame ? 1 : 0);
    return 0;
}
