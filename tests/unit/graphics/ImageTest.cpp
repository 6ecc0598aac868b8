#include "graphics/Image.h"

#include "core/base/Point.h"
#include "support/SdlEnvironment.h"
#include "unit/graphics/MediaFixtures.h"

#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using testmedia::fill;
using testmedia::sameRgb;
using testmedia::SurfaceGuard;
using testsupport::pixelAt;

namespace
{

const Colour kMagenta(MAGENTA);
const Colour kRed(RED);
const Colour kGreen(GREEN);
const Colour kWhite(WHITE);

SDL_Color rgb(int r, int g, int b)
{
    SDL_Color c{};
    c.r = static_cast<Uint8>(r);
    c.g = static_cast<Uint8>(g);
    c.b = static_cast<Uint8>(b);
    return c;
}

class ImageTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NE(screen, nullptr);
        // 2 x 1: a magenta (transparent) pixel, then a red one.
        picture = testmedia::writeBmp(dir.file("pic.bmp"), 2, 1,
                                      [](int x, int) { return x == 0 ? kMagenta : kRed; });
        white = testmedia::writeSolidBmp(dir.file("white.bmp"), 2, 1, kWhite);
        fill(screen, kGreen);
    }

    testsupport::SdlVideo video;
    SDL_Surface* screen = video.screen;
    testsupport::TempDir dir;
    std::string picture;
    std::string white;
};

TEST_F(ImageTest, DrawsOpaquePixelsAndLeavesMagentaTransparent)
{
    Image image;
    ASSERT_TRUE(image.load(picture));
    EXPECT_EQ(image.frameCount(), 1);
    EXPECT_EQ(image.width(), 2);
    EXPECT_EQ(image.height(), 1);

    image.drawFirst(screen, 10, 20);
    EXPECT_TRUE(sameRgb(pixelAt(screen, 10, 20), rgb(0, 255, 0))); // magenta: background shows
    EXPECT_TRUE(sameRgb(pixelAt(screen, 11, 20), rgb(255, 0, 0)));
    EXPECT_TRUE(sameRgb(pixelAt(screen, 12, 20), rgb(0, 255, 0)));
}

TEST_F(ImageTest, MissingFileReportsKeepsItsFrameNumberAndDrawsNothing)
{
    Image image;
    const std::string missing = dir.file("nothere.png");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(image.load(missing));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Error: '" + missing + "' could not be opened: ", 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_EQ(image.frameCount(), 1);
    EXPECT_EQ(image.converted.size(), 1u);

    ASSERT_TRUE(image.load(white));
    EXPECT_EQ(image.frameCount(), 2);
    image.draw(0, screen, 0, 0);
    EXPECT_TRUE(sameRgb(pixelAt(screen, 0, 0), rgb(0, 255, 0)));
    image.draw(1, screen, 0, 0);
    EXPECT_TRUE(sameRgb(pixelAt(screen, 0, 0), rgb(255, 255, 255)));
}

TEST_F(ImageTest, HalfAlphaBlendsAndKeepsMagentaTransparent)
{
    Image image;
    ASSERT_TRUE(image.load(picture));
    image.setAlpha(128);
    image.drawFirst(screen, 0, 0);
    const SDL_Color blended = pixelAt(screen, 1, 0);
    EXPECT_NEAR(blended.r, 128, 8);
    EXPECT_NEAR(blended.g, 127, 8);
    EXPECT_EQ(blended.b, 0);
    EXPECT_TRUE(sameRgb(pixelAt(screen, 0, 0), rgb(0, 255, 0)));
}

// The alpha reaches SDL as its low 8 bits and stays on the surface: a later draw at 255 keeps the
// earlier opacity. Only the exact value 0 skips the draw (and so never reaches the surface).
struct StickyAlphaCase {
    int firstAlpha;
    bool firstVisible;    // red shows after the first draw
    int secondRedAtLeast; // red after clearing and drawing again with alpha 255
    int secondRedAtMost;
};

