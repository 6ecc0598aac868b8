// Writes recorded games for the world table's benchmark: the real game on SDL's dummy drivers
// and a manual clock, played through keys pushed into SDL's queue, recorded by the game's own
// recorder. Each game gets its own start second and its own steering, so every file differs.
//   replay_gen OUT_DIR COUNT [MIN_FRAMES [SEED]]
// Keeps playing games until COUNT of them lasted at least MIN_FRAMES frames (default 0: any);
// writes OUT_DIR/NNNN.hxr and prints "file frames" lines on standard output.
#include "app/GameRecorder.h"
#include "core/replay/ReplayFile.h"
#include "screens/StateGameover.h"
#include "screens/StateMain.h"
#include "support/GameDriver.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace
{

namespace fs = std::filesystem;
using testsupport::pushKey;

class Driver : public testsupport::GameDriver
{
  public:
    Driver() { game->init(); }
};

constexpr SDLKey kKeys[] = {SDLK_LEFT, SDLK_UP,  SDLK_RIGHT, SDLK_DOWN,
                            SDLK_KP7,  SDLK_KP9, SDLK_KP1,   SDLK_KP3};
constexpr long kMaxFrames = 108000;

// One recorded game, its replay copied to `to`; returns its frames (0: no recording).
long playOne(std::mt19937& rng, long startSecond, int character, const fs::path& to)
{
    Driver game;
    game.clock.setSeconds(startSecond);
    GameRecorder recorder(game.clock);
    ClockScope useRecorder(recorder.clock);
    game.game->watcher = &recorder;

    game.step();
    game.runFrames(1);
    // "Start", then the character: 0 to 2 lines down.
    game.tap(SDLK_RETURN);
    for (int i = 0; i < character; ++i) {
        game.tap(SDLK_DOWN);
    }
    pushKey(SDLK_RETURN, true);
    game.runUntilStateChanges(10);
    pushKey(SDLK_RETURN, false);

    SDLKey held = SDLK_UNKNOWN;
    long frame = 0;
    long nextChange = 0;
    std::uniform_int_distribution<int> pick(0, sizeof kKeys / sizeof kKeys[0] - 1);
    std::uniform_int_distribution<long> hold(3, 40);
    while (game.stateAs<StateMain>() && frame < kMaxFrames) {
        const std::uint64_t before = game.game->framesRun;
        if (!game.step()) {
            break;
        }
        if (game.game->framesRun == before) {
            continue;
        }
        ++frame;
        if (frame % 30 == 0) {
            game.clock.setSeconds(game.clock.wall + 1);
        }
        if (frame >= nextChange) {
            if (held != SDLK_UNKNOWN) {
                pushKey(held, false);
            }
            held = kKeys[pick(rng)];
            pushKey(held, true);
            nextChange = frame + hold(rng);
        }
    }
    if (held != SDLK_UNKNOWN) {
        pushKey(held, false);
    }
    // Name entry: the game saves its recording on the way out of game over.
    for (int i = 0; i < 400 && !game.ended && !game.stateAs<StateMain>() && recorder.lastSaved.empty(); ++i) {
        game.tap(SDLK_RETURN);
    }
    if (recorder.lastSaved.empty()) {
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (ReplayFile::readBytes(recorder.lastSaved, bytes, why) != ReplayFile::OK) {
        std::fprintf(stderr, "replay_gen: %s\n", why.c_str());
        return 0;
    }
    fs::copy_file(recorder.lastSaved, to, fs::copy_options::overwrite_existing);
    return frame;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: replay_gen OUT_DIR COUNT [MIN_FRAMES [SEED]]\n");
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    const long count = std::atol(argv[2]);
    const long minFrames = argc > 3 ? std::atol(argv[3]) : 0;
    const unsigned seed = argc > 4 ? static_cast<unsigned>(std::atol(argv[4])) : 1;
    fs::create_directories(out);
    std::mt19937 rng(seed);
    long written = 0;
    for (long tries = 0; written < count && tries < count * 50; ++tries) {
        char name[32];
        std::snprintf(name, sizeof name, "%04ld.hxr", written);
        const long startSecond = 1700000000L + static_cast<long>(seed) * 10000000L + tries * 3600L;
        const long frames = playOne(rng, startSecond, static_cast<int>(tries % 3), out / name);
        if (frames == 0 || frames < minFrames) {
            std::fprintf(stderr, "replay_gen: game %ld lasted %ld frames, not kept\n", tries, frames);
            fs::remove(out / name);
            continue;
        }
        std::printf("%s %ld\n", name, frames);
        std::fflush(stdout);
        ++written;
    }
    return written == count ? 0 : 1;
}
