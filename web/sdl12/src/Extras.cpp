// SDL_image's and SDL_ttf's calls that return a surface: SDL2_image and SDL2_ttf make it, and it
// is handed over as a 1.2 surface with the colour key SDL2 gave it (a picture's transparent
// palette entry, a text's background).
#include "Layer.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
// The 1.2 interface has these as functions of its own.
#undef IMG_GetError
#undef TTF_GetError

#include "../include/SDL_image.h"
#include "../include/SDL_ttf.h"

#ifdef __EMSCRIPTEN__
#include <algorithm>
#include <cstdio>
#include <emscripten.h>
#include <filesystem>
#include <string>
#include <vector>
#endif

namespace sdl12
{
SDL_Surface* IMG_LoadTyped_RW(SDL_RWops* src, int freesrc, const char* type)
{
    return wrapSurface(::IMG_LoadTyped_RW(src, freesrc, type));
}

SDL_Surface* IMG_Load_RW(SDL_RWops* src, int freesrc)
{
    return wrapSurface(::IMG_Load_RW(src, freesrc));
}

SDL_Surface* IMG_Load(const char* file)
{
    return wrapSurface(::IMG_Load(file));
}

SDL_Surface* TTF_RenderText_Solid(TTF_Font* font, const char* text, SDL_Color fg)
{
    const ::SDL_Color colour{fg.r, fg.g, fg.b, 255};
    SDL_Surface* rendered = wrapSurface(::TTF_RenderText_Solid(font, text, colour));
    if (rendered && observer && observer->textRendered) {
        observer->textRendered(rendered);
    }
    return rendered;
}
} // namespace sdl12

#ifdef __EMSCRIPTEN__
// For the page's tests: every file under the data's images folder opened as the game opens a
// picture, one line each on standard output, "picture NAME WIDTHxHEIGHT" or "picture NAME:
// WHY". Returns how many could not be opened.
extern "C" EMSCRIPTEN_KEEPALIVE int helixir_page_pictures()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it("images", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file(ec)) {
            names.push_back(it->path().string());
        }
    }
    std::sort(names.begin(), names.end());
    int failed = 0;
    for (const std::string& name : names) {
        if (::SDL_Surface* picture = ::IMG_Load(name.c_str())) {
            std::printf("picture %s %dx%d\n", name.c_str(), picture->w, picture->h);
            ::SDL_FreeSurface(picture);
        } else {
            std::printf("picture %s: %s\n", name.c_str(), ::SDL_GetError());
            ++failed;
        }
    }
    std::fflush(stdout);
    return failed;
}
#endif
