#include "core/data/ScoreFile.h"
#include "screens/ScreenParams.h"
#include "screens/StateGameover.h"
#include "screens/StateMain.h"
#include "screens/StateTitle.h"
#include "support/GameHarness.h"
#include "support/Keys.h"

#include <SDL_mixer.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

using namespace testsupport::keys;
using testsupport::GameHarness;
using testsupport::pixelAt;
using testsupport::pushKey;

namespace
{

namespace fs = std::filesystem;

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GameoverTest : public ::testing::Test
{
  protected:
    GameHarness game;

    // The switch a finished game makes: the records handed over, then state 5. No frame of the
    // title runs (its splash would wait five seconds).
    StateGameover* enterWith(const std::vector<StateParam>& records)
    {
        game.step(); // the title
        BaseState* from = game.game->state.get();
        from->params = records;
        from->next = STATE_GAMEOVER;
        from->change = true;
        game.step(); // the game-over screen is entered
        return game.stateAs<StateGameover>();
    }

    // What a finished game hands over: the character and the final score.
    StateGameover* enterWithScore(int score)
    {
        std::vector<StateParam> records;
        ScreenParams::setGame(records, 3, false);
        ScreenParams::setScore(records, score);
        return enterWith(records);
    }

    // White pixels under the table's ten ranks (which end above y 160).
    int whiteBelowTheTable()
    {
        int white = 0;
        for (int y = 160; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const SDL_Color c = pixelAt(game.screen(), x, y);
                white += c.r == 255 && c.g == 255 && c.b == 255;
            }
        }
        return white;
    }

    // A letter added with b, or the last one taken back with x, as a player taps them.
    void type(const std::string& keys)
    {
        for (const char k : keys) {
            switch (k) {
            case 'u': game.tap(SDLK_UP); break;
            case 'd': game.tap(SDLK_DOWN); break;
            case 'b': game.tap(kConfirm); break;
            case 'x': game.tap(kBack); break;
            default: break;
            }
        }
    }
};

// One game per case: games in the same process share SDL and the mixer, so they do not overlap.
TEST(GameoverTableTest, AScoreThatDoesNotReachTheTableShowsTheTableAtOnceAndWritesNothing)
{
    for (const int score : {0, 99}) { // the shipped tenth score is 100
        GameHarness g;
        const std::string before = fileBytes(g.dir.path + "/scores.txt");
        ASSERT_FALSE(before.empty());
        g.step();
        BaseState* from = g.game->state.get();
        ScreenParams::setGame(from->params, 0, false);
        ScreenParams::setScore(from->params, score);
        from->next = STATE_GAMEOVER;
        from->change = true;
        g.step();
        auto* over = g.stateAs<StateGameover>();
        ASSERT_NE(nullptr, over);
        EXPECT_FALSE(over->entering) << score;
        EXPECT_EQ("JAY", over->table.names[9]);
        g.runFrames(5);
        EXPECT_FALSE(over->entering);
        EXPECT_EQ(nullptr, over->music.track) << "no music for the table alone";
        g.tap(kConfirm);
        EXPECT_EQ(before, fileBytes(g.dir.path + "/scores.txt")) << score;
        EXPECT_EQ(nullptr, g.stateAs<StateGameover>()) << "b returned to the title";
    }
}

TEST_F(GameoverTest, ThreeLettersAndAFourthConfirmStoreTheThree)
{
    StateGameover* over = enterWithScore(1500);
    ASSERT_NE(nullptr, over);
    EXPECT_TRUE(over->entering);
    EXPECT_EQ('A', over->letter);
    type("uub"); // C
    type("db");  // B
    type("uux"); // D offered, B taken back
    type("bbb"); // C D D, and a fourth letter that is dropped
    EXPECT_FALSE(over->entering);
    EXPECT_EQ("CDD", over->name);

    ScoreFile stored;
    ASSERT_TRUE(stored.load(game.dir.path + "/scores.txt"));
    const std::vector<std::string> names(stored.names.begin(), stored.names.end());
    const std::vector<std::string> expectedNames{"ACE", "BOB", "CDD", "CAT", "DOT",
                                                 "EVE", "FOX", "GUS", "HAL", "IVY"};
    EXPECT_EQ(expectedNames, names);
    EXPECT_EQ(1500u, stored.scores[2]);
    EXPECT_EQ(1300u, stored.scores[3]);
    EXPECT_EQ(200u, stored.scores[9]);

    // The table stays until b or start.
    game.runFrames(10);
    EXPECT_EQ(over, game.stateAs<StateGameover>());
    pushKey(kStart, true);
    ASSERT_NE(nullptr, game.runUntil<StateTitle>(3));
    pushKey(kStart, false);
    ASSERT_NE(nullptr, game.stateAs<StateTitle>());
    EXPECT_EQ(2u, game.game->state->params.size());
}

