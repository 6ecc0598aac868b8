#include "app/GamePlayback.h"
#include "app/GameRecorder.h"
#include "app/ReplayCommands.h"
#include "core/replay/ReplayFile.h"
#include "core/replay/ReplayFolder.h"
#include "core/replay/ReplayStream.h"
#include "core/replay/RulesFingerprint.h"
#include "screens/StateGameover.h"
#include "screens/StateMain.h"
#include "support/GameHarness.h"
#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testsupport::GameDriver;
using testsupport::GameHarness;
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
};

// The keys held in turn while the game runs, each for a while; a pause on the way.
constexpr SDLKey kSteering[] = {SDLK_LEFT, SDLK_UP, SDLK_RIGHT, SDLK_DOWN, SDLK_KP7, SDLK_RIGHT};
constexpr long kMaxFrames = 30000;

PlayedGame playAGame()
{
    PlayedGame played;
    GameHarness game;
    GameRecorder recorder(game.clock);
    ClockScope useRecorder(recorder.clock);
    game.game->watcher = &recorder;

    // From the title: "Start", then Speed (one line below Strength).
    game.step();
    game.runFrames(1);
    game.tap(SDLK_RETURN);
    game.tap(SDLK_DOWN);
    pushKey(SDLK_RETURN, true);
    EXPECT_TRUE(game.runUntilStateChanges(10));
    pushKey(SDLK_RETURN, false);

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
        if (game.stateAs<StateMain>()) {
            played.frameHashes.push_back(hashScreen(game.screen()));
        }
        ++frame;
        if (frame % 30 == 0) {
            game.clock.setSeconds(game.clock.wall + 1);
        }
        if (frame == 40 || frame == 70) {
            // Start: the pause screen and back.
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
    EXPECT_NE(nullptr, game.stateAs<StateGameover>())
        << "the game did not end within " << kMaxFrames << " frames";
    EXPECT_FALSE(recorder.lastSaved.empty());
    std::string why;
    EXPECT_EQ(ReplayFile::OK, ReplayFile::readBytes(recorder.lastSaved, played.fileBytes, why)) << why;
    played.fileName = fs::path(recorder.lastSaved).filename().string();
    // HELIXIR_REPLAY_EXPORT names a folder that receives the recording and its frames' pixel
    // hashes, for a build on another CPU to play back (test.sh does so under qemu-arm).
    if (const char* to = std::getenv("HELIXIR_REPLAY_EXPORT"); to && *to) {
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