std::ostream& operator<<(std::ostream& os, const StickyAlphaCase& c)
{
    return os << "alpha " << c.firstAlpha;
}

class ImageAlphaTest : public ImageTest, public ::testing::WithParamInterface<StickyAlphaCase>
{
};

TEST_P(ImageAlphaTest, AlphaLowBitsStickToTheSurface)
{
    const StickyAlphaCase c = GetParam();
    Image image;
    ASSERT_TRUE(image.load(picture));
    image.setAlpha(c.firstAlpha);
    image.drawFirst(screen, 0, 0);
    EXPECT_EQ(pixelAt(screen, 1, 0).r > 0, c.firstVisible);

    fill(screen, kGreen);
    image.setAlpha(255);
    image.drawFirst(screen, 0, 0);
    const int red = pixelAt(screen, 1, 0).r;
    EXPECT_GE(red, c.secondRedAtLeast);
    EXPECT_LE(red, c.secondRedAtMost);
}

INSTANTIATE_TEST_SUITE_P(Alphas, ImageAlphaTest,
                         ::testing::Values(StickyAlphaCase{100, true, 92, 108},  // 100 sticks
                                           StickyAlphaCase{0, false, 255, 255},  // skipped, never set
                                           StickyAlphaCase{256, false, 0, 0},    // low bits 0 reach SDL
                                           StickyAlphaCase{-156, true, 92, 108}, // low bits 100
                                           StickyAlphaCase{255, true, 255, 255}));

TEST_F(ImageTest, ConvertOnDrawConvertsEachFrameOnceAndKeepsTheColourKey)
{
    Image image;
    image.convertOnDraw = true;
    ASSERT_TRUE(image.load(picture));
    ASSERT_TRUE(image.load(white));
    EXPECT_EQ(image.frames[0]->format->BitsPerPixel, 24);

    image.draw(0, screen, 0, 0);
    SDL_Surface* first = image.frames[0];
    EXPECT_EQ(first->format->BitsPerPixel, screen->format->BitsPerPixel);
    EXPECT_EQ(first->format->Rmask, screen->format->Rmask);
    EXPECT_TRUE(image.converted[0]);
    EXPECT_FALSE(image.converted[1]);
    EXPECT_EQ(image.frames[1]->format->BitsPerPixel, 24);

    fill(screen, kGreen);
    image.draw(0, screen, 0, 0);
    EXPECT_EQ(image.frames[0], first); // not converted again
    EXPECT_TRUE(sameRgb(pixelAt(screen, 0, 0), rgb(0, 255, 0)));
    EXPECT_TRUE(sameRgb(pixelAt(screen, 1, 0), rgb(255, 0, 0)));
}

TEST_F(ImageTest, ConversionKeepsTheAlphaSetBeforeIt)
{
    Image image;
    image.convertOnDraw = true;
    ASSERT_TRUE(image.load(picture));
    image.setAlpha(100);
    image.drawFirst(screen, 0, 0);
    EXPECT_NEAR(pixelAt(screen, 1, 0).r, 100, 8);
    fill(screen, kGreen);
    image.setAlpha(255);
    image.drawFirst(screen, 0, 0);
    EXPECT_NEAR(pixelAt(screen, 1, 0).r, 100, 8);
    EXPECT_TRUE(sameRgb(pixelAt(screen, 0, 0), rgb(0, 255, 0)));
}

TEST_F(ImageTest, FreeThenLoadStartsAtFrameZeroAndKeepsSettings)
{
    Image image;
    image.setAlpha(77);
    image.setX(3);
    image.setY(4);
    ASSERT_TRUE(image.load(picture));
    ASSERT_TRUE(image.load(white));
    image.free();
    EXPECT_EQ(image.frameCount(), 0);
    EXPECT_TRUE(image.converted.empty());
    EXPECT_EQ(image.getAlpha(), 77);
    EXPECT_EQ(image.getX(), 3);
    EXPECT_EQ(image.getY(), 4);

    image.setAlpha(255);
    ASSERT_TRUE(image.load(white));
    EXPECT_EQ(image.frameCount(), 1);
    image.draw(0, screen, 0, 0);
    EXPECT_TRUE(sameRgb(pixelAt(screen, 0, 0), rgb(255, 255, 255)));
}

