#include "core/data/AvatarTable.h"
#include "core/data/CreditsPages.h"
#include "core/data/TextLines.h"
#include "core/data/TextScrambler.h"
#include "graphics/ScreenEffect.h"
#include "screens/ScreenParams.h"
#include "screens/StateCredits.h"
#include "screens/StateTitle.h"
#include "support/GameHarness.h"
#include "support/Keys.h"

#include <SDL_image.h>
#include <SDL_mixer.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace testsupport::keys;
using testsupport::GameHarness;
using testsupport::pixelAt;
using testsupport::pushKey;

namespace
{

namespace fs = std::filesystem;

bool same(const SDL_Color& a, const SDL_Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

bool isBlack(const SDL_Color& c)
{
    return c.r == 0 && c.g == 0 && c.b == 0;
}

// Replaces the shipped credits by these pages, scrambled as the game expects them.
void writePages(GameHarness& game, const std::vector<std::string>& pages)
{
    const std::string path = game.dir.path + "/credits.crd";
    fs::remove(path);
    TextScrambler scrambler;
    TextLines lines;
    for (const std::string& page : pages) {
        lines.append(scrambler.encode(page));
    }
    ASSERT_TRUE(lines.save(path));
}

// The title asks for the credits, with the two records it always holds; no title frame runs.
StateCredits* openCredits(GameHarness& game)
{
    game.step();
    BaseState* title = game.game->state.get();
    ScreenParams::setGame(title->params, 2, false);
    title->next = STATE_CREDITS;
    title->change = true;
    game.step();
    return game.stateAs<StateCredits>();
}

// The noise grid, for any step from 2 to 4, lies on columns 155 + 2k or 155 + 3k: columns 156,
// 160, 162, 166, ... are never written by the static.
bool offTheNoiseGrid(int x)
{
    return (x - 155) % 2 == 1 && (x - 155) % 3 != 0;
}

// Whether the screen shows the picture `file` with its top-left corner at (x, y), on the columns
// the static leaves alone; transparent (magenta) pixels of the picture are skipped.
bool shows(GameHarness& game, const std::string& file, int x, int y)
{
    SDL_Surface* loaded = IMG_Load((game.dir.path + "/" + file).c_str());
    EXPECT_NE(nullptr, loaded) << file;
    if (!loaded) {
        return false;
    }
    SDL_Surface* picture = SDL_ConvertSurface(loaded, game.screen()->format, 0);
    SDL_FreeSurface(loaded);
    const Uint32 magenta = SDL_MapRGB(picture->format, 255, 0, 255);
    int compared = 0;
    bool all = true;
    for (int py = 0; py < picture->h && all; py += 3) {
        for (int px = 0; px < picture->w && all; ++px) {
            if (!offTheNoiseGrid(x + px)) {
                continue;
            }
            const Uint16 raw = static_cast<const Uint16*>(picture->pixels)[py * picture->pitch / 2 + px];
            if (raw == magenta) {
                continue;
            }
            SDL_Color expected{};
            SDL_GetRGB(raw, picture->format, &expected.r, &expected.g, &expected.b);
            all = same(expected, pixelAt(game.screen(), x + px, y + py));
            ++compared;
        }
    }
    SDL_FreeSurface(picture);
    return all && compared > 500;
}

// Pixels in an avatar's place that are neither black nor on the noise grid.
int drawnInTheAvatarsPlace(GameHarness& game, int y)
{
    int lit = 0;
    for (int py = y; py < y + 112; ++py) {
        for (int px = 160; px < 272; ++px) {
            lit += offTheNoiseGrid(px) && !isBlack(pixelAt(game.screen(), px, py));
        }
    }
    return lit;
}

class CreditsTest : public ::testing::Test
{
  protected:
    GameHarness game;

    void writeCredits(const std::vector<std::string>& pages) { writePages(game, pages); }
    StateCredits* enterCredits() { return openCredits(game); }
};

TEST_F(CreditsTest, DecodesThePagesAndStartsOnTheFirstWithItsTimer)
{
    writeCredits({"First page", "", "Last page"});
    StateCredits* credits = enterCredits();
    ASSERT_NE(nullptr, credits);
    ASSERT_EQ(3u, credits->lines.lineCount());
    EXPECT_EQ("First page", credits->lines.lineAt(0));
    EXPECT_EQ("", credits->lines.lineAt(1));
    EXPECT_EQ(0, credits->page);
    EXPECT_EQ(3, credits->pageTimer.count);
    EXPECT_EQ(13u, credits->pictures.size());
    EXPECT_EQ(5, credits->animatedAvatar.image.frameCount());
    EXPECT_EQ(2u, credits->fireworks.size());
    EXPECT_NE(nullptr, credits->music.track);

    // Pages change on their own after about 4 seconds, then every 5 seconds.
    const std::uint32_t start = game.clock.now;
    std::vector<std::uint32_t> changes;
    int page = 0;
    while (changes.size() < 2 && game.runFrames(1)) {
        if (credits->page != page) {
            page = credits->page;
            changes.push_back(game.clock.now - start);
        }
    }
    ASSERT_EQ(2u, changes.size());
    EXPECT_NEAR(4000, changes[0], 100);
    EXPECT_NEAR(5000, changes[1] - changes[0], 100);
}

// The static on the right half touches only some pixels each frame: text reaching into it
// would leave trails there. Every shipped page ends left of it, measured with the game's font.
TEST_F(CreditsTest, EveryShippedPageEndsLeftOfTheStatic)
{
    StateCredits* credits = enterCredits();
    ASSERT_NE(nullptr, credits);
    ASSERT_GT(credits->lines.lineCount(), 10u);
    SDL_Surface* scratch = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 40, 16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_NE(nullptr, scratch);
    for (std::size_t i = 0; i < credits->lines.lineCount(); ++i) {
        const std::string text = credits->lines.lineAt(i);
        credits->font.lastWidth = 0;
        credits->font.setCursor(credits->textPos.x, 0);
        credits->font.draw(scratch, text);
        EXPECT_LT(credits->textPos.x + credits->font.lastWidth, 155) << "page " << i << ": " << text;
        EXPECT_TRUE(text.empty() || credits->font.lastWidth > 0) << "page " << i << ": " << text;
    }
    SDL_FreeSurface(scratch);
}

TEST_F(CreditsTest, ASinglePageIsTheClosingPageFromTheStart)
{
    writeCredits({"Thanks for playing!"});
    StateCredits* credits = enterCredits();
    ASSERT_NE(nullptr, credits);
    const std::uint32_t start = game.clock.now;
    game.runFrames(10);
    EXPECT_TRUE(credits->onLastPage());
    EXPECT_FALSE(credits->fireworksVisible);
    EXPECT_EQ(MIX_FADING_OUT, Mix_FadingMusic());
    // The static grows from the centre by 2 columns and 1 row on each side per frame.
    EXPECT_EQ(138, credits->closingRect.x1);
    EXPECT_EQ(108, credits->closingRect.y1);
    EXPECT_EQ(182, credits->closingRect.x2);
    EXPECT_EQ(132, credits->closingRect.y2);
    int grey = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 160; x < 320; ++x) {
            const SDL_Color c = pixelAt(game.screen(), x, y);
            const bool inside = x >= 138 && x < 182 && y >= 108 && y < 132;
            if (!inside) {
                ASSERT_TRUE(isBlack(c)) << "the whole screen is cleared each frame: " << x << "," << y;
            } else {
                grey += !isBlack(c);
            }
        }
    }
    EXPECT_GT(grey, 50);
    // The fountains were never started: their particles still wait at (0, 0) with no life.
    for (const ParticleEmitter& e : credits->fireworks) {
        for (const Particle& p : e.particles) {
            ASSERT_EQ(Point(0, 0), p.position);
        }
    }

