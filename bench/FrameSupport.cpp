/*
 * Runs the real game for the frame benchmarks: Game makes a temporary working directory, starts
 * the game on dummy drivers and steps it on its manual clock, while helixirBenchFrame brackets one
 * state's update, handleInput and draw with the counting markers. The flag inBenchFrame is set
 * only inside that function, so the SDL_Flip wrapper pauses the count around a flip there and
 * leaves flips in set-up or warm-up frames alone.
 */
#include "FrameSupport.h"

#include "CountMarkers.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace
{
bool inBenchFrame = false;
}

extern "C" __attribute__((noinline)) void helixirBenchFrame(BaseState* state, SDL_Surface* screen)
{
    inBenchFrame = true;
    helixirCountOn();
    state->update();
    state->handleInput();
    state->draw(screen);
    helixirCountOff();
    inBenchFrame = false;
}

// frame_bench is linked with --wrap=SDL_Flip, so the states' calls of SDL_Flip come here: the
// ARM instruction count stops for the flip inside a measured frame, as callgrind's figure
// subtracts it.
extern "C" int __real_SDL_Flip(SDL_Surface* screen);
extern "C" int __wrap_SDL_Flip(SDL_Surface* screen)
{
    if (inBenchFrame) {
        helixirCountOff();
    }
    const int result = __real_SDL_Flip(screen);
    if (inBenchFrame) {
        helixirCountOn();
    }
    return result;
}

namespace helixirbench
{

namespace
{
void pushKey(SDLKey key, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}
} // namespace

Game::Game()
{
    namespace fs = std::filesystem;
    // A working directory like the launcher's: the shipped assets linked, the scores copied.
    char pattern[] = "/tmp/helixir-bench-XXXXXX";
    // If mkdtemp fails, directory stays empty, the working directory is not changed and the
    // destructor removes nothing.
    if (mkdtemp(pattern)) {
        directory = pattern;
        const fs::path data = HELIXIR_DATA_DIR;
        for (const char* item : {"font", "images", "sounds", "music", "credits.crd"}) {
            if (fs::exists(data / item)) {
                fs::create_symlink(data / item, fs::path(directory) / item);
            }
        }
        if (fs::exists(data / "scores.txt")) {
            fs::copy_file(data / "scores.txt", fs::path(directory) / "scores.txt");
        }
        fs::current_path(directory);
    }
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The game is taken out of its owning pointer and deleted by hand in the destructor.
    game = buildGame(RunMode::Bench).release();
    game->init();
    std::printf("\n"); // after the platform's start-up message
}

Game::~Game()
{
    delete game;
    std::error_code ignored;
    // The temporary directory is left before it is removed, so remove_all does not delete the
    // current directory.
    std::filesystem::current_path("/", ignored);
    if (!directory.empty()) {
        std::filesystem::remove_all(directory, ignored);
    }
}

bool Game::runFrames(int n)
{
    // The target comes from the engine's own frame counter, so calls that change state without
    // finishing a frame do not use up n: with framesRun 5 and n 3, runFrame is called until
    // framesRun reaches 8, however many calls that takes.
    const std::uint64_t target = game->framesRun + static_cast<std::uint64_t>(n);
    while (game->framesRun < target) {
        clock.advance(kFrameMs);
        if (!game->runFrame()) {
            return false;
        }
    }
    return true;
}

void Game::tap(SDLKey key)
{
    pushKey(key, true);
    // Each half of the tap runs a frame, so the state sees the press and the release in separate
    // frames.
    runFrames(1);
    pushKey(key, false);
    runFrames(1);
}

void Game::frame()
{
    clock.advance(kFrameMs);
    helixirBenchFrame(state(), screen());
}

void Game::saveScreen(const std::string& name) const
{
    // Without the variable nothing is written.
    if (const char* folder = std::getenv("HELIXIR_FRAME_DUMP")) {
        const std::string path = std::string(folder) + "/" + name + ".bmp";
        SDL_SaveBMP(game->screen, path.c_str());
    }
}

void Game::unmeasuredFrame()
{
    clock.advance(kFrameMs);
    state()->update();
    state()->handleInput();
    state()->draw(screen());
}

} // namespace helixirbench
