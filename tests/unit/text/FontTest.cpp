/*
 * Tests the Font text drawer by comparing its pixels with a reference drawn by a second, plain
 * Font or by TTF_RenderText_Solid directly. Each fixture loads the font at kSize in white with
 * advance on and starts from a black screen. The tests check where the cursor lands after a draw:
 * wrapping back to origin x past the right edge, and moving down by the text height on line
 * breaks. They also check lastWidth and lastHeight, numbers drawn as their text, solid colour cut
 * to eight bits, and silence when there is no font or no text. The kept-text cache is checked to
 * hold at most CACHE_SIZE texts, to render again on a change of colour, style or size, and to move
 * with the font.
 */
#include "text/Font.h"

#include "support/SdlEnvironment.h"
#include "unit/graphics/MediaFixtures.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using testmedia::fill;
using testmedia::samePixels;
using testmedia::SurfaceGuard;

namespace
{

// The fixture's font and every reference Font load this same size, so pixel comparisons match
// glyph for glyph.
constexpr int kSize = 16;

class FontTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(font.load(testmedia::kFontPath, kSize)) << "install fonts-dejavu-core";
        font.setColour(Colour(WHITE));
        font.setAdvance(true);
        fill(screen, Colour(BLACK));
    }

    // The size TTF gives the text.
    std::pair<int, int> sizeOf(const std::string& text)
    {
        int w = 0;
        int h = 0;
        // A failed TTF_SizeText leaves both values at 0, which no expected width in these tests
        // equals.
        TTF_SizeText(font.font, text.c_str(), &w, &h);
        return {w, h};
    }

    // What a fresh screen looks like after drawing `text` at (x, y) with a plain Font.
    SDL_Surface* reference(const std::string& text, int x, int y)
    {
        // Clearing first keeps only the plain font's draw in the copy; clearing again afterwards
        // hands the test a black screen.
        fill(screen, Colour(BLACK));
        Font plain;
        plain.load(testmedia::kFontPath, kSize);
        plain.setColour(Colour(WHITE));
        plain.setCursor(x, y);
        plain.draw(screen, text.c_str());
        // The caller owns the copy and wraps it in a SurfaceGuard.
        SDL_Surface* copy = testmedia::copyOf(screen);
        fill(screen, Colour(BLACK));
        return copy;
    }

    int litPixels()
    {
        int lit = 0;
        for (int y = 0; y < screen->h; ++y) {
            for (int x = 0; x < screen->w; ++x) {
                // A black fill reads as raw 0, so any non-zero pixel is drawn text.
                lit += testmedia::rawPixel(screen, x, y) != 0;
            }
        }
        return lit;
    }

    testsupport::SdlVideo video;
    SDL_Surface* screen = video.screen;
    testmedia::TtfSession ttf;
    Font font;
    testsupport::TempDir dir;
};

TEST_F(FontTest, WordPastTheRightEdgeIsDrawnAndWrapsTheCursor)
{
    // A word 30 pixels wide in this font.
    std::string word;
    // Candidates are tried in order until one is exactly 30 pixels wide, so the word started at x
    // 300 ends at 330, past the 320-wide screen.
    for (const char* candidate : {"mm", "Hi!", "bye", "ww", "abc", "xyz", "Wo", "MW", "ab", "dog"}) {
        if (sizeOf(candidate).first == 30) {
            word = candidate;
            break;
        }
    }
    ASSERT_FALSE(word.empty()) << "no 30-pixel word among the candidates";
    const int h = sizeOf(word).second;

    font.setOrigin(12, 40);
    font.setCursor(300, 40);
    font.draw(screen, word);
    // The overrun sends the cursor to origin x 12 and one text height down, (12, 40 + h), while
    // the word itself is still drawn.
    EXPECT_EQ(font.cursor, Point(12, 40 + h));
    EXPECT_EQ(font.lastWidth, 30);
    EXPECT_EQ(font.lastHeight, h);
    // reference clears the screen, so the word is drawn again from (300, 40) after it for the
    // comparison.
    SurfaceGuard expected(reference(word, 300, 40));
    font.setCursor(300, 40);
    font.draw(screen, word);
    EXPECT_TRUE(samePixels(screen, expected.get())) << "the word is drawn, partly off the edge";
    EXPECT_GT(litPixels(), 0);
}

// Where the cursor goes after one draw with advance set, from (x, 50) with origin x 7.
struct AdvanceCase {
    const char* text;
    int startX; // -1: so that the first line ends exactly at x 320
    bool wraps; // moved to origin.x
    // How many text heights the cursor's y has moved after the draw.
    int linesDown;
};

