#include "app/GamePlayback.h"
#include "app/GameRecorder.h"
#include "app/ReplayCommands.h"
#include "app/ReplayPause.h"
#include "app/ReplayViewer.h"
#include "core/replay/ReplayFile.h"
#include "core/replay/ReplayFolder.h"
#include "core/replay/ReplayStream.h"
#include "core/replay/RulesFingerprint.h"
#include "screens/StateGameover.h"
#include "screens/StateMain.h"
#include "screens/StateTitle.h"
#include "support/GameHarness.h"
#include "support/TempDir.h"

#include <SDL_mixer.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using testsupport::GameDriver;
using testsupport::GameHarness;
using testsupport::pushActive;
using testsupport::pushKey;

namespace
{

namespace fs = std::filesystem;

std::uint64_t hashScreen(SDL_Surface* s)
{
    std::uint64_t h = 1469598103934665603ull;
    SDL_LockSurface(s);
    const auto* rows = static_cast<const std::uint8_t*>(s->pixels);
    for (int y = 0; y < s->h; ++y) {
        const std::uint8_t* row = rows + y * s->pitch;
        for (int x = 0; x < s->w * s->format->BytesPerPixel; ++x) {
            h = (h ^ row[x]) * 1099511628211ull;
        }
    }
    SDL_UnlockSurface(s);
    return h;
}

// A game played through pushed keys, recorded, with the pixels of each of its frames.
struct PlayedGame {
    std::vector<std::uint8_t> fileBytes;
    std::string fileName;
    std::vector<std::uint64_t> frameHashes;
    std::vector<std::string> keptAfterwards;
    bool pausedOnTheWay = false;
};

// The keys held in turn while the game runs, each for a while; a pause on the way.
constexpr SDLKey kSteering[] = {SDLK_LEFT, SDLK_UP, SDLK_RIGHT, SDLK_DOWN, SDLK_KP7, SDLK_RIGHT};
constexpr long kMaxFrames = 30000;

// How the game on the way is paused: the player's Start, or the window going to the background.
enum class PauseBy { Start, FocusLoss };

// From the title: "Start", then Speed (one line below Strength).
void startASpeedGame(GameDriver& game)
{
    game.runFrames(1);
    game.tap(SDLK_RETURN);
    game.tap(SDLK_DOWN);
    pushKey(SDLK_RETURN, true);
    EXPECT_TRUE(game.runUntilStateChanges(10));
    pushKey(SDLK_RETURN, false);
}

// Plays the game on the screen to its end: the steering keys in turn, a pause between frames 40
// and 70, the wall clock a second further every 30 frames. Returns the pixels of each frame.
std::vector<std::uint64_t> playToTheEnd(GameDriver& game, PauseBy pauseBy, bool& pausedOnTheWay)
{
    std::vector<std::uint64_t> hashes;
    SDLKey held = SDLK_UNKNOWN;
    long frame = 0;
    while (game.stateAs<StateMain>() && frame < kMaxFrames) {
        const std::uint64_t before = game.game->framesRun;
        if (!game.step()) {
            break;
        }
        if (game.game->framesRun == before) {
            continue;
        }
        if (StateMain* main = game.stateAs<StateMain>()) {
            hashes.push_back(hashScreen(game.screen()));
            if (frame == 41) {
                pausedOnTheWay = main->paused;
            }
        }
        ++frame;
        if (frame % 30 == 0) {
            game.clock.setSeconds(game.clock.wall + 1);
        }
        if (frame == 40 && pauseBy == PauseBy::FocusLoss) {
            // Another window takes the keyboard: the pause screen.
            pushActive(SDL_APPINPUTFOCUS, false);
        } else if (frame == 40 || frame == 70) {
            // Start: the pause screen, and back.
            pushKey(SDLK_ESCAPE, true);
            pushKey(SDLK_ESCAPE, false);
        }
        if (frame % 23 == 0) {
            if (held != SDLK_UNKNOWN) {
                pushKey(held, false);
            }
            held = kSteering[(frame / 23) % (sizeof kSteering / sizeof kSteering[0])];
            pushKey(held, true);
        }
    }
    if (held != SDLK_UNKNOWN) {
        pushKey(held, false);
    }
    EXPECT_NE(nullptr, game.stateAs<StateGameover>())
        << "the game did not end within " << kMaxFrames << " frames";
    return hashes;
}

PlayedGame playAGame(PauseBy pauseBy = PauseBy::Start)
{
    PlayedGame played;
    GameHarness game;
    GameRecorder recorder(game.clock);
    ClockScope useRecorder(recorder.clock);
    game.game->watcher = &recorder;

    game.step();
    startASpeedGame(game);
    played.frameHashes = playToTheEnd(game, pauseBy, played.pausedOnTheWay);
    EXPECT_FALSE(recorder.lastSaved.empty());
    std::string why;
    EXPECT_EQ(ReplayFile::OK, ReplayFile::readBytes(recorder.lastSaved, played.fileBytes, why)) << why;
    played.fileName = fs::path(recorder.lastSaved).filename().string();
    // HELIXIR_REPLAY_EXPORT names a folder that receives the recording and its frames' pixel
    // hashes, for a build on another CPU to play back (test.sh does so under qemu-arm).
    if (const char* to = std::getenv("HELIXIR_REPLAY_EXPORT"); to && *to && pauseBy == PauseBy::Start) {
        fs::copy_file(recorder.lastSaved, fs::path(to) / "game.hxr", fs::copy_options::overwrite_existing);
        std::ofstream hashes(fs::path(to) / "frames.txt");
        for (const std::uint64_t h : played.frameHashes) {
            hashes << h << "\n";
        }
    }
    for (const auto& entry : fs::directory_iterator(recorder.folder)) {
        played.keptAfterwards.push_back(entry.path().filename().string());
    }
    return played;
}

// The game on SDL's dummy drivers playing a recording back, the recorded game first.
class PlaybackDriver : public GameDriver
{
  public:
    explicit PlaybackDriver(GamePlayback& playback)
    {
        game->firstState = STATE_MAIN;
        game->watcher = &playback;
        ::testing::internal::CaptureStdout();
        game->init();
        ::testing::internal::GetCapturedStdout();
    }
};

// The player's settings folder ($XDG_CONFIG_HOME) in a temporary folder while it lives.
class ConfigHome
{
  public:
    ConfigHome()
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            previous = old;
            hadOne = true;
        }
        setenv("XDG_CONFIG_HOME", dir.root().c_str(), 1);
        fs::create_directories(settingsPath().parent_path());
    }
    ~ConfigHome()
    {
        if (hadOne) {
            setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }
    fs::path settingsPath() const { return fs::path(dir.root()) / "helixir" / "settings.ini"; }

    testsupport::TempDir dir;

  private:
    std::string previous;
    bool hadOne = false;
};

