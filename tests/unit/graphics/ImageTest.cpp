#include "graphics/Image.h"

#include "support/SdlEnvironment.h"
#include "unit/graphics/MediaFixtures.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>

using testmedia::fill;
using testmedia::sameRgb;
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
    testmedia::TempDir dir;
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