std::ostream& operator<<(std::ostream& os, const AdvanceCase& c)
{
    std::string shown;
    for (const char* p = c.text; *p; ++p) {
        shown += *p == '\n' ? std::string("\\n") : std::string(1, *p);
    }
    return os << "'" << shown << "' from x " << c.startX;
}

class FontAdvanceTest : public FontTest, public ::testing::WithParamInterface<AdvanceCase>
{
};

TEST_P(FontAdvanceTest, CursorMovesAsAPrintWithNewLines)
{
    const AdvanceCase c = GetParam();
    const std::string text(c.text);
    // With no line break, find gives npos and substr keeps the whole text.
    const std::string firstLine = text.substr(0, text.find('\n'));
    const auto [w, h] = sizeOf(firstLine);
    // For -1 the start is worked back from the width: a 50-pixel line would start at 270 and end
    // on 320.
    const int startX = c.startX >= 0 ? c.startX : 320 - w;

    font.setOrigin(7, 50);
    font.setCursor(startX, 50);
    font.draw(screen, text);
    EXPECT_EQ(font.lastWidth, w);
    EXPECT_EQ(font.lastHeight, h);
    // A line ending exactly at 320 does not wrap, only one running past it does; from x 300 "Hi
    // Scores\n\n" moves down one line, not three.
    EXPECT_EQ(font.cursor.x, c.wraps ? 7 : startX + w);
    EXPECT_EQ(font.cursor.y, 50 + c.linesDown * h);

    SurfaceGuard expected(reference(firstLine, startX, 50));
    font.setCursor(startX, 50);
    font.draw(screen, text);
    // Text after the first line break is never drawn, so the reference holds only the first line.
    EXPECT_TRUE(samePixels(screen, expected.get())) << "only the first line is drawn";
}

INSTANTIATE_TEST_SUITE_P(Texts, FontAdvanceTest,
                         ::testing::Values(AdvanceCase{"Score:", 10, false, 0},
                                           AdvanceCase{"Score:", -1, false, 0}, // ends at 320 exactly
                                           AdvanceCase{"Hi Scores\n\n", 10, true, 2},
                                           AdvanceCase{"Hi Scores\n\n", 300, true, 1}, // past the edge: once
                                           AdvanceCase{"A\nB", 10, true, 1}));

TEST_F(FontTest, WithoutAdvanceTheCursorStaysAndDrawsOverwrite)
{
    font.setAdvance(false);
    font.setOrigin(0, 0);
    font.setCursor(30, 30);
    // Without advance, neither the line breaks nor the width move the cursor, so drawing "Hi"
    // again lands on the same pixels.
    font.draw(screen, std::string("Hi\n\n"));
    font.draw(screen, std::string("Hi"));
    EXPECT_EQ(font.cursor, Point(30, 30));
    SurfaceGuard expected(reference("Hi", 30, 30));
    font.draw(screen, std::string("Hi"));
    EXPECT_TRUE(samePixels(screen, expected.get()));
}

struct NumberCase {
    bool isFloat;
    float value;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const NumberCase& c)
{
    return os << (c.isFloat ? "float " : "int ") << c.text;
}

class FontNumberTest : public FontTest, public ::testing::WithParamInterface<NumberCase>
{
};

TEST_P(FontNumberTest, NumbersDrawAsTheirText)
{
    const NumberCase c = GetParam();
    SurfaceGuard expected(reference(c.text, 20, 20));
    font.setOrigin(20, 20);
    if (c.isFloat) {
        font.drawNumber(screen, c.value);
    } else {
        // The int path truncates the float case value, so -7.0 is drawn as "-7".
        font.drawNumber(screen, static_cast<int>(c.value));
    }
    EXPECT_TRUE(samePixels(screen, expected.get()));
    EXPECT_EQ(font.lastWidth, sizeOf(c.text).first);
    // The cursor starts at 20 only because setOrigin also places it; a float such as 1234567 shows
    // six significant digits, "1.23457e+06".
    EXPECT_EQ(font.cursor, Point(20 + sizeOf(c.text).first, 20));
}

INSTANTIATE_TEST_SUITE_P(Numbers, FontNumberTest,
                         ::testing::Values(NumberCase{false, 0, "0"}, NumberCase{false, -7, "-7"},
                                           NumberCase{false, 1234, "1234"}, NumberCase{true, 2.5f, "2.5"},
                                           NumberCase{true, 1234567.0f, "1.23457e+06"}));

