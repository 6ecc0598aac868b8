/*
 * Tests ScreenEffect's border pattern, static noise and screen snapshot against plain reference
 * loops and against SDL's own mapping. The reference functions write into a copy of the surface
 * and the effect into the original, and samePixels compares the two. For noise, both sides are
 * seeded alike so their random draws line up. Fixtures hold SdlVideo first, so the screen and
 * SDL's video state exist before the effect or any surface is made. Parameterised suites repeat
 * each comparison over 16-, 24- and 32-bit surfaces and over rectangles and widths the game does
 * not use.
 */
#include "graphics/ScreenEffect.h"

#include "core/base/RandomSource.h"
#include "graphics/Image.h"
#include "support/SdlEnvironment.h"
#include "unit/graphics/MediaFixtures.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <set>

using testmedia::fill;
using testmedia::rawPixel;
using testmedia::samePixels;
using testmedia::SurfaceGuard;

namespace
{

// The border effect transcribed plainly: every pixel of the rectangle visited, SDL_MapRGB for
// every frame pixel. The effect must write exactly what this writes.
void referenceFramePattern(SDL_Surface* s, int x0, int y0, int x1, int y1, int width, Colour& colour)
{
    const unsigned w = static_cast<unsigned>(width);
    // Unsigned counters: when x0 >= x1 or y0 >= y1 neither loop runs, so nothing is drawn and the
    // colour comes back as it went in.
    for (unsigned x = static_cast<unsigned>(x0); x < static_cast<unsigned>(x1); ++x) {
        for (unsigned y = static_cast<unsigned>(y0); y < static_cast<unsigned>(y1); ++y) {
            // With x0 = y0 = 0 a pixel is on the frame when it lies within w of an edge. For width
            // 5 on 320×240 that means rows 0–5 and 235–239 and columns 0–5 and 315–319, the ring
            // the coverage test probes.
            if (y <= y0 + w || y >= y0 + y1 - w || x <= x0 + w || x >= x0 + x1 - w) {
                // Plain int arithmetic, wrapping at 32 bits as the machine does.
                const long long d = static_cast<long long>(y) - static_cast<long long>(x);
                auto wrap = [](long long v) { return static_cast<int>(static_cast<std::uint32_t>(v)); };
                // Each frame pixel steps the colour on from the previous one: r and g move by y −
                // x, b becomes old r + old b − old g, and alpha is forced to 255. The walk order,
                // x outer and y inner, therefore decides every later colour.
                const Colour old = colour;
                colour = Colour(wrap(old.r + d), wrap(old.g + d),
                                wrap(static_cast<long long>(old.r) + old.b - old.g), 255);
                Image::putPixel(s, static_cast<int>(x), static_cast<int>(y), colour);
            }
        }
    }
}

// Static noise transcribed plainly: rand() in 0..4 per grid point, SDL_MapRGB per pixel.
void referenceNoise(SDL_Surface* s, int x0, int y0, int x1, int y1, int step)
{
    // Levels are picked by rand() % 5, with exactly one draw per grid point in x-major order;
    // NoiseTest relies on that count when it compares the generators afterwards.
    const Colour levels[5] = {Colour(BLACK), Colour(64, 64, 64), Colour(128, 128, 128), Colour(196, 196, 196),
                              Colour(WHITE)};
    // step must be positive: at zero neither loop advances, which is why the step-zero case is
    // checked against the effect alone.
    for (unsigned x = static_cast<unsigned>(x0); x < static_cast<unsigned>(x1);
         x += static_cast<unsigned>(step)) {
        for (unsigned y = static_cast<unsigned>(y0); y < static_cast<unsigned>(y1);
             y += static_cast<unsigned>(step)) {
            Image::putPixel(s, static_cast<int>(x), static_cast<int>(y), levels[std::rand() % 5]);
        }
    }
}

// A busy picture to draw effects over.
void paintPattern(SDL_Surface* s)
{
    // Gives neighbouring pixels different colours, so a write in the wrong place stands out
    // against the picture underneath.
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            Image::putPixel(s, x, y, Colour(x * 7, y * 5, (x + y) * 3));
        }
    }
}

// Surface depth and whether it carries an alpha channel, handed to makeSurface; operator<< names
// the parameter in test output.
struct Format {
    int bpp;
    bool alpha;
};

std::ostream& operator<<(std::ostream& os, const Format& f)
{
    return os << f.bpp << (f.alpha ? " bits with alpha" : " bits");
}