// The game as --replay makes it: the player's settings, the recorded game first, watched through
// a ReplayViewer on the driver's manual clock. Make a ConfigHome first.
class WatchDriver : public GameDriver
{
  public:
    WatchDriver(const ReplayFile& file, std::FILE* messages, unsigned speed = 1)
        : GameDriver(RunMode::Watch), viewer(file, clock, speed, "game.hxr", messages)
    {
        game->watcher = &viewer;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        game->init();
        ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
    }
    ~WatchDriver() override { game.reset(); }

    ReplayPause* pause() { return dynamic_cast<ReplayPause*>(game->overlay.get()); }

    ReplayViewer viewer;
    ClockScope useViewer{viewer.playback.clock};
};

std::string contentsOf(std::FILE* f)
{
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) {
        text += static_cast<char>(c);
    }
    return text;
}

// A recording and its frames' hashes from HELIXIR_REPLAY_FROM (written through
// HELIXIR_REPLAY_EXPORT, possibly on another CPU).
bool importedGame(PlayedGame& played)
{
    const char* from = std::getenv("HELIXIR_REPLAY_FROM");
    if (!from || !*from) {
        return false;
    }
    std::string why;
    EXPECT_EQ(ReplayFile::OK, ReplayFile::readBytes(std::string(from) + "/game.hxr", played.fileBytes, why))
        << why;
    std::ifstream hashes(std::string(from) + "/frames.txt");
    for (std::uint64_t h; hashes >> h;) {
        played.frameHashes.push_back(h);
    }
    return true;
}

class ReplayTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        played = new PlayedGame();
        if (!importedGame(*played)) {
            *played = playAGame();
        }
    }
    static void TearDownTestSuite()
    {
        delete played;
        played = nullptr;
    }

    ReplayFile decoded()
    {
        ReplayFile file;
        std::string why;
        EXPECT_EQ(ReplayFile::OK, ReplayFile::decode(played->fileBytes, file, why)) << why;
        return file;
    }

    // Runs --verify on the bytes in a working directory with the game's data; returns the exit
    // code and keeps what it printed.
    int verify(const std::vector<std::uint8_t>& bytes)
    {
        testsupport::WorkingDirectory dir;
        std::string why;
        EXPECT_TRUE(writeFileAtomically(dir.path + "/game.hxr", bytes, why)) << why;
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = verifyReplay(dir.path + "/game.hxr", out, err);
        printed = contents(out) + contents(err);
        std::fclose(out);
        std::fclose(err);
        return status;
    }

    static std::string contents(std::FILE* f)
    {
        std::string text;
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF;) {
            text += static_cast<char>(c);
        }
        return text;
    }

    static PlayedGame* played;
    std::string printed;
};

PlayedGame* ReplayTest::played = nullptr;

TEST_F(ReplayTest, AFinishedGameLeavesAReplayNamedByTimeAndScore)
{
    if (played->fileName.empty()) {
        GTEST_SKIP() << "a recording made elsewhere";
    }
    const ReplayFile file = decoded();
    std::uint32_t score = 0;
    ASSERT_TRUE(replayfolder::parseName(played->fileName, score)) << played->fileName;
    EXPECT_EQ(file.score, score);
    EXPECT_EQ(1, file.character); // Speed
    EXPECT_EQ(rulesFingerprint(), file.rules);
    EXPECT_EQ(played->frameHashes.size(), file.frames);
    EXPECT_EQ(std::vector<std::string>{played->fileName}, played->keptAfterwards);
}

TEST_F(ReplayTest, PlayingItBackDrawsEveryFrameAsItWasPlayed)
{
    const ReplayFile file = decoded();
    ManualClock pacing;
    GamePlayback playback(file, pacing);
    PlaybackDriver game(playback);
    ClockScope usePlayback(playback.clock);

    std::vector<std::uint64_t> hashes;
    while (!playback.finished && hashes.size() <= played->frameHashes.size()) {
        const std::uint64_t before = game.game->framesRun;
        ASSERT_TRUE(game.step());
        if (game.game->framesRun != before && game.stateAs<StateMain>()) {
            hashes.push_back(hashScreen(game.screen()));
        }
    }
    ASSERT_EQ(played->frameHashes.size(), hashes.size());
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        ASSERT_EQ(played->frameHashes[i], hashes[i]) << "frame " << i;
    }
    EXPECT_TRUE(playback.reachedGameOver);
    EXPECT_EQ(file.score, playback.reachedScore);

    // The game-over screen shows the table without asking for a name, and B goes to the title.
    game.runFrames(1);
    StateGameover* over = game.stateAs<StateGameover>();
    ASSERT_NE(nullptr, over);
    EXPECT_FALSE(over->entering);
}

TEST_F(ReplayTest, VerifyProvesTheRecordedScore)
{
    EXPECT_EQ(0, verify(played->fileBytes)) << printed;
    const ReplayFile file = decoded();
    EXPECT_NE(std::string::npos, printed.find("Character: Speed")) << printed;
    EXPECT_NE(std::string::npos, printed.find("Frames: " + std::to_string(file.frames))) << printed;
    EXPECT_NE(std::string::npos, printed.find("Score: " + std::to_string(file.score))) << printed;
}

TEST_F(ReplayTest, VerifyRefutesAChangedScore)
{
    ReplayFile file = decoded();
    file.score += 4;
    EXPECT_EQ(1, verify(file.encode())) << printed;
    EXPECT_NE(std::string::npos, printed.find("the replay says " + std::to_string(file.score))) << printed;
}