TEST_F(FontTest, TextIsDrawnSolidInTheColourCutToEightBits)
{
    // Keeping the low eight bits gives 511 to 255, -256 to 0 and 512 to 0.
    font.setColour(Colour(256 + 255, -256, 512, 0)); // low bits: red, alpha ignored
    EXPECT_EQ(font.colour.r, 255);
    EXPECT_EQ(font.colour.g, 0);
    EXPECT_EQ(font.colour.b, 0);
    font.setCursor(10, 10);
    font.draw(screen, "Helixir");
    const Uint32 red = SDL_MapRGB(screen->format, 255, 0, 0);
    int lit = 0;
    // Inside the text's area every pixel must be exactly black or exactly red, so no blended edge
    // colours are allowed.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            const Uint32 v = testmedia::rawPixel(screen, x, y);
            ASSERT_TRUE(v == 0 || v == red) << "not solid at " << x << "," << y;
            lit += v == red;
        }
    }
    EXPECT_GT(lit, 20);
}

TEST_F(FontTest, NothingToRenderDrawsNothingAndKeepsTheCursor)
{
    font.setOrigin(40, 40);
    font.draw(screen, "x");
    const int width = font.lastWidth;
    const Point after = font.cursor;

    // An empty std::string, an empty C string and a null pointer all leave the cursor and
    // lastWidth as the "x" draw left them.
    font.draw(screen, std::string());
    font.draw(screen, "");
    font.draw(screen, static_cast<const char*>(nullptr));
    EXPECT_EQ(font.cursor, after);
    EXPECT_EQ(font.lastWidth, width);

    // Even with advance set, an unloaded Font neither draws nor moves, and a failed load keeps it
    // unloaded.
    Font none; // never loaded
    none.setAdvance(true);
    none.setCursor(5, 5);
    fill(screen, Colour(BLACK));
    none.draw(screen, "text");
    none.drawNumber(screen, 3);
    EXPECT_EQ(none.cursor, Point(5, 5));
    EXPECT_EQ(litPixels(), 0);
    EXPECT_FALSE(none.load(dir.file("missing.ttf"), 16));
    none.draw(screen, "text");
    EXPECT_EQ(litPixels(), 0);
}

TEST_F(FontTest, ALineBreakAloneMovesOneFontHeightDown)
{
    font.setOrigin(3, 10);
    font.setCursor(100, 10);
    font.draw(screen, "\n");
    // A lone break moves the cursor to origin x 3 and down by TTF_FontHeight, with a lastWidth of
    // 0.
    EXPECT_EQ(font.cursor, Point(3, 10 + TTF_FontHeight(font.font)));
    EXPECT_EQ(font.lastWidth, 0);
    EXPECT_EQ(litPixels(), 0);
}

TEST_F(FontTest, LoadingAgainReplacesTheFont)
{
    font.draw(screen, "A");
    const int smallHeight = font.lastHeight;
    // A second load replaces the size-16 face with the size-32 one; the failed load after it
    // leaves no font at all rather than the old one.
    ASSERT_TRUE(font.load(testmedia::kFontPath, 32));
    font.draw(screen, "A");
    EXPECT_GT(font.lastHeight, smallHeight);
    EXPECT_FALSE(font.load(dir.file("missing.ttf"), 16));
    EXPECT_EQ(font.font, nullptr);
}

TEST_F(FontTest, MovingHandsTheFontOver)
{
    Font moved(std::move(font));
    EXPECT_EQ(font.font, nullptr);
    ASSERT_NE(moved.font, nullptr);
    moved.setCursor(0, 0);
    moved.draw(screen, "M");
    EXPECT_GT(litPixels(), 0);

    Font other;
    ASSERT_TRUE(other.load(testmedia::kFontPath, 10));
    other = std::move(moved); // closes its own font, takes the other
    EXPECT_EQ(moved.font, nullptr);
    EXPECT_NE(other.font, nullptr);
    // advance was set on the fixture font and travels through both moves.
    EXPECT_TRUE(other.advance);
}

} // namespace

// The font keeps rendered texts for reuse; the screen must look exactly as it did when every
// draw rendered its text afresh. The reference here renders with SDL_ttf directly.
class FontKeptTextTest : public FontTest
{
  protected:
    // The screen after drawing the pieces from (x, y) on one line, each rendered afresh.
    SDL_Surface* freshLine(const std::vector<std::string>& pieces, SDL_Color colour, int x, int y,
                           TTF_Font* face = nullptr)
    {
        // Each piece is blitted where the last one ended, the way advancing draws place them; face
        // lets a moved font's handle be used.
        fill(screen, Colour(BLACK));
        for (const std::string& piece : pieces) {
            SDL_Surface* rendered = TTF_RenderText_Solid(face ? face : font.font, piece.c_str(), colour);
            if (!rendered) {
                ADD_FAILURE() << "nothing rendered for '" << piece << "'";
                continue;
            }
            // The casts suit an SDL_Rect whose x and y are 16-bit.
            SDL_Rect at = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
            SDL_BlitSurface(rendered, nullptr, screen, &at);
            x += rendered->w;
            SDL_FreeSurface(rendered);
        }
        SDL_Surface* copy = testmedia::copyOf(screen);
        fill(screen, Colour(BLACK));
        return copy;
    }