class ScreenEffectTest : public ::testing::Test
{
  protected:
    testsupport::SdlVideo video;
    // Declared after video, so it is read only once SdlVideo has set the screen up, since members
    // initialise in declaration order.
    SDL_Surface* screen = video.screen;
    ScreenEffect effect;
};

// Worked trace from (10,20,30): pixel (0,0) has y − x = 0, giving (10,20,10+30−20) = (10,20,20).
// The walk goes down column 0 first, so (0,1) has y − x = 1, giving (11,21,10+20−20) = (11,21,10).
TEST_F(ScreenEffectTest, FramePatternWalksTheColourFromTheFirstPixel)
{
    SurfaceGuard s(testmedia::makeSurface(320, 240, 32));
    Colour colour(10, 20, 30);
    effect.framePattern(s.get(), 0, 0, 320, 240, 5, colour);
    SDL_Color first = testsupport::pixelAt(s.get(), 0, 0);
    SDL_Color second = testsupport::pixelAt(s.get(), 0, 1);
    EXPECT_EQ((std::array<int, 3>{first.r, first.g, first.b}), (std::array<int, 3>{10, 20, 20}));
    EXPECT_EQ((std::array<int, 3>{second.r, second.g, second.b}), (std::array<int, 3>{11, 21, 10}));
    EXPECT_EQ(colour.a, 255);
}

TEST_F(ScreenEffectTest, FramePatternCoversTheBorderAndLeavesTheInside)
{
    // Pure blue marks pixels the effect never touches; both surfaces start from it so that raw
    // pixel values can be compared directly.
    const Colour sentinel(0, 0, 255);
    fill(screen, sentinel);
    SurfaceGuard expected(testmedia::copyOf(screen));
    Colour walk(10, 20, 30);
    referenceFramePattern(expected.get(), 0, 0, 320, 240, 5, walk);

    Colour colour(10, 20, 30);
    effect.framePattern(screen, 0, 0, 320, 240, 5, colour);
    const Uint32 blue = SDL_MapRGB(screen->format, 0, 0, 255);
    EXPECT_EQ(rawPixel(screen, 6, 6), blue);
    EXPECT_EQ(rawPixel(screen, 160, 120), blue);
    for (const auto& [x, y] : {std::pair{5, 100}, {315, 100}, {100, 5}, {100, 235}, {0, 0}, {319, 239}}) {
        // Guards the check below: the reference must have written something other than blue here,
        // or an effect that skipped the pixel would still pass.
        ASSERT_NE(rawPixel(expected.get(), x, y), blue);
        EXPECT_EQ(rawPixel(screen, x, y), rawPixel(expected.get(), x, y)) << x << "," << y;
    }
    // One pixel further in than the frame points above, these lie just past width 5 and must keep
    // the sentinel.
    for (const auto& [x, y] : {std::pair{6, 100}, {314, 100}, {100, 6}, {100, 234}}) {
        EXPECT_EQ(rawPixel(screen, x, y), blue) << x << "," << y;
    }
}

// What lands on the surface, and the colour handed back, are those of the plain transcription,
// on every depth and for rectangles and widths the game does not use as well.
struct FrameCase {
    // Rectangle corners and frame width, plus the colour the walk starts from; its components may
    // lie far outside 0–255 and its alpha may be anything.
    int x0, y0, x1, y1, width;
    Colour start;
};

std::ostream& operator<<(std::ostream& os, const FrameCase& c)
{
    return os << "(" << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1 << ") width " << c.width
              << " from (" << c.start.r << "," << c.start.g << "," << c.start.b << ")";
}

class FramePatternTest : public ::testing::TestWithParam<std::tuple<Format, FrameCase>>
{
  protected:
    testsupport::SdlVideo video;
};

TEST_P(FramePatternTest, WritesWhatThePlainLoopWrites)
{
    const auto [format, c] = GetParam();
    SurfaceGuard actual(testmedia::makeSurface(320, 240, format.bpp, format.alpha));
    paintPattern(actual.get());
    SurfaceGuard expected(testmedia::copyOf(actual.get()));

    ScreenEffect effect;
    Colour colour = c.start;
    Colour expectedColour = c.start;
    for (int frame = 0; frame < 3; ++frame) { // the colour carries over between calls
        effect.framePattern(actual.get(), c.x0, c.y0, c.x1, c.y1, c.width, colour);
        referenceFramePattern(expected.get(), c.x0, c.y0, c.x1, c.y1, c.width, expectedColour);
    }
    EXPECT_TRUE(samePixels(actual.get(), expected.get()));
    // The colour handed back must match as well, alpha included; the reference sets alpha to 255
    // only once it has drawn a pixel.
    EXPECT_EQ(colour.r, expectedColour.r);
    EXPECT_EQ(colour.g, expectedColour.g);
    EXPECT_EQ(colour.b, expectedColour.b);
    EXPECT_EQ(colour.a, expectedColour.a);
}

