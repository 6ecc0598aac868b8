// What a frame of the game-over screen's name entry and of a credits page costs: update,
// handleInput and draw of the real states, drawn into an offscreen surface in the screen's format.
// SDL_Flip does nothing for a surface that is not the video surface, so the figures leave out
// the presentation of the frame, which differs from machine to machine.
#include "BenchSupport.h"
#include "core/base/Clock.h"
#include "core/data/AvatarTable.h"
#include "screens/StateCredits.h"
#include "screens/StateGameover.h"

#include <SDL_ttf.h>
#include <filesystem>
#include <memory>

namespace
{

namespace fs = std::filesystem;

// Game time per frame: a little over the 33.3 ms frame interval, as the engine's pacing gives.
constexpr std::uint32_t kFrameMs = 34;

// A working directory linked to the shipped data, as the launcher makes it; the states read their
// files relative to it.
class DataDirectory
{
  public:
    DataDirectory() : previous(fs::current_path())
    {
        for (const char* item : {"font", "images", "sounds", "music", "credits.crd", "scores.txt"}) {
            fs::create_symlink(fs::path(HELIXIR_DATA_DIR) / item, fs::path(dir.root()) / item);
        }
        fs::current_path(dir.root());
    }
    ~DataDirectory() { fs::current_path(previous); }
    DataDirectory(const DataDirectory&) = delete;
    DataDirectory& operator=(const DataDirectory&) = delete;

  private:
    testsupport::TempDir dir;
    fs::path previous;
};

// SDL video (no audio: the mixer's thread would be counted too), the font engine, a manual clock,
// and an offscreen surface in the format of the screen.
struct Stage {
    helixirbench::Screen screen;
    DataDirectory data;
    ManualClock clock{1000, 1700000000};
    ClockScope useClock{clock};
    SDL_Surface* offscreen = nullptr;

    Stage()
    {
        TTF_Init();
        const SDL_PixelFormat* f = screen.surface->format;
        offscreen = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, f->BitsPerPixel, f->Rmask, f->Gmask,
                                         f->Bmask, f->Amask);
    }
    ~Stage()
    {
        SDL_FreeSurface(offscreen);
        TTF_Quit();
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // One frame as the engine runs it.
    void frame(BaseState& state)
    {
        clock.advance(kFrameMs);
        state.update();
        state.handleInput();
        state.draw(offscreen);
    }
};

// The name entry with all seven fireworks running, over the dimmed last game frame.
void NameEntryFrame(benchmark::State& state)
{
    Stage stage;
    {
        // Something to dim: a bright pattern as the "last game frame".
        SDL_Rect r = {0, 0, 320, 240};
        SDL_FillRect(stage.offscreen, &r, SDL_MapRGB(stage.offscreen->format, 40, 90, 200));
        auto gameover = std::make_unique<StateGameover>();
        gameover->params.resize(2);
        gameover->params[1].intValue = 5000;
        gameover->enter();
        if (!gameover->entering) {
            state.SkipWithError("the name entry did not open");
        }
        // Long enough for every emitter to have run several bursts: the lists are full and the
        // picture particles fade.
        for (int i = 0; i < 300; ++i) {
            stage.frame(*gameover);
        }
        for (auto _ : state) {
            stage.frame(*gameover);
        }
        gameover->leave();
    }
}
HELIXIR_BENCHMARK(NameEntryFrame);

// A credits page with its static, the shifting frame, both fountains and a picture avatar.
void CreditsPageFrame(benchmark::State& state)
{
    Stage stage;
    {
        auto credits = std::make_unique<StateCredits>();
        credits->enter();
        // The page that names the first pattern of the avatar table.
        int page = -1;
        for (std::size_t i = 0; i < credits->lines.lineCount() && page < 0; ++i) {
            if (avatarFor(credits->lines.lineAt(i)) == 0) {
                page = static_cast<int>(i);
            }
        }
        if (page < 0 || credits->onLastPage()) {
            state.SkipWithError("no page with a picture avatar");
        }
        credits->page = page;
        auto frame = [&] {
            credits->pageTimer.lastTick = stage.clock.now; // stay on this page
            stage.frame(*credits);
        };
        for (int i = 0; i < 100; ++i) {
            frame();
        }
        for (auto _ : state) {
            frame();
        }
        credits->leave();
    }
}
HELIXIR_BENCHMARK(CreditsPageFrame);

} // namespace
