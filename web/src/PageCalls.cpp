// What the page (web/page.js) and its benchmark call in the program, as Module._NAME. Each call
// only hands something to the program's own event queue or reads a figure: the program acts on
// it in its next frame, as on any input.
#include "input/OnScreenButtons.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <emscripten.h>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

// The page's on-screen controls press the game's own buttons through here, whatever keys the
// player gave them. button is the button's number (src/input/Controls.h's Flag, as a replay keeps
// it); down is 1 for a press, 0 for a release. -1 for a number that is no button.
extern "C" EMSCRIPTEN_KEEPALIVE int helixir_page_button(int button, int down)
{
    return OnScreenButtons::note(button, down != 0) ? 0 : -1;
}

// The page takes the game's focus while it shows something over the picture (the replays), as
// another window would on a desktop: a game in play pauses. gained is 1 when the page gives the
// focus back, 0 when it takes it.
extern "C" EMSCRIPTEN_KEEPALIVE int helixir_page_focus(int gained)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    return SDL_PushEvent(&e) == 1 ? 0 : -1;
}

// What the program's heap holds, for the page's benchmark (bench/web/bench.sh) to follow over a
// long run: the top of the heap (malloc's break, which only grows) and the bytes malloc has handed
// out.
extern "C" EMSCRIPTEN_KEEPALIVE unsigned helixir_heap_top()
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(sbrk(0)));
}

extern "C" EMSCRIPTEN_KEEPALIVE unsigned helixir_heap_used()
{
    return static_cast<unsigned>(mallinfo().uordblks);
}

// The page is being left (closed, reloaded, navigated away): the window closes, as a desktop's
// window manager closes it, and the game does what it does then (a name being entered is kept).
extern "C" EMSCRIPTEN_KEEPALIVE int helixir_page_close()
{
    // The page runs the game at once to its end (web/startup.js), without the browser's turns:
    // a frame shown from now on does not wait for one (SDL2 would after each frame).
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    SDL_Event e{};
    e.type = SDL_QUIT;
    return SDL_PushEvent(&e) == 1 ? 0 : -1;
}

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
