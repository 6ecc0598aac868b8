#include "app/GamePlayback.h"

#include "engine/BaseState.h"
#include "input/Controls.h"

GamePlayback::GamePlayback(const ReplayFile& replay, Clock& pacing)
    : file(replay), reader(replay.stream.data(), replay.stream.size()), clock(pacing)
{
    clock.stream = &reader;
}

void GamePlayback::changing(int from, int to, std::vector<StateParam>& carried)
{
    if (!started && to == STATE_MAIN) {
        started = true;
        carried.resize(2);
        carried[0] = StateParam();
        carried[0].intValue = file.character;
        carried[1] = StateParam(); // not a demo
        clock.replaying = true;
        return;
    }
    if (playing() && from == STATE_MAIN) {
        finished = true;
        clock.replaying = false;
        if (to == STATE_GAMEOVER && carried.size() > 1) {
            reachedGameOver = true;
            reachedScore = static_cast<std::uint32_t>(carried[1].intValue);
            // The game-over screen shows the table without asking for a name.
            carried[1].intValue = 0;
        }
    }
}

void GamePlayback::entered(BaseState& state)
{
    clock.replaying = false;
    if (playing()) {
        state.controls.feed = this;
    }
}

void GamePlayback::frameStarting()
{
    clock.replaying = playing();
}

void GamePlayback::frameDone()
{
    if (playing()) {
        clock.replaying = false;
        reader.frameEnd();
        ++framesPlayed;
    }
}

std::uint32_t GamePlayback::afterUpdate(std::uint32_t held)
{
    if (!playing() || !clock.replaying) {
        return held;
    }
    const bool start = (held >> Controls::START) & 1u;
    if (start && !startHeld) {
        pauseRequested = true;
    }
    startHeld = start;
    return reader.controls();
}