TEST_F(ImageTest, EmptyImageAndOutOfRangeFramesDrawNothing)
{
    Image image;
    image.drawFirst(screen, 0, 0);
    ASSERT_TRUE(image.load(white));
    image.draw(1, screen, 0, 0);
    image.draw(-1, screen, 0, 0);
    EXPECT_TRUE(sameRgb(pixelAt(screen, 0, 0), rgb(0, 255, 0)));
}

TEST_F(ImageTest, MovingHandsTheFramesOverAndAssigningAFreshImageFreesThem)
{
    Image loaded;
    ASSERT_TRUE(loaded.load(white));
    loaded.setAlpha(255);
    Image moved(std::move(loaded));
    EXPECT_EQ(loaded.frameCount(), 0);
    EXPECT_TRUE(loaded.converted.empty());
    ASSERT_EQ(moved.frameCount(), 1);
    moved.drawFirst(screen, 5, 5);
    EXPECT_TRUE(sameRgb(pixelAt(screen, 5, 5), rgb(255, 255, 255)));

    // The way owners reset a member: the old frames are freed, nothing is shared.
    moved = Image();
    EXPECT_EQ(moved.frameCount(), 0);
    ASSERT_TRUE(moved.load(picture));
    EXPECT_EQ(moved.frameCount(), 1);
}

// Pictures drawn after conversion must look exactly as SDL's own keyed blit of the converted
// frame draws them, whether or not they hold a transparent pixel, wherever they are drawn.
class ImageLikeSdlTest : public ImageTest
{
  protected:
    // The screen after SDL_BlitSurface of the file's picture, keyed and converted as the
    // image does it, at each position (optionally with per-surface alpha before each blit).
    SDL_Surface* sdlBlits(const std::string& file, const std::vector<Point>& at,
                          const std::vector<int>& alphas = {}, bool convert = true)
    {
        paintBackground();
        SDL_Surface* loaded = SDL_LoadBMP(file.c_str());
        SDL_SetColorKey(loaded, SDL_SRCCOLORKEY | SDL_RLEACCEL, SDL_MapRGB(loaded->format, 255, 0, 255));
        SDL_Surface* converted = convert ? SDL_ConvertSurface(loaded, screen->format, SDL_HWSURFACE) : loaded;
        if (convert) {
            SDL_FreeSurface(loaded);
        }
        for (std::size_t i = 0; i < at.size(); ++i) {
            if (i < alphas.size() && alphas[i] != 255) {
                SDL_SetAlpha(converted, SDL_SRCALPHA, static_cast<Uint8>(alphas[i]));
            }
            SDL_Rect source = {0, 0, static_cast<Uint16>(converted->w), static_cast<Uint16>(converted->h)};
            SDL_Rect target = {static_cast<Sint16>(at[i].x), static_cast<Sint16>(at[i].y), 0, 0};
            SDL_BlitSurface(converted, &source, screen, &target);
        }
        SDL_FreeSurface(converted);
        SDL_Surface* copy = testmedia::copyOf(screen);
        paintBackground();
        return copy;
    }

    // A background with a different value in every pixel, so that any pixel drawn or left out
    // by mistake shows.
    void paintBackground()
    {
        SDL_LockSurface(screen);
        for (int y = 0; y < screen->h; ++y) {
            Uint16* row = reinterpret_cast<Uint16*>(static_cast<Uint8*>(screen->pixels) + y * screen->pitch);
            for (int x = 0; x < screen->w; ++x) {
                row[x] = static_cast<Uint16>(x * 7 + y * 331);
            }
        }
        SDL_UnlockSurface(screen);
    }

