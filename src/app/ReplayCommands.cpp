#include "app/ReplayCommands.h"

#include "app/GameBuilder.h"
#include "app/GamePlayback.h"
#include "app/ReplayViewer.h"
#include "core/replay/ReplayClocks.h"
#include "core/replay/ReplayFile.h"
#include "core/replay/RulesFingerprint.h"
#include "engine/SdlClock.h"

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{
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

} // namespace

int verifyReplay(const std::string& path, std::FILE* out, std::FILE* err)
{
    ReplayFile file;
    std::string why;
    if (!loadReplay(path, file, why)) {
        std::fprintf(err, "Cannot verify %s: %s\n", path.c_str(), why.c_str());
        return 2;
    }
    // The game draws every frame as it did when it was played (the pause screen's static takes
    // random numbers that the rules then go on from), but nobody sees them.
    RushingClock rushing;
    GamePlayback playback(file, rushing);
    ClockScope useClock(playback.clock);
    std::unique_ptr<SnakeGame> game = buildGame(RunMode::Verify);
    game->watcher = &playback;
    if (initQuietly(*game) != 0) {
        std::fprintf(err, "Cannot verify %s: the game could not start\n", path.c_str());
        return 2;
    }
    // Nothing drawn is looked at, so pictures and fills are clipped away; what a drawing takes
    // from the random numbers does not depend on the clipping (the static draws its numbers for
    // its whole rectangle).
    SDL_Rect nowhere{0, 0, 0, 0};
    SDL_SetClipRect(game->screen, &nowhere);
    // The run ends when the game hands on: to the game-over screen, or to the title when the
    // recording ran out first.
    while (game->runFrame()) {
    }
    const std::uint32_t score = playback.reachedScore;
    const bool diverged = playback.reader.diverged();
    game.reset();

    std::fprintf(out, "Character: %s\nFrames: %u\nScore: %u\n", characterName(file.character),
                 static_cast<unsigned>(playback.framesPlayed), static_cast<unsigned>(score));
    const bool exact =
        playback.reachedGameOver && !playback.cutShort && !diverged && playback.framesPlayed == file.frames;
    if (exact && score == file.score) {
        std::fprintf(out, "Verified: the recorded score %u is the score the game reaches.\n",
                     static_cast<unsigned>(file.score));
        return 0;
    }
    if (!diverged && !playback.reachedGameOver) {
        std::fprintf(out,
                     "Not verified: the replay says %u, the game did not end (the recording ends before the "
                     "game does, with %u so far).\n",
                     static_cast<unsigned>(file.score), static_cast<unsigned>(score));
        return 1;
    }
    std::fprintf(out, "Not verified: the replay says %u, the game reaches %u",
                 static_cast<unsigned>(file.score), static_cast<unsigned>(score));
    if (diverged) {
        std::fprintf(out, " (the game went another way than the recording)");
    } else if (playback.framesPlayed != file.frames) {
        std::fprintf(out, " (in %u frames, not the recorded %u)",
                     static_cast<unsigned>(playback.framesPlayed), static_cast<unsigned>(file.frames));
    }
    std::fprintf(out, ".\n");
    return 1;
}

int watchReplay(const std::string& path, unsigned speed, const CommandLine& commandLine)
{
    ReplayFile file;
    std::string why;
    if (!loadReplay(path, file, why)) {
        std::fprintf(stderr, "Cannot play %s: %s\n", path.c_str(), why.c_str());
        return 2;
    }
    SdlClock sdlClock;
    ReplayViewer viewer(file, sdlClock, speed, path);
    ClockScope useClock(viewer.playback.clock);
    std::unique_ptr<SnakeGame> game = buildGame(RunMode::Watch, commandLine);
    game->watcher = &viewer;
    if (const int failure = game->init()) {
        return failure;
    }
    while (game->runFrame()) {
    }
    return 0;
}
