// The game draws the same frames from the same clock and the same input: scripted runs are
// recorded at chosen frames and compared pixel for pixel, with each other and with the pictures
// kept in tests/golden/. After an intended change of the look, refresh those pictures with
//   tools/refresh-golden.sh
// The text on them is drawn by FreeType, whose other versions shape a few glyph pixels
// differently; tests/golden/freetype.txt names the version they were stored with. Under another
// version a screen may differ from its picture in a few pixels inside the text it drew, and no
// others; the test is then reported skipped, naming both versions.
#include "support/GameHarness.h"
#include "support/GoldenVisit.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using testsupport::GameHarness;

namespace
{

// Where text lands: the test binary is linked with --wrap for these three SDL calls, so every
// blit of a surface rendered by SDL_ttf is seen with its destination rectangle.
std::set<SDL_Surface*>& textSurfaces()
{
    static std::set<SDL_Surface*> surfaces;
    return surfaces;
}
std::vector<std::pair<SDL_Surface*, SDL_Rect>>& textBlits()
{
    static std::vector<std::pair<SDL_Surface*, SDL_Rect>> blits;
    return blits;
}

} // namespace

extern "C" {
SDL_Surface* __real_TTF_RenderText_Solid(TTF_Font* font, const char* text, SDL_Color fg);
int __real_SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect);
void __real_SDL_FreeSurface(SDL_Surface* surface);

SDL_Surface* __wrap_TTF_RenderText_Solid(TTF_Font* font, const char* text, SDL_Color fg)
{
    SDL_Surface* rendered = __real_TTF_RenderText_Solid(font, text, fg);
    if (rendered)
        textSurfaces().insert(rendered);
    return rendered;
}

int __wrap_SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect)
{
    const int result = __real_SDL_UpperBlit(src, srcrect, dst, dstrect);
    // The blit leaves the clipped rectangle it drew into in dstrect.
    if (result == 0 && dstrect && textSurfaces().count(src))
        textBlits().emplace_back(dst, *dstrect);
    return result;
}

void __wrap_SDL_FreeSurface(SDL_Surface* surface)
{
    textSurfaces().erase(surface);
    __real_SDL_FreeSurface(surface);
}
}