TEST_F(ReplayTest, VerifyRefutesAChangedInput)
{
    ReplayFile file = decoded();
    // The first change of the controls after the first second: another button instead.
    std::size_t at = 0;
    for (std::size_t i = 0; i + 1 < file.stream.size(); ++i) {
        if (file.stream[i] == replaytoken::kControls && i > file.stream.size() / 4) {
            at = i + 1;
            break;
        }
    }
    ASSERT_NE(0u, at);
    file.stream[at] ^= 0x0C; // swaps Up and Down in what was pressed or released
    EXPECT_EQ(1, verify(file.encode())) << printed;
}

// A recording cut at a frame boundary: the check says that the game did not end.
TEST_F(ReplayTest, VerifySaysAGameCutShortDidNotEnd)
{
    ReplayFile cut = decoded();
    // The recorded input cut after a whole frame, past frame 100.
    for (std::size_t length = 1; length < cut.stream.size(); ++length) {
        const long frames = countStreamFrames(cut.stream.data(), length);
        if (frames >= 100) {
            cut.stream.resize(length);
            cut.frames = static_cast<std::uint32_t>(frames);
            break;
        }
    }
    ASSERT_LT(cut.frames, decoded().frames);
    EXPECT_EQ(1, verify(cut.encode())) << printed;
    EXPECT_NE(std::string::npos,
              printed.find("Not verified: the replay says " + std::to_string(cut.score) +
                           ", the game did not end (the recording ends before the game does, with "))
        << printed;
    EXPECT_EQ(std::string::npos, printed.find("the game reaches")) << printed;
}

TEST_F(ReplayTest, VerifyRefusesDamagedFilesAndOtherRules)
{
    std::vector<std::uint8_t> damaged = played->fileBytes;
    damaged[damaged.size() / 2] ^= 0x01; // the checksum no longer matches
    EXPECT_EQ(2, verify(damaged)) << printed;
    EXPECT_NE(std::string::npos, printed.find("checksum")) << printed;

    ReplayFile other = decoded();
    other.rules ^= 1;
    EXPECT_EQ(2, verify(other.encode())) << printed;
    EXPECT_NE(std::string::npos, printed.find("other rules")) << printed;
}

} // namespace

