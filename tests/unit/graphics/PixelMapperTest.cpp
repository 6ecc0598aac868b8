/*
 * Checks that PixelMapper, built from a surface's pixel format, packs red, green and blue into the
 * same pixel value as SDL_MapRGB. One parameterised test samples the colour cube on a 1×1 surface
 * of each listed depth, with and without alpha. A second sweeps a ramp from green to magenta
 * against the real screen's format, which SdlVideo sets up.
 */
#include "graphics/PixelMapper.h"

#include "support/SdlEnvironment.h"
#include "unit/graphics/MediaFixtures.h"

#include <gtest/gtest.h>
#include <ostream>

namespace
{

struct Format {
    int bpp;
    bool alpha;
};

std::ostream& operator<<(std::ostream& os, const Format& f)
{
    return os << f.bpp << (f.alpha ? " bits with alpha" : " bits");
}

class PixelMapperTest : public ::testing::TestWithParam<Format>
{
  protected:
    testsupport::SdlVideo video;
};

TEST_P(PixelMapperTest, MapsLikeSdlMapRgb)
{
    const Format f = GetParam();
    testmedia::SurfaceGuard s(testmedia::makeSurface(1, 1, f.bpp, f.alpha));
    ASSERT_NE(s.get(), nullptr);
    const PixelMapper mapper(s.get()->format);
    // Strides 5, 3 and 17 all divide 255, so each channel's samples include both 0 and 255: 52
    // red, 86 green and 16 blue values, 71,552 triples in all.
    for (int r = 0; r < 256; r += 5) {
        for (int g = 0; g < 256; g += 3) {
            for (int b = 0; b < 256; b += 17) {
                const Uint8 cr = static_cast<Uint8>(r), cg = static_cast<Uint8>(g),
                            cb = static_cast<Uint8>(b);
                // ASSERT rather than EXPECT stops at the first mismatch, so a broken format
                // reports one triple and not thousands.
                ASSERT_EQ(mapper.map(cr, cg, cb), SDL_MapRGB(s.get()->format, cr, cg, cb))
                    << r << "," << g << "," << b;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PixelMapperTest,
                         ::testing::Values(Format{8, false}, Format{16, false}, Format{24, false},
                                           Format{32, false}, Format{32, true}));

TEST(PixelMapperScreenTest, MapsLikeSdlMapRgbOnTheScreen)
{
    testsupport::SdlVideo video;
    const PixelMapper mapper(video.screen->format);
    for (int v = 0; v < 256; ++v) {
        const Uint8 c = static_cast<Uint8>(v);
        EXPECT_EQ(mapper.map(c, static_cast<Uint8>(255 - v), c),
                  SDL_MapRGB(video.screen->format, c, static_cast<Uint8>(255 - v), c));
    }
}

} // namespace
