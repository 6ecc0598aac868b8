#include "app/GameRecorder.h"

#include "core/data/ScoreFile.h"
#include "core/replay/ReplayFile.h"
#include "core/replay/ReplayFolder.h"
#include "core/replay/RulesFingerprint.h"
#include "engine/BaseState.h"
#include "screens/ScreenParams.h"
#include "screens/StateMain.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

GameRecorder::GameRecorder(Clock& underneath)
    : clock(underneath), folder(replayfolder::kFolder), scoreFile("scores.txt")
{
    // Taken now: it plays the rules on a clock of its own, which must not happen during a game.
    rulesFingerprint();
}

void GameRecorder::changing(int from, int to, std::vector<StateParam>& carried)
{
    if (writer && from == STATE_MAIN) {
        if (to == STATE_GAMEOVER) {
            save(static_cast<std::uint32_t>(ScreenParams::score(carried)));
        }
        clock.stream = nullptr;
        clock.recording = false;
        writer.reset();
    }
    if (to == STATE_MAIN && !ScreenParams::demo(carried)) {
        character = StateMain::characterFrom(carried);
        writer = std::make_unique<StreamWriter>();
        clock.stream = writer.get();
        // The new screen's construction and entry read the clock too.
        clock.recording = true;
    }
}

void GameRecorder::entered(BaseState& state)
{
    clock.recording = false;
    if (writer) {
        state.controls.feed = this;
    }
}

void GameRecorder::frameStarting()
{
    clock.recording = writer != nullptr;
}

void GameRecorder::frameDone()
{
    if (writer) {
        clock.recording = false;
        writer->frameEnd();
    }
}

std::uint32_t GameRecorder::afterUpdate(std::uint32_t held, bool)
{
    if (writer && clock.recording) {
        writer->controls(held);
    }
    return held;
}

void GameRecorder::warnOnce(const std::string& why)
{
    if (!warned) {
        std::fprintf(stderr, "Replays cannot be saved in %s/: %s\n", folder.c_str(), why.c_str());
        warned = true;
    }
}

void GameRecorder::save(std::uint32_t score)
{
    ReplayFile file;
    file.rules = rulesFingerprint();
    file.character = static_cast<std::uint8_t>(character);
    file.score = score;
    file.frames = writer->frames();
    file.stream = writer->bytes();

    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        warnOnce(std::strerror(errno));
        return;
    }
    struct stat st {
    };
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        warnOnce("not a folder");
        return;
    }
    const long now = clock.inner.seconds();
    // The name is claimed by creating it exclusively, so that another copy of the game saving at
    // the same moment cannot take it too. A name taken (by a game of the same score in the same
    // second) moves on a second: the newer game sorts newer.
    std::string name;
    for (long second = now; second < now + 1000 && name.empty(); ++second) {
        const std::string candidate = replayfolder::fileName(second, score);
        const int fd =
            open((folder + "/" + candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            name = candidate;
        } else if (errno != EEXIST) {
            warnOnce(std::strerror(errno));
            return;
        }
    }
    if (name.empty()) {
        warnOnce(std::strerror(EEXIST));
        return;
    }
    const std::string path = folder + "/" + name;
    std::string why;
    if (!writeFileAtomically(path, file.encode(), why)) {
        unlink(path.c_str());
        warnOnce(why);
        return;
    }
    lastSaved = path;

    ScoreFile table;
    table.load(scoreFile);
    replayfolder::Kept kept;
    // Entries of 0 are the empty places of a new table, not games.
    for (const std::uint32_t s : table.scores) {
        if (s > 0) {
            kept.tableScores.push_back(s);
        }
    }
    kept.justSaved = name;
    kept.now = now;
    replayfolder::prune(folder, kept);
}