// Width 150 puts every row of the 320×240 rectangle within reach of an edge (y ≤ 150 or y ≥ 90),
// so the whole rectangle is drawn. The last two rectangles are empty in x and in y, so both sides
// leave the picture and the alpha-0 start colour unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramePatternTest,
    ::testing::Combine(::testing::Values(Format{16, false}, Format{24, false}, Format{32, false},
                                         Format{32, true}),
                       ::testing::Values(FrameCase{0, 0, 320, 240, 5, Colour(10, 20, 30)},
                                         FrameCase{0, 0, 320, 240, 5, Colour(-4000, 123456, 77, 9)},
                                         FrameCase{10, 20, 200, 150, 3, Colour(1, 2, 3)},
                                         FrameCase{30, 40, 250, 200, 0, Colour(200, 100, 50)},
                                         FrameCase{0, 0, 320, 240, 150, Colour(5, 6, 7)},
                                         FrameCase{100, 100, 100, 200, 5, Colour(5, 6, 7, 0)},
                                         FrameCase{100, 100, 200, 50, 5, Colour(5, 6, 7, 0)})));

TEST_F(ScreenEffectTest, NoiseDrawsOnlyTheFiveGreyLevels)
{
    SurfaceGuard s(testmedia::makeSurface(64, 64, 32));
    // Red cannot pass the grey check below, so any pixel the noise left alone fails it.
    fill(s.get(), Colour(RED));
    // Step 1 over 64×64 makes every one of the 4096 pixels a grid point. The set below must hold
    // all five levels, so each level has to be drawn at least once.
    effect.noise(s.get(), 0, 0, 64, 64, 1);
    std::set<int> levels;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const SDL_Color c = testsupport::pixelAt(s.get(), x, y);
            ASSERT_TRUE(c.r == c.g && c.g == c.b) << x << "," << y;
            levels.insert(c.r);
        }
    }
    EXPECT_EQ(levels, (std::set<int>{0, 64, 128, 196, 255}));
}

TEST_F(ScreenEffectTest, NoiseWithStepTwoLeavesThreePixelsOfEveryBlock)
{
    fill(screen, Colour(RED));
    // Columns 10–29 and rows 20–39 at step 2 give 10 × 10 grid points at even coordinates, since
    // x0 = 10 and y0 = 20 are even. The scan below also covers a two-pixel margin outside the
    // rectangle, which must stay red.
    effect.noise(screen, 10, 20, 30, 40, 2);
    const Uint32 red = SDL_MapRGB(screen->format, 255, 0, 0);
    std::set<Uint32> greys;
    // Grey levels are mapped into the screen's format, so raw pixel values can be looked up in the
    // set directly.
    for (int level : {0, 64, 128, 196, 255}) {
        const Uint8 v = static_cast<Uint8>(level);
        greys.insert(SDL_MapRGB(screen->format, v, v, v));
    }
    for (int y = 18; y < 42; ++y) {
        for (int x = 8; x < 32; ++x) {
            const bool gridPoint = x >= 10 && x < 30 && y >= 20 && y < 40 && x % 2 == 0 && y % 2 == 0;
            if (gridPoint) {
                EXPECT_EQ(greys.count(rawPixel(screen, x, y)), 1u) << x << "," << y;
            } else {
                EXPECT_EQ(rawPixel(screen, x, y), red) << x << "," << y;
            }
        }
    }
}

TEST_F(ScreenEffectTest, EmptyRectangleOrStepZeroDrawNothing)
{
    paintPattern(screen);
    SurfaceGuard before(testmedia::copyOf(screen));
    // Zero width, zero height and step 0 must each return without drawing anything.
    effect.noise(screen, 50, 50, 50, 100, 1);
    effect.noise(screen, 50, 50, 100, 50, 1);
    effect.noise(screen, 0, 0, 320, 240, 0);
    EXPECT_TRUE(samePixels(screen, before.get()));
}

struct NoiseCase {
    int x0, y0, x1, y1, step;
};

