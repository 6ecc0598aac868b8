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

const char* characterName(int character)
{
    switch (character) {
    case 1: return "Speed";
    case 2: return "Poison";
    case 3: return "Strength";
    default: return "none";
    }
}

namespace
{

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

ReplayCheck checkReplay(const std::vector<std::uint8_t>& bytes)
{
    ReplayCheck check;
    ReplayFile file;
    if (ReplayFile::fromBytes(bytes, rulesFingerprint(), file, check.sentence) != ReplayFile::OK) {
        return check;
    }
    check.character = file.character;
    // The game draws every frame as it did when it was played (the pause screen's static takes
    // random numbers that the rules then go on from), but nobody sees them.
    RushingClock rushing;
    GamePlayback playback(file, rushing);
    ClockScope useClock(playback.clock);
    std::unique_ptr<SnakeGame> game = buildGame(RunMode::Verify);
    game->watcher = &playback;
    if (initQuietly(*game) != 0) {
        check.sentence = "the game could not start";
        return check;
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

    check.frames = static_cast<unsigned>(playback.framesPlayed);
    check.score = static_cast<unsigned>(score);
    const bool exact =
        playback.reachedGameOver && !playback.cutShort && !diverged && playback.framesPlayed == file.frames;
    char line[256];
    if (exact && score == file.score) {
        check.verdict = ReplayCheck::PROVEN;
        std::snprintf(line, sizeof line, "Verified: the recorded score %u is the score the game reaches.",
                      static_cast<unsigned>(file.score));
        check.sentence = line;
        return check;
    }
    check.verdict = ReplayCheck::REFUTED;
    if (!diverged && !playback.reachedGameOver) {
        std::snprintf(line, sizeof line,
                      "Not verified: the replay says %u, the game did not end (the recording ends before the "
                      "game does, with %u so far).",
                      static_cast<unsigned>(file.score), static_cast<unsigned>(score));
        check.sentence = line;
        return check;
    }
    std::snprintf(line, sizeof line, "Not verified: the replay says %u, the game reaches %u",
                  static_cast<unsigned>(file.score), static_cast<unsigned>(score));
    check.sentence = line;
    if (diverged) {
        check.sentence += " (the game went another way than the recording)";
    } else if (playback.framesPlayed != file.frames) {
        std::snprintf(line, sizeof line, " (in %u frames, not the recorded %u)",
                      static_cast<unsigned>(playback.framesPlayed), static_cast<unsigned>(file.frames));
        check.sentence += line;
    }
    check.sentence += ".";
    return check;
}

int verifyReplay(const std::string& path, std::FILE* out, std::FILE* err)
{
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (ReplayFile::readBytes(resolve(path), bytes, why) != ReplayFile::OK) {
        std::fprintf(err, "Cannot verify %s: %s\n", path.c_str(), why.c_str());
        return 2;
    }
    const ReplayCheck check = checkReplay(bytes);
    if (check.verdict == ReplayCheck::REFUSED) {
        std::fprintf(err, "Cannot verify %s: %s\n", path.c_str(), check.sentence.c_str());
        return 2;
    }
    std::fprintf(out, "Character: %s\nFrames: %u\nScore: %u\n%s\n", characterName(check.character),
                 check.frames, check.score, check.sentence.c_str());
    return check.verdict == ReplayCheck::PROVEN ? 0 : 1;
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