    // A colourful w x h picture; `extra` colours chosen pixels.
    std::string writePicture(const std::string& name, int w, int h,
                             const std::function<bool(int, int, Colour&)>& extra = nullptr)
    {
        return testmedia::writeBmp(dir.file(name), w, h, [&](int x, int y) {
            Colour c(x * 6 % 256, y * 5 % 256, (x + y) * 3 % 256);
            if (extra) {
                extra(x, y, c);
            }
            return c;
        });
    }
};

TEST_F(ImageLikeSdlTest, PictureWithoutTransparentPixelsDrawsLikeSdlEverywhere)
{
    const std::string file = writePicture("opaque.bmp", 40, 30);
    const std::vector<Point> at = {Point(10, 10),   Point(-5, -7),   Point(300, 225), Point(-50, 0),
                                   Point(319, 239), Point(140, -29), Point(0, 0)};
    SurfaceGuard expected(sdlBlits(file, at));
    Image image;
    image.convertOnDraw = true;
    ASSERT_TRUE(image.load(file));
    paintBackground();
    for (const Point& p : at) {
        image.drawFirst(screen, p.x, p.y);
    }
    EXPECT_TRUE(testmedia::samePixels(screen, expected.get()));

    // Inside a clip rectangle of the destination.
    SDL_Rect clip = {20, 15, 100, 60};
    SDL_SetClipRect(screen, &clip);
    SurfaceGuard clipped(sdlBlits(file, at));
    for (const Point& p : at) {
        image.drawFirst(screen, p.x, p.y);
    }
    SDL_SetClipRect(screen, nullptr);
    EXPECT_TRUE(testmedia::samePixels(screen, clipped.get()));
}

TEST_F(ImageLikeSdlTest, PixelThatConversionTurnsIntoTheKeyStaysTransparent)
{
    // (250, 2, 250) is not magenta, but on the 16-bit screen it becomes the key's value.
    const std::string file = writePicture("nearly.bmp", 8, 8, [](int x, int y, Colour& c) {
        if (x == 3 && y == 4) {
            c = Colour(250, 2, 250);
        }
        return true;
    });
    SurfaceGuard expected(sdlBlits(file, {Point(50, 60)}));
    paintBackground();
    const Uint32 background = testmedia::rawPixel(screen, 53, 64);
    ASSERT_EQ(testmedia::rawPixel(expected.get(), 53, 64), background) << "SDL shows the background there";

    Image image;
    image.convertOnDraw = true;
    ASSERT_TRUE(image.load(file));
    image.drawFirst(screen, 50, 60);
    EXPECT_TRUE(testmedia::samePixels(screen, expected.get()));
}

TEST_F(ImageLikeSdlTest, AlphaOnAPictureWithoutTransparentPixelsStillBlendsAndSticks)
{
    const std::string file = writePicture("opaque.bmp", 16, 16);
    // Drawn opaque first (its conversion), then at alpha 100, then at 255 again: the opacity
    // set before stays on the frame.
    const std::vector<Point> at = {Point(0, 0), Point(20, 0), Point(40, 0)};
    SurfaceGuard expected(sdlBlits(file, at, {255, 100, 255}));
    Image image;
    image.convertOnDraw = true;
    ASSERT_TRUE(image.load(file));
    paintBackground();
    image.drawFirst(screen, 0, 0);
    image.setAlpha(100);
    image.drawFirst(screen, 20, 0);
    image.setAlpha(255);
    image.drawFirst(screen, 40, 0);
    EXPECT_TRUE(testmedia::samePixels(screen, expected.get()));
    EXPECT_NE(testmedia::rawPixel(screen, 45, 5), testmedia::rawPixel(screen, 5, 5))
        << "the last draw is blended";
}

