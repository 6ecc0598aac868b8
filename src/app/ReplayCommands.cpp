#include "app/ReplayCommands.h"

#include "app/GamePlayback.h"
#include "app/GameRecorder.h"
#include "app/ReplayPause.h"
#include "app/SnakeGame.h"
#include "core/replay/ReplayClocks.h"
#include "core/replay/ReplayFile.h"
#include "core/replay/RulesFingerprint.h"
#include "engine/SdlClock.h"
#include "screens/StateMain.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{
constexpr unsigned kMaxSpeed = 8;

const char* characterName(int character)
{
    switch (character) {
    case 1: return "Speed";
    case 2: return "Poison";
    case 3: return "Strength";
    default: return "none";
    }
}

// A relative path means the folder the player started the launcher from, which it passes on
// because it starts the game in the game's own folder.
std::string resolve(const std::string& path)
{
    const char* from = std::getenv("HELIXIR_START_DIR");
    if (path.empty() || path[0] == '/' || !from || !*from) {
        return path;
    }
    return std::string(from) + "/" + path;
}

bool loadReplay(const std::string& path, ReplayFile& file, std::string& why)
{
    return ReplayFile::load(resolve(path), rulesFingerprint(), file, why) == ReplayFile::OK;
}

// The score the game has reached so far, when it is still on the game's screen.
std::uint32_t scoreSoFar(Engine& game, const GamePlayback& playback)
{
    if (playback.reachedGameOver) {
        return playback.reachedScore;
    }
    if (auto* main = dynamic_cast<StateMain*>(game.state.get())) {
        return main->playfield.score.points;
    }
    return 0;
}

// Starts the engine with stdout closed: the handheld's start-up message means nothing to a check.
int initQuietly(Engine& game)
{
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && devNull >= 0) {
        dup2(devNull, STDOUT_FILENO);
    }
    const int result = game.init();
    std::fflush(stdout);
    if (saved >= 0 && devNull >= 0) {
        dup2(saved, STDOUT_FILENO);
    }
    if (devNull >= 0) {
        close(devNull);
    }
    if (saved >= 0) {
        close(saved);
    }
    return result;
}

// Ends the playback on the title when the recording has nothing more to give and the game has
// not ended on its own.
bool stopWhenExhausted(Engine& game, const GamePlayback& playback)
{
    if (playback.playing() && playback.exhausted() && !game.state->change) {
        game.state->next = STATE_TITLE;
        game.state->change = true;
        return true;
    }
    return false;
}
} // namespace

int verifyReplay(const std::string& path, std::FILE* out, std::FILE* err)
{
    ReplayFile file;
    std::string why;
    if (!loadReplay(path, file, why)) {
        std::fprintf(err, "Cannot verify %s: %s\n", path.c_str(), why.c_str());
        return 2;
    }
    // No window and no sound: SDL's dummy drivers, which draw into memory and play nothing.
    // The game draws every frame as it did when it was played: the pause screen's static takes
    // random numbers that the rules then go on from.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    RushingClock rushing;
    GamePlayback playback(file, rushing);
    ClockScope useClock(playback.clock);
    auto game = std::make_unique<SnakeGame>("Helixir", 320, 240, FPS30);
    game->firstState = STATE_MAIN;
    game->watcher = &playback;
    game->showFrames = false;
    if (initQuietly(*game) != 0) {
        std::fprintf(err, "Cannot verify %s: the game could not start\n", path.c_str());
        return 2;
    }
    // Nothing drawn is looked at, so pictures and fills are clipped away; what a drawing takes
    // from the random numbers does not depend on the clipping (the static draws its numbers for
    // its whole rectangle).
    SDL_Rect nowhere{0, 0, 0, 0};
    SDL_SetClipRect(game->screen, &nowhere);
    bool cutShort = false;
    while (!playback.finished) {
        if (stopWhenExhausted(*game, playback)) {
            cutShort = true;
            break;
        }
        if (!game->runFrame()) {
            cutShort = true;
            break;
        }
    }
    const std::uint32_t score = scoreSoFar(*game, playback);
    const bool diverged = playback.reader.diverged();
    game.reset();

    std::fprintf(out, "Character: %s\nFrames: %u\nScore: %u\n", characterName(file.character),
                 static_cast<unsigned>(playback.framesPlayed), static_cast<unsigned>(score));
    const bool exact =
        playback.reachedGameOver && !cutShort && !diverged && playback.framesPlayed == file.frames;
    if (exact && score == file.score) {
        std::fprintf(out, "Verified: the recorded score %u is the score the game reaches.\n",
                     static_cast<unsigned>(file.score));
        return 0;
    }
    std::fprintf(out, "Not verified: the replay says %u, the game reaches %u",
                 static_cast<unsigned>(file.score), static_cast<unsigned>(score));
    if (diverged) {
        std::fprintf(out, " (the game went another way than the recording)");
    } else if (!playback.reachedGameOver) {
        std::fprintf(out, " (the recording ends before the game does)");
    } else if (playback.framesPlayed != file.frames) {
        std::fprintf(out, " (in %u frames, not the recorded %u)",
                     static_cast<unsigned>(playback.framesPlayed), static_cast<unsigned>(file.frames));
    }
    std::fprintf(out, ".\n");
    return 1;
}