// Closing the window (or a TERM, INT or HUP, which SDL turns into the same request) during the
// name entry stores the score under the letters chosen so far and the letter on offer (never a
// blank name), then ends the game.
TEST_F(GameoverTest, ClosingTheWindowDuringTheNameEntryStoresTheLettersSoFar)
{
    struct Case {
        const char* keys;
        const char* stored;
    };
    for (const Case& c : {Case{"uubub", "CDD"}, Case{"", "A"}, Case{"uu", "C"}, Case{"bub", "ABB"},
                          Case{"bbb", "AAA"}, Case{"bbbu", "AAA"}}) {
        GameHarness g;
        g.step();
        BaseState* from = g.game->state.get();
        ScreenParams::setGame(from->params, 0, false);
        ScreenParams::setScore(from->params, 1500);
        from->next = STATE_GAMEOVER;
        from->change = true;
        g.step();
        auto* over = g.stateAs<StateGameover>();
        ASSERT_NE(nullptr, over);
        ASSERT_TRUE(over->entering);
        for (const char* k = c.keys; *k; ++k) {
            g.tap(*k == 'u' ? SDLK_UP : kConfirm);
        }
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        EXPECT_FALSE(g.runFrames(5)) << "the game ends";

        ScoreFile stored;
        ASSERT_TRUE(stored.load(g.dir.path + "/scores.txt"));
        EXPECT_EQ(c.stored, stored.names[2]) << c.keys;
        EXPECT_EQ(1500u, stored.scores[2]) << c.keys;
        EXPECT_EQ("CAT", stored.names[3]) << c.keys;
    }
}

// Two copies of the game in one folder, both at the name entry: the second to store keeps the
// first one's result, which its own table never read.
TEST_F(GameoverTest, AResultStoredByAnotherCopyMeanwhileIsKept)
{
    StateGameover* over = enterWithScore(1500);
    ASSERT_NE(nullptr, over);
    ASSERT_TRUE(over->entering);
    ScoreFile other; // the other copy, which read the same table
    ASSERT_TRUE(other.load(game.dir.path + "/scores.txt"));
    ASSERT_TRUE(other.store(game.dir.path + "/scores.txt", "OTH", 1800).saved);

    type("bbbb");
    EXPECT_FALSE(over->entering);
    ScoreFile stored;
    ASSERT_TRUE(stored.load(game.dir.path + "/scores.txt"));
    const std::vector<std::string> names(stored.names.begin(), stored.names.end());
    const std::vector<std::string> expectedNames{"ACE", "OTH", "BOB", "AAA", "CAT",
                                                 "DOT", "EVE", "FOX", "GUS", "HAL"};
    EXPECT_EQ(expectedNames, names);
    EXPECT_EQ(names, std::vector<std::string>(over->table.names.begin(), over->table.names.end()))
        << "the table shown is the one stored";
}

TEST_F(GameoverTest, TheLettersStopAtAAndZ)
{
    StateGameover* over = enterWithScore(100); // equal to the tenth: the entry opens
    ASSERT_NE(nullptr, over);
    ASSERT_TRUE(over->entering);
    type("d");
    EXPECT_EQ('A', over->letter);
    for (int i = 0; i < 25; ++i) {
        type("u");
    }
    EXPECT_EQ('Z', over->letter);
    type("u");
    EXPECT_EQ('Z', over->letter);
    type("d");
    EXPECT_EQ('Y', over->letter);
}

TEST_F(GameoverTest, HoldingUpMovesOneLetter)
{
    StateGameover* over = enterWithScore(5000);
    ASSERT_NE(nullptr, over);
    pushKey(SDLK_UP, true);
    game.runFrames(6);
    EXPECT_EQ('B', over->letter);
    pushKey(SDLK_UP, false);
    game.runFrames(1);
    EXPECT_EQ('B', over->letter);
}

