// Plays the demo through the real game for a number of frames, headless (SDL's dummy drivers)
// and on a manual clock, so that hours of play take minutes. Built normally for a short run in
// the test suite, and with the sanitizers for the long one:
//   game_soak FRAMES [REPORT_EVERY]
#include "engine/SnakeGame.h"
#include "game/StateMain.h"
#include "util/Clock.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void pushKey(SDLKey key, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

// A working directory linked to the shipped data, as the launcher makes one.
std::string makeWorkingDirectory()
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/helixir-soak-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    const fs::path data = HELIXIR_DATA_DIR;
    for (const char* item : {"font", "images", "sounds", "music", "credits.crd", "scores.txt"}) {
        if (fs::exists(data / item)) {
            fs::create_symlink(data / item, dir / item);
        }
    }
    fs::current_path(dir);
    return dir.string();
}

} // namespace

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? std::atol(argv[1]) : 100000;
    const long every = argc > 2 ? std::atol(argv[2]) : 10000;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    const std::string dir = makeWorkingDirectory();
    ManualClock clock(0, 1700000000);
    ClockScope useClock(clock);

    auto* game = new SnakeGame("Helixir", 320, 240, FPS30);
    game->init();
    std::printf("\n");

    auto runFrames = [&](long n) {
        const std::uint64_t target = game->framesRun + static_cast<std::uint64_t>(n);
        while (game->framesRun < target) {
            if (!game->runFrame()) return false;
            // A second of wall-clock time every 30 frames, so the reseeds move on as in play.
            clock.setSeconds(1700000000 + static_cast<long>(game->framesRun / 30));
        }
        return true;
    };

    // The title, then "Demo".
    game->runFrame();
    runFrames(2);
    pushKey(SDLK_DOWN, true);
    runFrames(1);
    pushKey(SDLK_DOWN, false);
    pushKey(SDLK_RETURN, true);
    for (int i = 0; i < 200 && !dynamic_cast<StateMain*>(game->state.get()); ++i) {
        game->runFrame();
    }
    pushKey(SDLK_RETURN, false);
    auto* demo = dynamic_cast<StateMain*>(game->state.get());
    if (!demo || !demo->isDemo()) {
        std::fprintf(stderr, "the demo did not start\n");
        delete game;
        return 1;
    }

    int status = 0;
    for (long done = 0; done < frames; done += every) {
        const long n = std::min(every, frames - done);
        if (!runFrames(n) || game->state.get() != demo) {
            std::fprintf(stderr, "the demo ended by itself after about %ld frames\n", done + n);
            status = 1;
            break;
        }
        std::size_t segments = 0;
        for (const Creature& c : demo->playfield.creatures) segments += c.segments.size();
        std::printf("frame %ld: %zu creatures, %zu segments, plague limit %u, mutation limit %u\n", done + n,
                    demo->playfield.creatures.size(), segments, demo->playfield.plagueLimit,
                    demo->playfield.mutationLimit);
        std::fflush(stdout);
    }

    delete game;
    std::filesystem::remove_all(dir);
    return status;
}
