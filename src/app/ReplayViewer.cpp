#include "app/ReplayViewer.h"

#include "app/ReplayPause.h"
#include "engine/Engine.h"

#include <utility>

ReplayViewer::ReplayViewer(const ReplayFile& file, Clock& realClock, unsigned replaySpeed,
                           std::string replayName, std::FILE* messagesTo)
    : pacing(realClock, replaySpeed), playback(file, pacing), speed(replaySpeed), name(std::move(replayName)),
      messages(messagesTo)
{
}

FrameWatcher& ReplayViewer::active()
{
    if (recorder) {
        return *recorder;
    }
    return playback;
}

void ReplayViewer::changing(int from, int to, std::vector<StateParam>& carried)
{
    active().changing(from, to, carried);
}

void ReplayViewer::entered(BaseState& state)
{
    active().entered(state);
    if (playback.finished && !recorder) {
        // Back at the game's own speed, where a game the viewer now plays is recorded like any
        // other.
        pacing.setSpeed(1);
        pauseAtGameSpeed = false;
        recorder = std::make_unique<GameRecorder>(pacing);
        Clock::install(&recorder->clock);
    }
}

void ReplayViewer::frameStarting()
{
    // The first frame of the recorded game after the viewer's pause: back to the replay's speed.
    if (pauseAtGameSpeed) {
        pauseAtGameSpeed = false;
        if (!recorder) {
            pacing.setSpeed(speed);
        }
    }
    active().frameStarting();
}

void ReplayViewer::frameDone()
{
    active().frameDone();
}

void ReplayViewer::afterFrame(Engine& engine)
{
    if (recorder) {
        return;
    }
    playback.afterFrame(engine);
    if (playback.cutShort && !saidCutShort) {
        std::fprintf(messages, "The replay %s ends before its game does\n", name.c_str());
        saidCutShort = true;
    }
    const bool pause = playback.pauseRequested;
    playback.pauseRequested = false;
    if (pause && playback.playing() && !engine.changePending()) {
        // The pause's menu and volume buttons run at the game's own frame rate.
        pacing.setSpeed(1);
        pauseAtGameSpeed = true;
        engine.openOverlay(std::make_unique<ReplayPause>());
    }
}