TEST_F(GameoverTest, BackOnAnEmptyNamePlaysNothingAndChangesNothing)
{
    StateGameover* over = enterWithScore(5000);
    ASSERT_NE(nullptr, over);
    type("x");
    EXPECT_EQ("", over->name);
    EXPECT_EQ('A', over->letter);
    EXPECT_EQ(-1, over->plague.channel) << "the remove sound never started";
    EXPECT_TRUE(over->entering);

    type("bx");
    EXPECT_EQ("", over->name);
    ASSERT_NE(nullptr, over->plague.chunk);
    EXPECT_NE(-1, over->plague.channel) << "taking a letter back sounds";
    EXPECT_NE(-1, over->blurp.channel) << "adding a letter sounds";
}

TEST_F(GameoverTest, TheHiScoresEntryOfTheTitleShowsTheTableAndLeavingGivesTheTitleTwoRecords)
{
    game.step();
    game.runFrames(1); // the splash
    game.tap(SDLK_DOWN);
    game.tap(SDLK_DOWN); // "Hi Scores"
    pushKey(kConfirm, true);
    ASSERT_NE(nullptr, game.runUntil<StateGameover>(5));
    pushKey(kConfirm, false);
    auto* over = game.stateAs<StateGameover>();
    ASSERT_NE(nullptr, over);
    EXPECT_EQ(1u, over->params.size());
    EXPECT_FALSE(over->entering);
    game.runFrames(2);
    EXPECT_EQ(over, game.stateAs<StateGameover>()) << "the held confirm was not taken twice";

    // The table: white text from (120, 5) on black.
    int white = 0;
    for (int y = 5; y < 20; ++y) {
        for (int x = 0; x < 320; ++x) {
            const SDL_Color c = pixelAt(game.screen(), x, y);
            if (c.r == 255 && c.g == 255 && c.b == 255) {
                ++white;
                EXPECT_GE(x, 120);
            }
        }
    }
    EXPECT_GT(white, 20);
    const SDL_Color corner = pixelAt(game.screen(), 2, 2);
    EXPECT_EQ(0, corner.r + corner.g + corner.b);

    over->params[0].intValue = 42;
    pushKey(kConfirm, true);
    ASSERT_NE(nullptr, game.runUntil<StateTitle>(3));
    pushKey(kConfirm, false);
    ASSERT_NE(nullptr, game.stateAs<StateTitle>());
    const std::vector<StateParam>& params = game.game->state->params;
    ASSERT_EQ(2u, params.size());
    EXPECT_EQ(42, ScreenParams::character(params));
    EXPECT_FALSE(ScreenParams::demo(params));
    EXPECT_EQ("NONE", params[1].text);
}

TEST_F(GameoverTest, WithoutAScoreFileTheTableStartsFromDefaultsAndTheSaveCreatesTheFile)
{
    fs::remove(game.dir.path + "/scores.txt");
    ::testing::internal::CaptureStderr();
    StateGameover* over = enterWithScore(7);
    ASSERT_NE(nullptr, over);
    EXPECT_TRUE(over->entering);
    EXPECT_EQ("AAA", over->table.names[0]);
    EXPECT_EQ(0u, over->table.scores[0]);
    type("bbbb");
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_FALSE(over->entering);

    EXPECT_TRUE(game.runFrames(2));
    EXPECT_EQ(0, whiteBelowTheTable()) << "nothing more under a table that was saved";

    ScoreFile stored;
    ASSERT_TRUE(stored.load(game.dir.path + "/scores.txt"));
    EXPECT_EQ("AAA", stored.names[0]);
    EXPECT_EQ(7u, stored.scores[0]);
    EXPECT_EQ(0u, stored.scores[1]);
}