namespace
{

// Differing pixels a screen may have inside its text under another FreeType version. Debian 13's
// FreeType 2.13.3 differs from 2.12.1 in 24 to 30 pixels a screen; the bound is about one pixel
// in two thousand.
constexpr int TEXT_PIXELS_ALLOWED = 40;

// The FreeType version rendering the text, from the library SDL_ttf loaded ("unknown" without).
std::string freetypeVersion()
{
    using Init = int (*)(void**);
    using Version = void (*)(void*, int*, int*, int*);
    using Done = int (*)(void*);
    auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FT_Init_FreeType"));
    auto version = reinterpret_cast<Version>(dlsym(RTLD_DEFAULT, "FT_Library_Version"));
    auto done = reinterpret_cast<Done>(dlsym(RTLD_DEFAULT, "FT_Done_FreeType"));
    void* library = nullptr;
    if (!init || !version || !done || init(&library) != 0)
        return "unknown";
    int major = 0, minor = 0, patch = 0;
    version(library, &major, &minor, &patch);
    done(library);
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Shot = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A recorded screen: its pixels and the rectangles text was drawn into since the previous one.
struct Screen {
    Shot picture;
    std::vector<SDL_Rect> text;
    SDL_Surface* get() const { return picture.get(); }
};

// A 24-bit copy of the screen, the form the stored pictures are compared in.
Screen copyScreen(SDL_Surface* screen)
{
    Screen shot;
    for (const auto& [target, area] : textBlits()) {
        if (target == screen)
            shot.text.push_back(area);
    }
    textBlits().clear();
    SDL_Surface* copy =
        SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    SDL_BlitSurface(screen, nullptr, copy, nullptr);
    shot.picture = Shot(copy);
    return shot;
}

bool inside(const std::vector<SDL_Rect>& areas, int x, int y)
{
    return std::any_of(areas.begin(), areas.end(), [x, y](const SDL_Rect& r) {
        return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
    });
}

// The number of pixels that differ between two pictures of the same size (every pixel when
// the sizes differ); those outside the given areas are also counted in *outside.
int differingPixels(SDL_Surface* a, SDL_Surface* b, const std::vector<SDL_Rect>& areas = {},
                    int* outside = nullptr)
{
    if (outside)
        *outside = a->w * a->h;
    if (a->w != b->w || a->h != b->h)
        return a->w * a->h;
    if (outside)
        *outside = 0;
    Shot ca(SDL_CreateRGBSurface(SDL_SWSURFACE, a->w, a->h, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0));
    Shot cb(SDL_CreateRGBSurface(SDL_SWSURFACE, b->w, b->h, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0));
    SDL_BlitSurface(a, nullptr, ca.get(), nullptr);
    SDL_BlitSurface(b, nullptr, cb.get(), nullptr);
    int differ = 0;
    for (int y = 0; y < a->h; ++y) {
        const Uint8* ra = static_cast<const Uint8*>(ca->pixels) + y * ca->pitch;
        const Uint8* rb = static_cast<const Uint8*>(cb->pixels) + y * cb->pitch;
        for (int x = 0; x < a->w * 3; x += 3) {
            if (ra[x] != rb[x] || ra[x + 1] != rb[x + 1] || ra[x + 2] != rb[x + 2]) {
                ++differ;
                if (outside && !inside(areas, x / 3, y))
                    ++*outside;
            }
        }
    }
    return differ;
}

// The scripted visit of support/GoldenVisit.h, with the screens kept in tests/golden recorded on
// the way.
std::map<std::string, Screen> playScript()
{
    std::map<std::string, Screen> shots;
    textBlits().clear();
    GameHarness game;
    const bool inGame = testsupport::playGoldenVisit(game, [&](const char* name, bool stored) {
        if (stored)
            shots[name] = copyScreen(game.screen());
    });
    EXPECT_TRUE(inGame) << "the scripted game was not on its sea from the choice to frame 300";
    return shots;
}

std::string goldenPath(const std::string& name, const char* extension = ".png")
{
    return std::string(HELIXIR_SOURCE_DIR) + "/tests/golden/" + name + extension;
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
    const std::string here = freetypeVersion();
    if (const char* out = std::getenv("HELIXIR_GOLDEN_OUT")) {
        // Refreshing: write BMPs and the FreeType version for tools/refresh-golden.sh to store.
        for (auto& [name, shot] : shots) {
            SDL_SaveBMP(shot.get(), (std::string(out) + "/" + name + ".bmp").c_str());
        }
        std::ofstream(std::string(out) + "/freetype.txt") << here << "\n";
        GTEST_SKIP() << "wrote the screens to " << out;
    }
    std::string stored = "unknown";
    std::ifstream(goldenPath("freetype", ".txt")) >> stored;
    const bool sameFreetype = stored == here;
    const std::string versions =
        "FreeType " + here + " here, the pictures were stored with FreeType " + stored;

    std::ostringstream tolerated;
    for (auto& [name, shot] : shots) {
        Shot picture(IMG_Load(goldenPath(name).c_str()));
        ASSERT_NE(nullptr, picture) << goldenPath(name) << ": " << IMG_GetError();
        int outside = 0;
        const int differ = differingPixels(shot.get(), picture.get(), shot.text, &outside);
        if (sameFreetype) {
            EXPECT_EQ(0, differ) << name << " differs from " << goldenPath(name)
                                 << " (after an intended change: tools/refresh-golden.sh)";
            continue;
        }
        EXPECT_TRUE(outside == 0 && differ <= TEXT_PIXELS_ALLOWED)
            << name << " differs from " << goldenPath(name) << " in " << differ << " pixels, " << outside
            << " of them outside the text (allowed: up to " << TEXT_PIXELS_ALLOWED
            << " inside the text, as other FreeType versions draw some glyph pixels otherwise; " << versions
            << ")";
        if (differ > 0)
            tolerated << " " << name << ": " << differ << " pixels;";
    }
    if (!HasFailure() && !tolerated.str().empty()) {
        GTEST_SKIP() << "not exact here, only text pixels differ:" << tolerated.str() << " " << versions;
    }
}

} // namespace
