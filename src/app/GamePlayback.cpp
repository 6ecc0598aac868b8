/*
 * Plays a recorded game back into the engine. As a frame watcher it turns the replaying clock on
 * only while the recorded game's own frames and screen changes run. As a controls feed it puts the
 * recorded buttons in place of the viewer's. changing starts the playback on the first move to the
 * game screen and ends it when that screen hands on. afterFrame follows the score and sends the
 * game to the title once the recording is exhausted.
 */
#include "app/GamePlayback.h"

#include "engine/Engine.h"
#include "input/Controls.h"
#include "screens/ScreenParams.h"

namespace
{
// What the viewer keeps for themselves while a recording plays.
constexpr std::uint32_t kViewerButtons = (1u << Controls::VOLUME_UP) | (1u << Controls::VOLUME_DOWN);
} // namespace

GamePlayback::GamePlayback(const ReplayFile& replay, Clock& pacing)
    : file(replay), reader(replay.stream.data(), replay.stream.size()), clock(pacing)
{
    clock.stream = &reader;
}

void GamePlayback::changing(int from, int to, std::vector<StateParam>& carried)
{
    if (!started && to == STATE_MAIN) {
        started = true;
        ScreenParams::setGame(carried, file.character, false);
        clock.replaying = true;
        return;
    }
    if (playing() && from == STATE_MAIN) {
        finished = true;
        clock.replaying = false;
        if (to == STATE_GAMEOVER) {
            reachedGameOver = true;
            reachedScore = static_cast<std::uint32_t>(ScreenParams::score(carried));
            // The game-over screen shows the table without asking for a name.
            ScreenParams::setScore(carried, 0);
        }
    }
}

void GamePlayback::entered(BaseState& state)
{
    // The game screen's construction and entry read recorded clock readings, turned on in
    // changing; frameStarting turns the clock back on for each frame.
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

void GamePlayback::afterFrame(Engine& engine)
{
    if (!playing()) {
        return;
    }
    reachedScore = engine.state->score();
    // A change already requested is left alone, so the title never overrides a hand-on that is
    // under way.
    if (exhausted() && !engine.changePending()) {
        cutShort = true;
        engine.requestState(STATE_TITLE);
    }
}

std::uint32_t GamePlayback::afterUpdate(std::uint32_t held, bool focusLost)
{
    if (!playing() || !clock.replaying) {
        return held;
    }
    const bool start = (held >> Controls::START) & 1u;
    // Only a new press of Start pauses: Start held over three frames counts once.
    if ((start && !startHeld) || focusLost) {
        pauseRequested = true;
    }
    startHeld = start;
    // Recorded controls with their volume bits cleared, then the viewer's own volume bits put in
    // their place.
    return (reader.controls() & ~kViewerButtons) | (held & kViewerButtons);
}
