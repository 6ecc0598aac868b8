// What the screens pay per frame for the drawing primitives, on the game's 320x240x16 screen.
#include "BenchSupport.h"
#include "graphics/Image.h"
#include "graphics/ScreenEffect.h"
#include "text/Font.h"

#include <SDL_ttf.h>

namespace
{

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The static behind the pause menu: every pixel of x 45..254, y 90..189.
void NoisePauseOverlay(benchmark::State& state)
{
    helixirbench::Screen screen;
    ScreenEffect effect;
    for (auto _ : state) {
        effect.noise(screen.surface, 45, 90, 255, 190, 1);
    }
    benchmark::DoNotOptimize(screen.surface->pixels);
}
HELIXIR_BENCHMARK(NoisePauseOverlay);

// The credits' static in the right half, at the steps the credits draw from 2 to 4.
void NoiseCredits(benchmark::State& state)
{
    helixirbench::Screen screen;
    ScreenEffect effect;
    const int step = static_cast<int>(state.range(0));
    for (auto _ : state) {
        effect.noise(screen.surface, 155, 5, 315, 235, step);
    }
}
HELIXIR_BENCHMARK(NoiseCredits)->Arg(2)->Arg(3)->Arg(4);

// The credits' closing page once the static fills the screen: the largest noise the game draws.
void NoiseFullScreen(benchmark::State& state)
{
    helixirbench::Screen screen;
    ScreenEffect effect;
    for (auto _ : state) {
        effect.noise(screen.surface, 0, 0, 320, 240, 2);
    }
}
HELIXIR_BENCHMARK(NoiseFullScreen);

// The flip of a whole frame: sdl12-compat hands the screen to SDL2, which uploads it as a
// texture and copies it to the window (at the scale SDL12COMPAT_WINDOW_SCALING sets). On the
// old console this was a page flip; on today's handhelds it runs every frame.
void FlipScreen(benchmark::State& state)
{
    helixirbench::Screen screen;
    for (auto _ : state) {
        SDL_Flip(screen.surface);
    }
}
HELIXIR_BENCHMARK(FlipScreen);

// The credits' coloured border.
void FramePatternBorder(benchmark::State& state)
{
    helixirbench::Screen screen;
    ScreenEffect effect;
    Colour colour(10, 20, 30);
    for (auto _ : state) {
        Colour c = colour;
        effect.framePattern(screen.surface, 0, 0, 320, 240, 5, c);
        colour.r += 1;
    }
}
HELIXIR_BENCHMARK(FramePatternBorder);

// The in-game score line "Helixirs:3 Mult: 1X Score:<points>", drawn in its pieces; the score
// goes up by scoreStep every frame.
void drawScoreLines(benchmark::State& state, int scoreStep)
{
    helixirbench::Screen screen;
    TTF_Init();
    {
        Font font;
        if (!font.load(kFontPath, 16)) {
            state.SkipWithError("DejaVuSans.ttf missing (fonts-dejavu-core)");
        }
        font.setColour(Colour(WHITE));
        font.setAdvance(true);
        int points = 0;
        for (auto _ : state) {
            font.setOrigin(5, 5);
            font.draw(screen.surface, "Helixirs:");
            font.drawNumber(screen.surface, 3);
            font.draw(screen.surface, " Mult: ");
            font.drawNumber(screen.surface, 1);
            font.draw(screen.surface, "X");
            font.draw(screen.surface, " Score:");
            font.drawNumber(screen.surface, points);
            points += scoreStep;
        }
    }
    TTF_Quit();
}

// The line as at the start of a game: every piece drawn from the texts the font keeps.
void FontScoreLine(benchmark::State& state)
{
    drawScoreLines(state, 0);
}
HELIXIR_BENCHMARK(FontScoreLine);

// The same line when the score changes every frame: one number rendered afresh.
void FontScoreLineNewScore(benchmark::State& state)
{
    drawScoreLines(state, 7);
}
HELIXIR_BENCHMARK(FontScoreLineNewScore);

// A full-screen picture (the sea, the title) as loaded (24 bits) and converted to the screen.
void BlitFullScreen(benchmark::State& state)
{
    helixirbench::Screen screen;
    testsupport::TempDir dir;
    Image picture;
    picture.convertOnDraw = state.range(0) != 0;
    picture.load(helixirbench::writePicture(dir.file("full.bmp"), 320, 240, false));
    picture.drawFirst(screen.surface, 0, 0); // converts once, when asked to
    for (auto _ : state) {
        picture.drawFirst(screen.surface, 0, 0);
    }
    state.SetLabel(state.range(0) ? "converted" : "unconverted");
}
HELIXIR_BENCHMARK(BlitFullScreen)->Arg(1)->Arg(0);

// A full-screen picture without a single pixel of the key's value (as the sea and the title
// are): once converted it is copied without the colour-key test.
void BlitOpaqueFullScreen(benchmark::State& state)
{
    helixirbench::Screen screen;
    testsupport::TempDir dir;
    const std::string path = dir.file("opaque.bmp");
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 40, 120, 200));
    for (int band = 0; band < 24; ++band) {
        SDL_Rect r = {0, static_cast<Sint16>(band * 10), 320, 10};
        const Uint32 colour =
            SDL_MapRGB(s->format, static_cast<Uint8>(band * 8), 160, static_cast<Uint8>(230 - band * 4));
        SDL_FillRect(s, &r, colour);
    }
    SDL_SaveBMP(s, path.c_str());
    SDL_FreeSurface(s);
    Image picture;
    picture.convertOnDraw = true;
    picture.load(path);
    picture.drawFirst(screen.surface, 0, 0);
    for (auto _ : state) {
        picture.drawFirst(screen.surface, 0, 0);
    }
}
HELIXIR_BENCHMARK(BlitOpaqueFullScreen);

// Sixty 16x16 colour-keyed sprites, about what a busy playfield draws per frame.
void BlitKeyedSprites(benchmark::State& state)
{
    helixirbench::Screen screen;
    testsupport::TempDir dir;
    Image sprite;
    sprite.convertOnDraw = state.range(0) != 0;
    sprite.load(helixirbench::writePicture(dir.file("sprite.bmp"), 16, 16, true));
    sprite.drawFirst(screen.surface, 0, 0);
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            sprite.drawFirst(screen.surface, (i * 37) % 304, (i * 23) % 224);
        }
    }
    state.SetLabel(state.range(0) ? "converted" : "unconverted");
}
HELIXIR_BENCHMARK(BlitKeyedSprites)->Arg(1)->Arg(0);

} // namespace
