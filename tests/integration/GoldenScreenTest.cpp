// The game draws the same frames from the same clock and the same input: scripted runs are
// recorded at chosen frames and compared pixel for pixel, with each other and with the pictures
// kept in tests/golden/. After an intended change of the look, refresh those pictures with
//   tools/refresh-golden.sh
#include "screens/StateMain.h"
#include "screens/StateTitle.h"
#include "support/GameHarness.h"

#include <SDL_image.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

using testsupport::GameHarness;
using testsupport::pushKey;

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Shot = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A 24-bit copy of the screen, the form the stored pictures are compared in.
Shot copyScreen(SDL_Surface* screen)
{
    SDL_Surface* copy = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    SDL_BlitSurface(screen, nullptr, copy, nullptr);
    return Shot(copy);
}

// The number of pixels that differ between two pictures of the same size (every pixel when
// the sizes differ).
int differingPixels(SDL_Surface* a, SDL_Surface* b)
{
    if (a->w != b->w || a->h != b->h) return a->w * a->h;
    Shot ca(SDL_CreateRGBSurface(SDL_SWSURFACE, a->w, a->h, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0));
    Shot cb(SDL_CreateRGBSurface(SDL_SWSURFACE, b->w, b->h, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0));
    SDL_BlitSurface(a, nullptr, ca.get(), nullptr);
    SDL_BlitSurface(b, nullptr, cb.get(), nullptr);
    int differ = 0;
    for (int y = 0; y < a->h; ++y) {
        const Uint8* ra = static_cast<const Uint8*>(ca->pixels) + y * ca->pitch;
        const Uint8* rb = static_cast<const Uint8*>(cb->pixels) + y * cb->pitch;
        for (int x = 0; x < a->w * 3; x += 3) {
            differ += (ra[x] != rb[x] || ra[x + 1] != rb[x + 1] || ra[x + 2] != rb[x + 2]);
        }
    }
    return differ;
}

// One scripted visit: the title, the selection, a game of "Strength" steered by a fixed pattern
// of keys for 300 frames (a route on which no creature dies that early), and the pause menu.
// Returns the screens recorded on the way.
std::map<std::string, Shot> playScript()
{
    std::map<std::string, Shot> shots;
    GameHarness game;
    game.step();
    game.runFrames(2);
    shots["title"] = copyScreen(game.screen());

    game.tap(SDLK_RETURN);
    game.runFrames(1);
    shots["selection"] = copyScreen(game.screen());

    pushKey(SDLK_RETURN, true);
    game.runUntilStateChanges(10);
    pushKey(SDLK_RETURN, false);
    EXPECT_NE(nullptr, game.stateAs<StateMain>());
    const SDLKey route[] = {SDLK_DOWN, SDLK_LEFT, SDLK_UP, SDLK_RIGHT};
    for (int frame = 0; frame < 300; ++frame) {
        if (frame % 40 == 0) {
            if (frame > 0) pushKey(route[(frame / 40 - 1) % 4], false);
            pushKey(route[(frame / 40) % 4], true);
        }
        game.runFrames(1);
    }
    shots["game300"] = copyScreen(game.screen());
    EXPECT_NE(nullptr, game.stateAs<StateMain>()) << "the scripted game ended before frame 300";

    pushKey(route[(299 / 40) % 4], false);
    game.tap(SDLK_ESCAPE);
    game.tap(SDLK_DOWN);
    shots["pause"] = copyScreen(game.screen());
    return shots;
}

std::string goldenPath(const std::string& name)
{
    return std::string(HELIXIR_SOURCE_DIR) + "/tests/golden/" + name + ".png";
}

TEST(GoldenScreens, TwoRunsDrawTheSamePixels)
{
    auto first = playScript();
    auto second = playScript();
    ASSERT_EQ(first.size(), second.size());
    for (auto& [name, shot] : first) {
        EXPECT_EQ(0, differingPixels(shot.get(), second[name].get())) << name;
    }
}

TEST(GoldenScreens, MatchTheStoredPictures)
{
    auto shots = playScript();
    if (const char* out = std::getenv("HELIXIR_GOLDEN_OUT")) {
        // Refreshing: write BMPs for tools/refresh-golden.sh to turn into the stored PNGs.
        for (auto& [name, shot] : shots) {
            SDL_SaveBMP(shot.get(), (std::string(out) + "/" + name + ".bmp").c_str());
        }
        GTEST_SKIP() << "wrote the screens to " << out;
    }
    for (auto& [name, shot] : shots) {
        Shot stored(IMG_Load(goldenPath(name).c_str()));
        ASSERT_NE(nullptr, stored) << goldenPath(name) << ": " << IMG_GetError();
        EXPECT_EQ(0, differingPixels(shot.get(), stored.get()))
            << name << " differs from " << goldenPath(name) << " (after an intended change: tools/refresh-golden.sh)";
    }
}

} // namespace