TEST_F(GameoverTest, AScoreFileThatCannotBeWrittenIsReportedAndTheGameGoesOn)
{
    fs::remove(game.dir.path + "/scores.txt");
    fs::create_directory(game.dir.path + "/scores.txt");
    ::testing::internal::CaptureStderr();
    StateGameover* over = enterWithScore(300);
    ASSERT_NE(nullptr, over);
    ASSERT_TRUE(over->entering);
    type("bbbb");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, errors.find("Error saving file scores.txt\n")) << errors;
    EXPECT_FALSE(over->entering);
    EXPECT_EQ("AAA", over->table.names[0]);
    EXPECT_EQ(300u, over->table.scores[0]) << "the table in memory keeps the entry";
    EXPECT_TRUE(fs::is_directory(game.dir.path + "/scores.txt"));
    EXPECT_TRUE(game.runFrames(5));
    EXPECT_EQ("Not saved: scores.txt is not writable", over->table.saveNotice);
    EXPECT_GT(whiteBelowTheTable(), 20) << "the table shows that the entry was not saved";
    game.tap(kConfirm);
    EXPECT_NE(nullptr, game.stateAs<StateTitle>());
}

// A real game ends: its last frame, dimmed, is the background of the name entry.
TEST_F(GameoverTest, TheNameEntryShowsTheLastGameFrameDimmedWithMusicAndFireworks)
{
    game.step();
    game.runFrames(1);
    game.tap(kConfirm);
    pushKey(kConfirm, true);
    ASSERT_NE(nullptr, game.runUntil<StateMain>(10));
    pushKey(kConfirm, false);
    auto* main = game.stateAs<StateMain>();
    ASSERT_NE(nullptr, main);
    game.runFrames(2);

    Playfield& field = main->playfield;
    Creature& victim = field.creatures[2];
    victim.segments.resize(1);
    victim.trail.resize(1);
    victim.segments[0].position = Point(205, 200);
    field.creatures[1].segments[0].position = Point(200, 200);
    field.score.points = 4000;
    game.runFrames(1); // the last game frame
    ASSERT_EQ(STATE_GAMEOVER, main->next);
    SDL_Surface* screen = game.screen();
    std::vector<SDL_Color> lastFrame;
    for (int y = 0; y < 240; y += 7) {
        for (int x = 0; x < 320; x += 7) {
            lastFrame.push_back(pixelAt(screen, x, y));
        }
    }

    ASSERT_NE(nullptr, game.runUntil<StateGameover>(2));
    auto* over = game.stateAs<StateGameover>();
    ASSERT_NE(nullptr, over);
    ASSERT_TRUE(over->entering);
    EXPECT_EQ(4000, ScreenParams::score(over->params));
    game.runFrames(1);
    ASSERT_NE(nullptr, over->background.snapshot);
    std::size_t i = 0;
    for (int y = 0; y < 240; y += 7) {
        for (int x = 0; x < 320; x += 7, ++i) {
            const SDL_Color kept = pixelAt(over->background.snapshot, x, y);
            ASSERT_TRUE(kept.r == lastFrame[i].r && kept.g == lastFrame[i].g && kept.b == lastFrame[i].b)
                << "the snapshot is the last game frame at " << x << "," << y;
        }
    }
    // Where no text is written, the last game frame at a quarter of its brightness (the
    // fireworks of the first frame all sit at the top left corner).
    i = 0;
    int compared = 0;
    for (int y = 0; y < 240; y += 7) {
        for (int x = 0; x < 320; x += 7, ++i) {
            if (x < 200 || y < 112 || y > 170) {
                continue;
            }
            const SDL_Color shown = pixelAt(screen, x, y);
            ASSERT_NEAR(lastFrame[i].r / 4, shown.r, 10) << x << "," << y;
            ASSERT_NEAR(lastFrame[i].g / 4, shown.g, 10) << x << "," << y;
            ASSERT_NEAR(lastFrame[i].b / 4, shown.b, 10) << x << "," << y;
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);

    EXPECT_NE(nullptr, over->music.track);
    EXPECT_TRUE(Mix_PlayingMusic());

    // Fireworks: every emitter is running.
    game.runFrames(30);
    ASSERT_EQ(7u, over->fireworks.size());
    for (const ParticleEmitter& e : over->fireworks) {
        EXPECT_FALSE(e.particles.empty());
    }
    EXPECT_NE(nullptr, over->fireworks[3].image);
    EXPECT_EQ(nullptr, over->fireworks[6].image);
    // "Congratulations!" in orange at (70, 180).
    int orange = 0;
    for (int y = 180; y < 210; ++y) {
        for (int x = 70; x < 300; ++x) {
            const SDL_Color c = pixelAt(screen, x, y);
            orange += c.r > 240 && c.g > 120 && c.g < 136 && c.b < 8;
        }
    }
    EXPECT_GT(orange, 100);
}

} // namespace