int watchReplay(const std::string& path, unsigned speed)
{
    ReplayFile file;
    std::string why;
    if (!loadReplay(path, file, why)) {
        std::fprintf(stderr, "Cannot play %s: %s\n", path.c_str(), why.c_str());
        return 2;
    }
    SdlClock sdlClock;
    FasterClock pacing(sdlClock, speed);
    GamePlayback playback(file, pacing);
    ClockScope useClock(playback.clock);
    // Made once the playback is over; outlives the game, whose clock it then is.
    std::unique_ptr<GameRecorder> recorder;
    auto game = std::make_unique<SnakeGame>("Helixir", 320, 240, FPS30);
    game->firstState = STATE_MAIN;
    game->watcher = &playback;
    if (const int failure = game->init()) {
        return failure;
    }
    for (;;) {
        if (playback.pauseRequested) {
            playback.pauseRequested = false;
            if (playback.playing()) {
                const replaypause::Choice choice = replaypause::run(game->screen);
                if (choice == replaypause::QUIT_GAME) {
                    break;
                }
                if (choice == replaypause::QUIT_TO_TITLE) {
                    game->state->next = STATE_TITLE;
                    game->state->change = true;
                }
            }
        }
        if (stopWhenExhausted(*game, playback)) {
            std::fprintf(stderr, "The replay %s ends before its game does\n", path.c_str());
        }
        if (!game->runFrame()) {
            break;
        }
        if (playback.finished && !recorder) {
            // Back at the game's own speed, where a game the watcher now plays is recorded
            // like any other.
            pacing.setSpeed(1);
            recorder = std::make_unique<GameRecorder>(pacing);
            Clock::install(&recorder->clock);
            game->watcher = recorder.get();
        }
    }
    return 0;
}

int runReplayCommand(int argc, char** argv)
{
    const char* replay = nullptr;
    const char* verify = nullptr;
    const char* speedText = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char** into = std::strcmp(arg, "--replay") == 0   ? &replay
                            : std::strcmp(arg, "--verify") == 0 ? &verify
                            : std::strcmp(arg, "--speed") == 0  ? &speedText
                                                                : nullptr;
        if (!into) {
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", arg);
            return 2;
        }
        *into = argv[++i];
    }
    if (!replay && !verify && !speedText) {
        return -1;
    }
    if (replay && verify) {
        std::fprintf(stderr, "--replay and --verify cannot be used together\n");
        return 2;
    }
    if (speedText && !replay) {
        std::fprintf(stderr, "--speed goes with --replay\n");
        return 2;
    }
    if (verify) {
        return verifyReplay(verify, stdout, stderr);
    }
    unsigned speed = 1;
    if (speedText) {
        char* end = nullptr;
        const long n = std::strtol(speedText, &end, 10);
        if (*speedText == '\0' || *end != '\0' || n < 1 || n > static_cast<long>(kMaxSpeed)) {
            std::fprintf(stderr, "--speed takes a whole number from 1 to %u\n", kMaxSpeed);
            return 2;
        }
        speed = static_cast<unsigned>(n);
    }
    return watchReplay(replay, speed);
}