namespace
{

// A check needs nothing of the game's folder: started in an empty folder it proves the score
// and says nothing of the pictures and sounds it did not find.
TEST_F(ReplayTest, VerifyRunsInAnyFolderWithoutAWordOfMissingPictures)
{
    testsupport::TempDir empty;
    const std::string replay = empty.file("game.hxr");
    std::string why;
    ASSERT_TRUE(writeFileAtomically(replay, played->fileBytes, why)) << why;
    const fs::path previous = fs::current_path();
    fs::current_path(empty.root());
    std::FILE* out = std::tmpfile();
    ::testing::internal::CaptureStderr();
    const int status = verifyReplay(replay, out, stderr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    fs::current_path(previous);
    EXPECT_EQ(0, status) << contentsOf(out);
    EXPECT_EQ("", said);
    EXPECT_EQ(std::set<std::string>{"game.hxr"}, empty.entries()) << "the check left files behind";
    std::fclose(out);
}

TEST_F(ReplayTest, AGamePausedByLeavingTheWindowVerifies)
{
    const PlayedGame byFocus = playAGame(PauseBy::FocusLoss);
    ASSERT_TRUE(byFocus.pausedOnTheWay) << "the focus loss did not pause the game";
    EXPECT_EQ(0, verify(byFocus.fileBytes)) << printed;
}

// While a replay is watched, the viewer's Start and the window going to the background open the
// viewer's pause, outside the game: the recorded game goes on frame for frame as it was played.
// When it is over the run goes on as a normal one, and the next game is recorded.
TEST_F(ReplayTest, WatchingPausesOutsideTheGameAndThenRecordsTheNextGame)
{
    const ReplayFile file = decoded();
    ConfigHome config;
    std::FILE* messages = std::tmpfile();
    WatchDriver game(file, messages);
    GamePlayback& playback = game.viewer.playback;

    struct Pause {
        std::size_t atFrame;
        bool byFocus;
        bool seen = false;
    } pauses[] = {{100, false}, {300, true}};
    std::vector<std::uint64_t> hashes;
    int overlayFrames = 0;
    while (!playback.finished && hashes.size() <= played->frameHashes.size()) {
        const std::uint32_t before = playback.framesPlayed;
        const std::uint64_t framesBefore = game.game->framesRun;
        ASSERT_TRUE(game.step());
        if (playback.framesPlayed != before) {
            hashes.push_back(hashScreen(game.screen()));
            for (Pause& p : pauses) {
                if (hashes.size() == p.atFrame) {
                    if (p.byFocus) {
                        pushActive(SDL_APPINPUTFOCUS | SDL_APPACTIVE, false);
                    } else {
                        pushKey(SDLK_ESCAPE, true);
                        pushKey(SDLK_ESCAPE, false);
                    }
                }
            }
        }
        ReplayPause* pause = game.pause();
        if (!pause || game.game->framesRun == framesBefore) {
            continue;
        }
        Pause& current = hashes.size() < pauses[1].atFrame ? pauses[0] : pauses[1];
        if (!current.seen) {
            current.seen = true;
            overlayFrames = 0;
            ASSERT_NE(nullptr, game.stateAs<StateMain>());
            EXPECT_FALSE(game.stateAs<StateMain>()->paused) << "the game's own pause opened";
        }
        // Start closes the pause; so does "Resume" after a walk down and back up.
        ++overlayFrames;
        if (!current.byFocus && overlayFrames == 3) {
            pushKey(SDLK_ESCAPE, true);
            pushKey(SDLK_ESCAPE, false);
        } else if (current.byFocus && overlayFrames == 3) {
            pushKey(SDLK_DOWN, true);
            pushKey(SDLK_DOWN, false);
        } else if (current.byFocus && overlayFrames == 5) {
            EXPECT_EQ(125, pause->arrow.position.y);
            pushKey(SDLK_UP, true);
            pushKey(SDLK_UP, false);
        } else if (current.byFocus && overlayFrames == 7) {
            pushKey(SDLK_RETURN, true);
            pushKey(SDLK_RETURN, false);
        }
    }
    EXPECT_TRUE(pauses[0].seen) << "Start did not pause the replay";
    EXPECT_TRUE(pauses[1].seen) << "leaving the window did not pause the replay";
    ASSERT_EQ(played->frameHashes.size(), hashes.size());
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        ASSERT_EQ(played->frameHashes[i], hashes[i]) << "frame " << i;
    }
    EXPECT_TRUE(playback.reachedGameOver);
    EXPECT_EQ(file.score, playback.reachedScore);
    EXPECT_FALSE(playback.cutShort);

    // The table, then the title, then a game of the viewer's own, which is recorded.
    ASSERT_NE(nullptr, game.runUntil<StateGameover>(5));
    ASSERT_NE(nullptr, game.viewer.recorder);
    game.tap(SDLK_RETURN);
    ASSERT_NE(nullptr, game.runUntil<StateTitle>(5));
    startASpeedGame(game);
    ASSERT_NE(nullptr, game.stateAs<StateMain>());
    bool pausedOnTheWay = false;
    const std::vector<std::uint64_t> ownGame = playToTheEnd(game, PauseBy::FocusLoss, pausedOnTheWay);
    EXPECT_TRUE(pausedOnTheWay);
    ASSERT_FALSE(game.viewer.recorder->lastSaved.empty());
    std::vector<std::uint8_t> bytes;
    std::string why;
    ASSERT_EQ(ReplayFile::OK, ReplayFile::readBytes(game.viewer.recorder->lastSaved, bytes, why)) << why;
    EXPECT_EQ(0, verify(bytes)) << printed;
    EXPECT_EQ("", contentsOf(messages));
    std::fclose(messages);
}

// At --speed 8 the recorded game runs eight times as fast, but the viewer's pause (its menu, the
// volume buttons held in it) runs at the game's own 30 frames a second; the replay then goes on
// at its speed.
TEST_F(ReplayTest, TheViewersPauseRunsAtTheGamesSpeedWhateverTheReplaysSpeed)
{
    const ReplayFile file = decoded();
    ConfigHome config;
    std::FILE* messages = std::tmpfile();
    WatchDriver game(file, messages, 8);
    game.runFrames(20);
    ASSERT_NE(nullptr, game.stateAs<StateMain>());
    // The milliseconds that 60 frames take on the clock underneath.
    auto millisecondsFor60Frames = [&game] {
        const std::uint32_t before = game.clock.now;
        game.runFrames(60);
        return game.clock.now - before;
    };
    const std::uint32_t replaying = millisecondsFor60Frames();

    pushKey(SDLK_ESCAPE, true);
    pushKey(SDLK_ESCAPE, false);
    game.runFrames(2);
    ASSERT_NE(nullptr, game.pause());
    const std::uint32_t paused = millisecondsFor60Frames();
    ASSERT_NE(nullptr, game.pause());

    game.tap(SDLK_ESCAPE);
    game.runFrames(1);
    ASSERT_EQ(nullptr, game.pause());
    ASSERT_TRUE(game.viewer.playback.playing());
    const std::uint32_t replayingAgain = millisecondsFor60Frames();

    EXPECT_GE(paused, 1950u) << "60 frames at 30 a second take 2 s";
    EXPECT_LE(paused, 2100u);
    EXPECT_LE(replaying, 300u) << "eight times as fast";
    EXPECT_LE(replayingAgain, 300u) << "eight times as fast after the pause";
    EXPECT_FALSE(game.viewer.playback.reader.diverged());
    std::fclose(messages);
}

TEST_F(ReplayTest, AReplayThatEndsBeforeItsGameSaysSoAndGoesOnFromTheTitle)
{
    ReplayFile file = decoded();
    file.frames = 200;
    ConfigHome config;
    std::FILE* messages = std::tmpfile();
    WatchDriver game(file, messages);
    ASSERT_NE(nullptr, game.runUntil<StateTitle>(400));
    EXPECT_TRUE(game.viewer.playback.cutShort);
    EXPECT_FALSE(game.viewer.playback.reachedGameOver);
    EXPECT_EQ(200u, game.viewer.playback.framesPlayed);
    EXPECT_NE(nullptr, game.viewer.recorder);
    EXPECT_EQ("The replay game.hxr ends before its game does\n", contentsOf(messages));
    std::fclose(messages);
}

// Watching is a run of the player's: their keys open the viewer's pause, the volume is theirs
// from the file, the volume buttons work in the replay and in its pause, and the change is
// written back.
TEST_F(ReplayTest, WatchingUsesThePlayersKeysAndVolumeAndKeepsTheVolume)
{
    const ReplayFile file = decoded();
    ConfigHome config;
    testsupport::writeBytes(config.settingsPath().string(),
                            "volume = 8\nkey_start = m\nkey_volume_down = j\n");
    Mix_VolumeMusic(MIX_MAX_VOLUME);
    std::FILE* messages = std::tmpfile();
    {
        WatchDriver game(file, messages);
        game.runFrames(20);
        ASSERT_NE(nullptr, game.stateAs<StateMain>());
        EXPECT_EQ(8, Mix_VolumeMusic(-1));

        game.tap(SDLK_j); // the player's volume down, in the replay
        EXPECT_EQ(6, Mix_VolumeMusic(-1));
        EXPECT_EQ(nullptr, game.pause());
        game.tap(SDLK_ESCAPE); // not the player's Start any more
        EXPECT_EQ(nullptr, game.pause());

        pushKey(SDLK_m, true);
        pushKey(SDLK_m, false);
        game.runFrames(2);
        ASSERT_NE(nullptr, game.pause()) << "the player's Start did not pause the replay";
        game.tap(SDLK_j); // and in its pause
        EXPECT_EQ(4, Mix_VolumeMusic(-1));
        game.tap(SDLK_m);
        game.runFrames(1);
        EXPECT_EQ(nullptr, game.pause());
        EXPECT_TRUE(game.viewer.playback.playing());
        EXPECT_FALSE(game.viewer.playback.reader.diverged());
    }
    EXPECT_NE(std::string::npos, testsupport::readBytes(config.settingsPath().string()).find("volume = 4"))
        << testsupport::readBytes(config.settingsPath().string());
    std::fclose(messages);
}

} // namespace