    game.runFrames(110);
    EXPECT_EQ(0, credits->closingRect.x1);
    EXPECT_EQ(0, credits->closingRect.y1);
    EXPECT_EQ(320, credits->closingRect.x2);
    EXPECT_EQ(240, credits->closingRect.y2);

    ASSERT_NE(nullptr, game.runUntil<StateTitle>(200));
    ASSERT_NE(nullptr, game.stateAs<StateTitle>());
    EXPECT_NEAR(4000, game.clock.now - start, 100);
    ASSERT_EQ(2u, game.game->state->params.size());
    EXPECT_EQ(2, ScreenParams::character(game.game->state->params)) << "the credits hand back what they got";
}

TEST(CreditsPagesTest, HoldingOrTappingBMovesOnAtMostOnePageASecond)
{
    for (const bool hold : {true, false}) {
        GameHarness g;
        StateCredits* credits = openCredits(g);
        ASSERT_NE(nullptr, credits);
        ASSERT_GT(credits->lines.lineCount(), 8u);
        const std::uint32_t start = g.clock.now;
        if (hold) {
            pushKey(kConfirm, true);
        }
        std::vector<std::uint32_t> changes;
        int page = 0;
        while (g.clock.now - start < 6500) {
            if (hold) {
                g.runFrames(1);
            } else {
                g.tap(kConfirm);
            }
            if (credits->page != page) {
                ASSERT_EQ(page + 1, credits->page);
                page = credits->page;
                changes.push_back(g.clock.now);
            }
        }
        ASSERT_EQ(6u, changes.size()) << (hold ? "held" : "tapped");
        std::uint32_t previous = start;
        for (const std::uint32_t at : changes) {
            EXPECT_GT(at - previous, 1000u) << (hold ? "held" : "tapped");
            EXPECT_LT(at - previous, 1100u) << (hold ? "held" : "tapped");
            previous = at;
        }
    }
}

