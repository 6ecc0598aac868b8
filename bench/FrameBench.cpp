// Instructions per frame of each screen of the game at its busiest: the game's own update,
// handleInput and draw, run through helixirBenchFrame (see FrameSupport.h). Counted with
// bench/callgrind.sh (measure_frame); run directly for wall-clock times.
//
// Every game case restores the playfield before each frame (outside the counted function), so
// that every measured frame starts from the same picture however many frames are run.
#include "BenchSupport.h"
#include "FrameSupport.h"
#include "app/GameRecorder.h"
#include "screens/StateMain.h"
#include "screens/StateTitle.h"

#include <vector>

namespace
{

// The title's main menu, after the splash, its music playing.
void FrameTitle(benchmark::State& state)
{
    helixirbench::Game game;
    game.runFrames(helixirbench::Game::kWarmUpFrames); // the splash on the first frame, then the menu
    if (!dynamic_cast<StateTitle*>(game.state())) {
        state.SkipWithError("the title did not start");
        return;
    }
    for (auto _ : state) {
        game.frame();
    }
    game.saveScreen("FrameTitle");
}
HELIXIR_BENCHMARK(FrameTitle);

// Starts a normal game through the menus: "Start", then "Strength".
StateMain* startGame(helixirbench::Game& game)
{
    game.runFrames(3);
    game.tap(SDLK_RETURN); // "Start": the character selection
    game.tap(SDLK_RETURN); // "Strength"
    game.runFrames(1);
    return dynamic_cast<StateMain*>(game.state());
}

// What a frame may change on the playfield, put back before the next one.
class PlayfieldSnapshot
{
  public:
    explicit PlayfieldSnapshot(const StateMain& s)
        : creatures(s.playfield.creatures), pickup(*s.playfield.pickup), pickupTaken(s.playfield.pickupTaken),
          score(s.playfield.score), plagueLimit(s.playfield.plagueLimit),
          mutationLimit(s.playfield.mutationLimit), plagueBanner(s.playfield.plagueBanner),
          mutationBanner(s.playfield.mutationBanner), plagueFrame(s.plagueSprite.frame),
          mutationFrame(s.mutationSprite.frame), mutationLoops(s.mutationSprite.loops)
    {
    }

    void restore(StateMain& s) const
    {
        Playfield& p = s.playfield;
        p.creatures = creatures;
        *p.pickup = pickup;
        p.pickupTaken = pickupTaken;
        p.score = score;
        p.plagueLimit = plagueLimit;
        p.mutationLimit = mutationLimit;
        p.plagueBanner = plagueBanner;
        p.mutationBanner = mutationBanner;
        p.events.clear();
        s.plagueSprite.frame = plagueFrame;
        s.mutationSprite.frame = mutationFrame;
        s.mutationSprite.loops = mutationLoops;
        s.change = false;
        s.next = STATE_NONE;
        if (s.params.size() > 1) {
            s.params[1] = StateParam(); // a normal game again, should a frame have ended it
        }
    }