// Pictures with transparent pixels are drawn from runs of the pixels SDL's blit writes: the
// result must be SDL's own, for shapes with holes and ragged edges, at every position and
// clipping, converted or not, and where an alpha of 255 is set on the picture.
struct KeyedCase {
    const char* name;
    bool convert;
    std::vector<int> alphas; // before each draw, as Image::setAlpha
};

std::ostream& operator<<(std::ostream& os, const KeyedCase& c)
{
    return os << c.name;
}

class ImageKeyedLikeSdlTest : public ImageLikeSdlTest, public ::testing::WithParamInterface<KeyedCase>
{
};

TEST_P(ImageKeyedLikeSdlTest, DrawsExactlyAsSdlEverywhere)
{
    const KeyedCase& c = GetParam();
    // A ring with a ragged edge, a magenta hole and a lone pixel on a row of its own.
    const std::string file = writePicture("keyed.bmp", 24, 20, [](int x, int y, Colour& colour) {
        const int dx = x - 12;
        const int dy = y - 10;
        const int r = dx * dx + dy * dy;
        if ((r > 90 + (x % 3) * 7 || r < 9) && !(x == 23 && y == 0)) {
            colour = Colour(MAGENTA);
        }
        return true;
    });
    const std::vector<Point> at = {Point(10, 10),   Point(-5, -7),   Point(300, 225), Point(-23, 0),
                                   Point(319, 239), Point(140, -19), Point(0, 0),     Point(12, 12)};
    std::vector<int> alphas = c.alphas;
    alphas.resize(at.size(), alphas.empty() ? 255 : alphas.back());
    for (const bool clipped : {false, true}) {
        SDL_Rect clip = {20, 15, 100, 60};
        SDL_SetClipRect(screen, clipped ? &clip : nullptr);
        SurfaceGuard expected(sdlBlits(file, at, alphas, c.convert));
        Image image;
        image.convertOnDraw = c.convert;
        ASSERT_TRUE(image.load(file));
        paintBackground();
        for (std::size_t i = 0; i < at.size(); ++i) {
            image.setAlpha(alphas[i]);
            image.drawFirst(screen, at[i].x, at[i].y);
        }
        SDL_SetClipRect(screen, nullptr);
        EXPECT_TRUE(testmedia::samePixels(screen, expected.get())) << (clipped ? "clipped" : "whole screen");
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ImageKeyedLikeSdlTest,
                         ::testing::Values(KeyedCase{"converted", true, {}},
                                           KeyedCase{"unconverted", false, {}},
                                           // Blended for two draws, then the 255 set on the picture.
                                           KeyedCase{"alpha then 255", true, {255, 120, 120, 255}},
                                           KeyedCase{"alpha 255 set", true, {255, 511}}),
                         [](const ::testing::TestParamInfo<KeyedCase>& param) {
                             std::string name = param.param.name;
                             for (char& ch : name) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

// Whether a frame hides everything drawn before it: only a converted frame without transparent
// pixels, drawn without alpha, covering the clip rectangle.
TEST_F(ImageLikeSdlTest, HidesAllOnlyWhenAnOpaqueFrameCoversTheClipRectangle)
{
    const std::string opaque = testmedia::writeSolidBmp(dir.file("big.bmp"), 320, 240, kWhite);
    const std::string holed = testmedia::writeBmp(dir.file("holed.bmp"), 320, 240, [](int x, int y) {
        return x == 100 && y == 100 ? kMagenta : kWhite;
    });
    Image image;
    image.convertOnDraw = true;
    ASSERT_TRUE(image.load(opaque));
    EXPECT_FALSE(image.hidesAll(0, screen, 0, 0)) << "not converted yet";
    image.drawFirst(screen, 0, 0);
    EXPECT_TRUE(image.hidesAll(0, screen, 0, 0));
    EXPECT_FALSE(image.hidesAll(0, screen, 1, 0));
    EXPECT_FALSE(image.hidesAll(0, screen, 0, -1));
    EXPECT_FALSE(image.hidesAll(1, screen, 0, 0)) << "no such frame";
    SDL_Rect clip = {10, 10, 100, 100};
    SDL_SetClipRect(screen, &clip);
    EXPECT_TRUE(image.hidesAll(0, screen, 5, -100)) << "covers the clip rectangle";
    SDL_SetClipRect(screen, nullptr);
    image.setAlpha(200);
    image.drawFirst(screen, 0, 0);
    image.setAlpha(255);
    EXPECT_FALSE(image.hidesAll(0, screen, 0, 0)) << "the frame keeps the alpha set before";

    Image withHole;
    withHole.convertOnDraw = true;
    ASSERT_TRUE(withHole.load(holed));
    withHole.drawFirst(screen, 0, 0);
    EXPECT_FALSE(withHole.hidesAll(0, screen, 0, 0));
}

// putPixel maps the colour exactly as SDL_MapRGB does, uses the low 8 bits of each component and
// writes as many bytes as the surface has per pixel, on every depth.
struct Depth {
    int bpp;
    bool alpha;
};

std::ostream& operator<<(std::ostream& os, const Depth& d)
{
    return os << d.bpp << (d.alpha ? " bits with alpha" : " bits");
}

class PutPixelTest : public ::testing::TestWithParam<Depth>
{
  protected:
    testsupport::SdlVideo video;
};

TEST_P(PutPixelTest, WritesTheMappedColourAndOnlyThatPixel)
{
    const Depth d = GetParam();
    testmedia::SurfaceGuard s(testmedia::makeSurface(4, 3, d.bpp, d.alpha));
    ASSERT_NE(s.get(), nullptr);
    SDL_FillRect(s.get(), nullptr, SDL_MapRGB(s.get()->format, 1, 2, 3));
    const Uint32 background = testmedia::rawPixel(s.get(), 0, 0);

    Image::lock(s.get());
    Image::putPixel(s.get(), 2, 1, Colour(256 + 10, -56, 512 + 30)); // low bits: 10, 200, 30
    Image::putPixel(s.get(), -1, 0, Colour(WHITE));                  // outside: ignored
    Image::putPixel(s.get(), 4, 0, Colour(WHITE));
    Image::putPixel(s.get(), 0, 3, Colour(WHITE));
    Image::unlock(s.get());

    EXPECT_EQ(testmedia::rawPixel(s.get(), 2, 1), SDL_MapRGB(s.get()->format, 10, 200, 30));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            if (x != 2 || y != 1) {
                EXPECT_EQ(testmedia::rawPixel(s.get(), x, y), background) << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PutPixelTest,
                         ::testing::Values(Depth{8, false}, Depth{16, false}, Depth{24, false},
                                           Depth{32, false}, Depth{32, true}));

TEST(ImageLockTest, PutPixelOnARunLengthEncodedColourKeyedSurface)
{
    testsupport::SdlVideo video;
    testmedia::SurfaceGuard s(testmedia::makeSurface(8, 8, 16));
    SDL_FillRect(s.get(), nullptr, SDL_MapRGB(s.get()->format, 255, 0, 255));
    ASSERT_EQ(
        SDL_SetColorKey(s.get(), SDL_SRCCOLORKEY | SDL_RLEACCEL, SDL_MapRGB(s.get()->format, 255, 0, 255)),
        0);
    Image::lock(s.get());
    Image::putPixel(s.get(), 3, 4, Colour(RED));
    Image::unlock(s.get());

    fill(video.screen, kGreen);
    SDL_Rect at = {0, 0, 0, 0};
    SDL_BlitSurface(s.get(), nullptr, video.screen, &at);
    EXPECT_TRUE(sameRgb(pixelAt(video.screen, 3, 4), rgb(255, 0, 0)));
    EXPECT_TRUE(sameRgb(pixelAt(video.screen, 4, 4), rgb(0, 255, 0)));
}

} // namespace