    // The in-game score line, as the game draws it.
    void drawScoreLine(int creatures, int multiplier, int points)
    {
        // setOrigin places the cursor back at (5, 5), so each iteration draws over the same spot.
        font.setOrigin(5, 5);
        font.draw(screen, "Helixirs:");
        font.drawNumber(screen, creatures);
        font.draw(screen, " Mult: ");
        font.drawNumber(screen, multiplier);
        font.draw(screen, "X");
        font.draw(screen, " Score:");
        font.drawNumber(screen, points);
    }
};

TEST_F(FontKeptTextTest, ScoreLineWithChangingNumbersMatchesAFreshRenderEveryTime)
{
    font.setColour(Colour(ORANGE));
    // More different scores than the font keeps texts, twice over, so that kept texts are
    // reused, pushed out and rendered again.
    std::vector<int> scores;
    for (int i = 0; i < static_cast<int>(Font::CACHE_SIZE) + 20; ++i) {
        scores.push_back(i * 7);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < scores.size(); ++i) {
            // Creature counts cycle 3 to 6 and multipliers 1 to 3, so those texts recur while
            // every score text is new to the cache.
            const int creatures = 3 + static_cast<int>(i % 4);
            const int multiplier = 1 + static_cast<int>(i % 3);
            const std::vector<std::string> pieces = {
                "Helixirs:", std::to_string(creatures), " Mult: ", std::to_string(multiplier), "X",
                " Score:",   std::to_string(scores[i])};
            SurfaceGuard expected(freshLine(pieces, Colour(ORANGE).toSDL(), 5, 5));
            drawScoreLine(creatures, multiplier, scores[i]);
            ASSERT_TRUE(samePixels(screen, expected.get())) << "pass " << pass << ", score " << scores[i];

            int width = 0;
            for (const std::string& piece : pieces) {
                width += sizeOf(piece).first;
            }
            // Kept texts must advance the cursor by the same widths as fresh renders: 5 plus the
            // sum of the piece widths.
            EXPECT_EQ(font.cursor, Point(5 + width, 5));
            EXPECT_EQ(font.lastWidth, sizeOf(pieces.back()).first);
            EXPECT_EQ(font.lastHeight, sizeOf(pieces.back()).second);
            EXPECT_LE(font.cachedTexts(), Font::CACHE_SIZE);
            fill(screen, Colour(BLACK));
        }
    }
    // After two passes over more distinct texts than it holds, the cache is full.
    EXPECT_EQ(font.cachedTexts(), Font::CACHE_SIZE);
}

TEST_F(FontKeptTextTest, SameTextInAnotherColourStyleOrSizeIsRenderedAgain)
{
    auto check = [&](const char* what) {
        // The reference uses the font's current colour, so each check compares against whatever
        // colour was just set.
        SurfaceGuard expected(freshLine({"Score:"}, font.colour, 20, 30));
        font.setCursor(20, 30);
        font.draw(screen, "Score:");
        EXPECT_TRUE(samePixels(screen, expected.get())) << what;
        EXPECT_EQ(font.lastWidth, sizeOf("Score:").first) << what;
        fill(screen, Colour(BLACK));
    };
    check("white");
    font.setColour(Colour(RED));
    check("red");
    font.setColour(Colour(WHITE));
    check("white again");
    // The style is changed on the TTF font behind Font's back, yet the kept "Score:" must not be
    // reused in bold.
    TTF_SetFontStyle(font.font, TTF_STYLE_BOLD);
    check("bold");
    TTF_SetFontStyle(font.font, TTF_STYLE_NORMAL);
    check("normal again");
    ASSERT_TRUE(font.load(testmedia::kFontPath, 30));
    EXPECT_EQ(font.cachedTexts(), 0u) << "loading lets go of the texts of the old font";
    check("larger size");
}

TEST_F(FontKeptTextTest, MovedFontTakesItsKeptTextsAlong)
{
    font.setCursor(0, 0);
    font.draw(screen, "kept");
    // One draw of one text leaves exactly one kept text.
    ASSERT_EQ(font.cachedTexts(), 1u);
    Font moved(std::move(font));
    EXPECT_EQ(font.cachedTexts(), 0u);
    EXPECT_EQ(moved.cachedTexts(), 1u);
    // After the move the fixture font's handle is null, so the reference renders with moved.font.
    SurfaceGuard expected(freshLine({"kept"}, moved.colour, 0, 0, moved.font));
    moved.setCursor(0, 0);
    moved.draw(screen, "kept");
    EXPECT_TRUE(samePixels(screen, expected.get()));
}