std::ostream& operator<<(std::ostream& os, const NoiseCase& c)
{
    return os << "(" << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1 << ") step " << c.step;
}

class NoiseTest : public ::testing::TestWithParam<std::tuple<Format, NoiseCase>>
{
  protected:
    testsupport::SdlVideo video;
};

TEST_P(NoiseTest, WritesWhatThePlainLoopWritesFromTheSameSeed)
{
    const auto [format, c] = GetParam();
    SurfaceGuard actual(testmedia::makeSurface(320, 240, format.bpp, format.alpha));
    paintPattern(actual.get());
    SurfaceGuard expected(testmedia::copyOf(actual.get()));

    ScreenEffect effect;
    // Both sides start from seed 1234; the pixels can match only if the game's generator, seeded
    // alike, yields the same sequence as std::rand.
    effect.random.seed(1234);
    effect.noise(actual.get(), c.x0, c.y0, c.x1, c.y1, c.step);
    const int nextActual = RandomSource::next(); // the game's generator; the reference ran the C library's
    std::srand(1234);
    referenceNoise(expected.get(), c.x0, c.y0, c.x1, c.y1, c.step);
    // Drawing one more number from each generator checks that both made the same number of draws,
    // not just that they produced the same pixels.
    const int nextExpected = std::rand();

    EXPECT_TRUE(samePixels(actual.get(), expected.get()));
    EXPECT_EQ(nextActual, nextExpected) << "one number drawn per grid point";
}

// Step 7 over the full screen hits x = 0, 7, …, 315 and y = 0, 7, …, 238, which makes 46 × 35 =
// 1610 grid points and draws.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoiseTest,
    ::testing::Combine(::testing::Values(Format{16, false}, Format{24, false}, Format{32, false},
                                         Format{32, true}),
                       ::testing::Values(NoiseCase{55, 70, 265, 170, 1}, NoiseCase{160, 5, 320, 235, 2},
                                         NoiseCase{160, 5, 320, 235, 3}, NoiseCase{160, 5, 320, 235, 4},
                                         NoiseCase{0, 0, 320, 240, 1}, NoiseCase{0, 0, 320, 240, 7})));

TEST_F(ScreenEffectTest, CaptureAndDrawRestoreTheScreen)
{
    paintPattern(screen);
    SurfaceGuard painted(testmedia::copyOf(screen));
    // capture copies the screen into snapshot at 320×240 and 16 bits per pixel, as checked below.
    effect.capture(screen);
    ASSERT_NE(effect.snapshot, nullptr);
    EXPECT_EQ(effect.snapshot->w, 320);
    EXPECT_EQ(effect.snapshot->h, 240);
    EXPECT_EQ(effect.snapshot->format->BitsPerPixel, 16);

    fill(screen, Colour(BLACK));
    // Drawing the snapshot over black must give back the painted picture pixel for pixel.
    effect.draw(screen);
    EXPECT_TRUE(samePixels(screen, painted.get()));

    // A second capture replaces the first.
    fill(screen, Colour(WHITE));
    // The second capture must replace the first snapshot: after drawing, pixel (17,33) is white
    // and not the pattern.
    effect.capture(screen);
    fill(screen, Colour(BLACK));
    effect.draw(screen);
    EXPECT_EQ(rawPixel(screen, 17, 33), SDL_MapRGB(screen->format, 255, 255, 255));
}

TEST_F(ScreenEffectTest, SnapshotDrawnWithAlphaIsDimmed)
{
    fill(screen, Colour(WHITE));
    effect.capture(screen);
    // Alpha 128 over black should give about half of white; the tolerance of 8 absorbs rounding in
    // the blend and in the 16-bit snapshot.
    effect.setAlpha(128);
    fill(screen, Colour(BLACK));
    effect.draw(screen);
    const SDL_Color c = testsupport::pixelAt(screen, 100, 100);
    EXPECT_NEAR(c.r, 128, 8);
    EXPECT_NEAR(c.g, 128, 8);
    EXPECT_NEAR(c.b, 128, 8);
}

TEST_F(ScreenEffectTest, DrawAndAlphaBeforeAnyCaptureDoNothing)
{
    paintPattern(screen);
    SurfaceGuard before(testmedia::copyOf(screen));
    // With no capture there is no snapshot, so both setAlpha and draw must leave the screen as it
    // was.
    effect.setAlpha(10);
    effect.draw(screen);
    EXPECT_TRUE(samePixels(screen, before.get()));
}

} // namespace