TEST(CreditsPagesTest, StartLeavesFromAnyPage)
{
    for (const int pressesOfB : {0, 1, 2}) { // the first, a middle and the closing page
        GameHarness g;
        writePages(g, {"One", "Two", "Three"});
        StateCredits* credits = openCredits(g);
        ASSERT_NE(nullptr, credits);
        for (int i = 0; i < pressesOfB; ++i) {
            const int page = credits->page;
            pushKey(kConfirm, true);
            while (credits->page == page) {
                g.runFrames(1);
            }
            pushKey(kConfirm, false);
        }
        g.runFrames(2);
        ASSERT_EQ(pressesOfB, credits->page);
        pushKey(kStart, true);
        ASSERT_NE(nullptr, g.runUntil<StateTitle>(2)) << "page " << pressesOfB;
        pushKey(kStart, false);
        EXPECT_NE(nullptr, g.stateAs<StateTitle>()) << "page " << pressesOfB;
    }
}

TEST_F(CreditsTest, TheCreditsEntryOfTheTitleMenuLeadsHere)
{
    game.step();
    game.runFrames(1);
    for (int i = 0; i < 3; ++i) {
        game.tap(SDLK_DOWN);
    }
    pushKey(kConfirm, true);
    ASSERT_NE(nullptr, game.runUntil<StateCredits>(5));
    pushKey(kConfirm, false);
    auto* credits = game.stateAs<StateCredits>();
    ASSERT_NE(nullptr, credits);
    EXPECT_EQ("Helixir", credits->lines.lineAt(0));
}

TEST(CreditsAvatarTest, APageShowsTheAvatarOfTheFirstPatternInTableOrder)
{
    struct Case {
        const char* text;
        const char* picture; // null: none
    };
    const Case cases[] = {
        {"FreeType SDL_ttf", "images/avatars/ttf.png"}, // SDL_ttf comes first in the table
        {"zlib", "images/avatars/unknown.png"},
        {"CMake", "images/avatars/unknown.png"},
        {"by Debian", "images/avatars/debian.png"},
        {"sdl_ttf", nullptr}, // other capitals name nobody
        {"Nobody", nullptr},
    };
    for (const Case& c : cases) {
        GameHarness game;
        writePages(game, {c.text, "The end"});
        StateCredits* credits = openCredits(game);
        ASSERT_NE(nullptr, credits);
        game.runFrames(1); // the first frame clears the whole screen: no trails yet
        // Every picture but the first bobs one pixel beyond it; none of these is the first.
        const int y = credits->pictures[1].position.y;
        if (c.picture) {
            EXPECT_TRUE(shows(game, c.picture, 160, y)) << c.text;
        } else {
            EXPECT_EQ(0, drawnInTheAvatarsPlace(game, y)) << c.text;
        }
    }
}

TEST(CreditsAvatarTest, TheTeamHasTheAnimatedAvatar)
{
    GameHarness game;
    writePages(game, {"Code: Helixir Team", "The end"});
    StateCredits* credits = openCredits(game);
    ASSERT_NE(nullptr, credits);
    game.runFrames(1);
    const int y = credits->animatedAvatar.position.y;
    EXPECT_EQ(credits->pictures[1].position.y, y);
    const std::string frame =
        avatarFramePath(AVATAR_TABLE[AVATAR_COUNT - 1], 1 + credits->animatedAvatar.frame);
    EXPECT_TRUE(shows(game, frame, 160, y));
    EXPECT_FALSE(shows(game, "images/avatars/unknown.png", 160, y));
}