  private:
    std::vector<Creature> creatures;
    Segment pickup;
    bool pickupTaken;
    Score score;
    std::uint32_t plagueLimit;
    std::uint32_t mutationLimit;
    bool plagueBanner;
    bool mutationBanner;
    int plagueFrame;
    int mutationFrame;
    int mutationLoops;
};

void runGameFrames(benchmark::State& state, helixirbench::Game& game, StateMain& main, const char* name,
                   GameRecorder* recorder = nullptr)
{
    // Also the picture of the first measured frame: later ones depend on the iteration count.
    const PlayfieldSnapshot snapshot(main);
    for (int i = 0; i < helixirbench::Game::kWarmUpFrames; ++i) {
        snapshot.restore(main);
        game.unmeasuredFrame();
    }
    bool first = true;
    for (auto _ : state) {
        state.PauseTiming();
        snapshot.restore(main);
        if (recorder) {
            recorder->frameStarting();
        }
        state.ResumeTiming();
        game.frame();
        if (recorder) {
            recorder->frameDone();
        }
        if (first) {
            state.PauseTiming();
            game.saveScreen(name);
            first = false;
            state.ResumeTiming();
        }
    }
}

// The first frame of a game: three creatures, the food, the score line, the player's marker.
void FrameGameStart(benchmark::State& state)
{
    helixirbench::Game game;
    StateMain* main = startGame(game);
    if (!main) {
        state.SkipWithError("the game did not start");
        return;
    }
    runGameFrames(state, game, *main, "FrameGameStart");
}
HELIXIR_BENCHMARK(FrameGameStart);

// The same frame while the game is recorded: the difference to FrameGameStart is what
// recording costs a frame (noting the clock readings and the controls).
void FrameGameStartRecorded(benchmark::State& state)
{
    helixirbench::Game game;
    GameRecorder recorder(game.clock);
    ClockScope useRecorder(recorder.clock);
    game.game->watcher = &recorder;
    StateMain* main = startGame(game);
    if (!main || !main->controls.feed) {
        state.SkipWithError("the game did not start, or is not recorded");
        return;
    }
    runGameFrames(state, game, *main, "FrameGameStartRecorded", &recorder);
}
HELIXIR_BENCHMARK(FrameGameStartRecorded);

// A crowded game late in play: 12 creatures of 12 segments spread over the sea, both banners
// up. The population limits have grown to 12, as they do over a long game, so the crowd stays
// whole through the frame instead of being thinned out before it is drawn.
void FrameGameCrowded(benchmark::State& state)
{
    helixirbench::Game game;
    StateMain* main = startGame(game);
    if (!main) {
        state.SkipWithError("the game did not start");
        return;
    }
    constexpr int kCreatures = 12;
    constexpr int kSegments = 12;
    const int types[3] = {TYPE_STRENGTH, TYPE_POISON, TYPE_SPEED};
    const Point velocities[4] = {Point(1, -1), Point(-1, -1), Point(1, 1), Point(-1, 1)};
    Playfield& field = main->playfield;
    field.creatures.clear();
    for (int k = 0; k < kCreatures; ++k) {
        // Four columns of three, 80 by 75 pixels apart, bodies trailing downwards 4 pixels a
        // segment: no head within reach of another creature.
        const Point head(20 + 80 * (k % 4), 20 + 75 * (k / 4));
        Creature c(head.x, head.y);
        c.segments.clear();
        c.trail.clear();
        for (int s = 0; s < kSegments; ++s) {
            c.segments.push_back(Segment(head + Point(0, 4 * s), types[(k + s) % 3]));
            c.trail.push_back(head + Point(0, 4 * s));
        }
        c.setType(types[k % 3]);
        c.velocity = velocities[k % 4];
        if (k == 0) {
            c.steerMode = STEER_MANUAL;
        }
        field.creatures.push_back(c);
    }
    field.plagueLimit = kCreatures;
    field.mutationLimit = kCreatures;
    field.plagueBanner = true;
    field.mutationBanner = true;
    main->plagueSprite.frame = 2;
    main->mutationSprite.frame = 1;
    runGameFrames(state, game, *main, "FrameGameCrowded");
}
HELIXIR_BENCHMARK(FrameGameCrowded);

// A game with the pause menu open: the static, the black panel, the arrow and three lines.
void FrameGamePaused(benchmark::State& state)
{
    helixirbench::Game game;
    StateMain* main = startGame(game);
    if (!main) {
        state.SkipWithError("the game did not start");
        return;
    }
    game.tap(SDLK_ESCAPE); // Start: the pause menu
    if (!main->paused) {
        state.SkipWithError("the pause menu did not open");
        return;
    }
    runGameFrames(state, game, *main, "FrameGamePaused");
}
HELIXIR_BENCHMARK(FrameGamePaused);

} // namespace