TEST_F(CreditsTest, DrawsTheShiftingFrameAndGreyStaticOnAPage)
{
    writeCredits({"Nobody here", "The end"});
    StateCredits* credits = enterCredits();
    ASSERT_NE(nullptr, credits);
    game.runFrames(3);
    // The frame starts each frame from frameColour as update left it; draw changes only a copy.
    SDL_Surface* reference = SDL_CreateRGBSurface(0, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    ScreenEffect effect;
    Colour c = credits->frameColour;
    effect.framePattern(reference, 0, 0, 320, 240, 5, c);
    for (const Point p : {Point(5, 100), Point(315, 100), Point(0, 0), Point(319, 239), Point(100, 5)}) {
        EXPECT_TRUE(same(pixelAt(reference, p.x, p.y), pixelAt(game.screen(), p.x, p.y)))
            << p.x << "," << p.y;
    }
    SDL_FreeSurface(reference);
    EXPECT_TRUE(isBlack(pixelAt(game.screen(), 6, 20))) << "inside the frame, left half cleared";

    // Static in the right half: only the five grey levels, and plenty of them.
    std::vector<SDL_Color> levels;
    for (const int v : {0, 64, 128, 196, 255}) {
        SDL_Color level{};
        SDL_GetRGB(SDL_MapRGB(game.screen()->format, v, v, v), game.screen()->format, &level.r, &level.g,
                   &level.b);
        levels.push_back(level);
    }
    int grey = 0;
    for (int y = 6; y < 235; ++y) { // inside the frame
        for (int x = 160; x < 315; ++x) {
            const SDL_Color p = pixelAt(game.screen(), x, y);
            bool isLevel = false;
            for (const SDL_Color& level : levels) {
                isLevel = isLevel || same(level, p);
            }
            ASSERT_TRUE(isLevel) << x << "," << y;
            grey += !isBlack(p);
        }
    }
    EXPECT_GT(grey, 2000);
}

TEST_F(CreditsTest, TheTextBobsAndWrapsAtTheEdges)
{
    writeCredits({"Bobbing", "The end"});
    StateCredits* credits = enterCredits();
    ASSERT_NE(nullptr, credits);
    game.runFrames(2);
    const int h = credits->font.lastHeight;
    ASSERT_GT(h, 0);
    // count 3 (odd): down by 4, count 2 (even): up by 4.
    const int y0 = credits->textPos.y;
    credits->pageTimer.count = 3;
    credits->update();
    EXPECT_EQ(y0 + 4, credits->textPos.y);
    credits->pageTimer.count = 2;
    credits->update();
    EXPECT_EQ(y0, credits->textPos.y);

    credits->textPos.y = 240 - h - 2; // one more step passes the bottom edge
    credits->pageTimer.count = 3;
    credits->update();
    EXPECT_EQ(1, credits->textPos.y);
    EXPECT_EQ(Point(10, 1), credits->font.cursor);

    credits->textPos.y = 2; // one more step passes the top edge
    credits->pageTimer.count = 2;
    credits->update();
    EXPECT_EQ(240 - h, credits->textPos.y);
}

TEST_F(CreditsTest, AMissingCreditsFileIsReportedAndReturnsToTheTitle)
{
    fs::remove(game.dir.path + "/credits.crd");
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    StateCredits* credits = enterCredits();
    ASSERT_NE(nullptr, credits);
    EXPECT_FALSE(credits->change) << "asked for at the first update";
    ASSERT_NE(nullptr, game.runUntil<StateTitle>(3));
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ("Error loading file credits.crd\n", ::testing::internal::GetCapturedStderr());
    ASSERT_NE(nullptr, game.stateAs<StateTitle>());
    EXPECT_FALSE(game.ended);
    EXPECT_TRUE(game.runFrames(3));
}

// A FIFO in place of the credits: entering neither blocks nor reads it; it is reported like a
// missing file and the title returns. Run in a child process that a watchdog alarm ends if
// anything blocks.
TEST(CreditsFileDeathTest, AFifoInPlaceOfTheCreditsIsReportedWithoutBlocking)
{
    EXPECT_EXIT(
        {
            ::alarm(10);
            GameHarness game;
            fs::remove(game.dir.path + "/credits.crd");
            if (::mkfifo((game.dir.path + "/credits.crd").c_str(), 0600) != 0) {
                std::_Exit(2);
            }
            openCredits(game);
            const bool backAtTheTitle = game.runUntil<StateTitle>(3) != nullptr;
            std::_Exit(backAtTheTitle ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Error loading file credits.crd\n");
}

// However large the file, the credits keep at most their bound of pages.
TEST_F(CreditsTest, AHugeCreditsFileGivesAtMostItsBoundOfPages)
{
    writeCredits({"First page", "Second page"});
    {
        std::ofstream out(game.dir.path + "/credits.crd", std::ios::binary | std::ios::app);
        out << std::string(10u << 20, '\n'); // 10 MB of empty pages
    }
    StateCredits* credits = enterCredits();
    ASSERT_NE(nullptr, credits);
    EXPECT_EQ(CREDITS_MAX_PAGES, credits->lines.lineCount());
    EXPECT_EQ("First page", credits->lines.lineAt(0));
    EXPECT_EQ("Second page", credits->lines.lineAt(1));
}

} // namespace
