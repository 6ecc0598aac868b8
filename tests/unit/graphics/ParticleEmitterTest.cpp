/*
 * Tests for ParticleEmitter: particle count, burst lifetime, starting velocities, brightness
 * fades, bounds, drawing pixels or a shared picture, and the picture's alpha over long fades. A
 * fixture gives every test a manual clock, and updateFrame advances it before each update, so
 * particles age once per frame. Pictures are checked by drawing an Entity at each particle
 * position and comparing the result with the emitter's own draw. The long-fade tests compare the
 * picture's alpha with an unbounded 64-bit sum of the steps.
 */
#include "graphics/ParticleEmitter.h"

#include "core/base/Clock.h"
#include "support/SdlEnvironment.h"
#include "unit/graphics/MediaFixtures.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <set>
#include <type_traits>
#include <vector>

using testmedia::rawPixel;
using testmedia::SurfaceGuard;

namespace
{

class ParticleEmitterTest : public ::testing::Test
{
  protected:
    // The clock and the scope are members in this order, so the scope is built after the clock and
    // destroyed before it.
    ManualClock clock{1000, 1700000000};
    ClockScope useClock{clock};

    // One game frame: the clock moves on, then the emitter updates.
    void updateFrame(ParticleEmitter& e)
    {
        // Without this advance an update sees no time pass and no life counts down, as
        // ParticleTest's millisecond test shows.
        clock.advance(34);
        e.update();
    }

    // Counts pixels whose raw value is not zero; callers clear the surface to 0 first, so this
    // counts what was drawn.
    static int litPixels(SDL_Surface* s)
    {
        int lit = 0;
        for (int y = 0; y < s->h; ++y) {
            for (int x = 0; x < s->w; ++x) {
                lit += rawPixel(s, x, y) != 0;
            }
        }
        return lit;
    }
};

TEST_F(ParticleEmitterTest, DefaultsAndParticleCount)
{
    ParticleEmitter e;
    EXPECT_TRUE(e.particles.empty());
    EXPECT_EQ(nullptr, e.image);
    EXPECT_EQ(10, e.life);
    EXPECT_EQ(Point(6, 6), e.spread);
    EXPECT_EQ(Point(320, 240), e.boundsMax);
    EXPECT_EQ(Point(0, 0), e.boundsMin);
    EXPECT_FALSE(e.fade);
    EXPECT_FALSE(e.burstDone);

    e.setParticleCount(5);
    ASSERT_EQ(5u, e.particles.size());
    for (const Particle& p : e.particles) {
        EXPECT_EQ(0, p.lifeTimer.count);
        EXPECT_EQ(Point(0, 0), p.position);
        // Holds only when the channels sum to 765, which means white when no channel exceeds 255.
        EXPECT_EQ(255, p.colour.r + p.colour.g + p.colour.b - 510);
    }
    e.particles[1].position = Point(4, 4);
    // The first two particles are kept, so the position moved on particle 1 survives.
    e.setParticleCount(2); // shrinks from the end
    ASSERT_EQ(2u, e.particles.size());
    EXPECT_EQ(Point(4, 4), e.particles[1].position);
    // A negative count empties the list.
    e.setParticleCount(-1);
    EXPECT_TRUE(e.particles.empty());
}

TEST_F(ParticleEmitterTest, AFreshEmitterReportsItsBurstDoneAtOnceAndRestartClearsIt)
{
    ParticleEmitter e;
    e.setParticleCount(200);
    updateFrame(e);
    // Every particle starts with life 0 before a restart, so the first update already finds the
    // burst over.
    EXPECT_TRUE(e.burstDone);
    e.restart();
    EXPECT_FALSE(e.burstDone);
}

TEST_F(ParticleEmitterTest, BurstIsDoneOnTheUpdateAfterTheLastLifeRanOut)
{
    ParticleEmitter e;
    e.setParticleCount(4);
    e.setLife(3);
    e.spread = Point(0, 0);
    e.setOrigin(100, 100);
    e.restart();
    for (int i = 0; i < 3; ++i) {
        updateFrame(e);
        EXPECT_FALSE(e.burstDone) << i;
    }
    // After three updates the last life has reached 0, but the burst is only reported done on the
    // next update.
    EXPECT_EQ(0, e.particles.back().lifeTimer.count);
    updateFrame(e);
    EXPECT_TRUE(e.burstDone);
}

TEST_F(ParticleEmitterTest, NoSpreadAndNoJitterKeepEveryParticleAtTheOriginPlusGravity)
{
    for (const int gravity : {0, 1, -1}) {
        ParticleEmitter e;
        e.setParticleCount(20);
        e.setLife(50);
        e.setOrigin(160, 120);
        e.spread = Point(0, 0);
        e.jitter = 0;
        e.gravity = gravity;
        e.restart();
        int fallen = 0;
        for (int n = 0; n < 8; ++n) {
            updateFrame(e);
            // Gravity is added after the move, so update n moves by the n*gravity gained before
            // it: with gravity 1 the y is 120, 121, 123, 126 and so on.
            fallen += n * gravity; // moved by the velocity gained in the updates before
            for (const Particle& p : e.particles) {
                EXPECT_EQ(Point(160, 120 + fallen), p.position) << "gravity " << gravity << " update " << n;
            }
        }
    }
}

TEST_F(ParticleEmitterTest, StartingVelocitiesCoverTheSpreadAndNoMore)
{
    ParticleEmitter e;
    e.setParticleCount(200);
    e.spread = Point(3, 3);
    std::set<int> vx;
    std::set<int> vy;
    // Three bursts of 200 particles make it very likely that each of the seven values shows up.
    for (int burst = 0; burst < 3; ++burst) {
        e.restart();
        for (const Particle& p : e.particles) {
            vx.insert(p.velocity.x);
            vy.insert(p.velocity.y);
        }
    }
    // A spread of 3 gives velocities from -3 to 3, both ends included.
    const std::set<int> all{-3, -2, -1, 0, 1, 2, 3};
    EXPECT_EQ(all, vx);
    EXPECT_EQ(all, vy);

    // Each axis keeps its own spread, so a spread of 1 on y limits y velocities to -1..1.
    e.spread = Point(3, 1);
    e.restart();
    for (const Particle& p : e.particles) {
        EXPECT_GE(p.velocity.y, -1);
        EXPECT_LE(p.velocity.y, 1);
    }
}

TEST_F(ParticleEmitterTest, StartingParticlesTakeTheEmittersSettings)
{
    ParticleEmitter e;
    e.setParticleCount(3);
    e.setLife(25);
    e.setOrigin(30, 40);
    e.colour = Colour(1, 2, 3);
    e.gravity = -1;
    e.jitter = 4;
    e.restart();
    for (const Particle& p : e.particles) {
        EXPECT_EQ(Point(30, 40), p.position);
        EXPECT_EQ(25, p.lifeTimer.count);
        EXPECT_EQ(1, p.colour.r);
        EXPECT_EQ(2, p.colour.g);
        EXPECT_EQ(3, p.colour.b);
        EXPECT_EQ(-1, p.gravity);
        EXPECT_EQ(4, p.jitter);
        EXPECT_TRUE(p.jitterOn);
        EXPECT_EQ(0, p.random.min);
        // The test expects a jitter of 4 to set this range to 0..8.
        EXPECT_EQ(8, p.random.max);
    }
}

TEST_F(ParticleEmitterTest, PixelParticlesDarkenToBlackAndNoFurther)
{
    ParticleEmitter e;
    e.setParticleCount(3);
    e.setLife(1000);
    e.setOrigin(100, 100);
    e.spread = Point(0, 0);
    e.colour = Colour(255, 128, 0);
    e.fade = true;
    // With step -2 the channels go 255 to 253, 128 to 126, and 0 stays at 0.
    e.fadeStep = -2;
    e.restart();
    updateFrame(e);
    for (const Particle& p : e.particles) {
        EXPECT_EQ(253, p.colour.r);
        EXPECT_EQ(126, p.colour.g);
        EXPECT_EQ(0, p.colour.b);
    }
    // The next 200 updates would take red far below zero, so this checks that the channels stop at
    // 0.
    for (int i = 0; i < 200; ++i) {
        updateFrame(e);
        for (const Particle& p : e.particles) {
            ASSERT_GE(p.colour.r, 0);
            ASSERT_GE(p.colour.g, 0);
        }
    }
    for (const Particle& p : e.particles) {
        EXPECT_EQ(0, p.colour.r + p.colour.g + p.colour.b);
    }
}

TEST_F(ParticleEmitterTest, PixelParticlesBrightenTo254AndStay)
{
    ParticleEmitter e;
    e.setParticleCount(1);
    e.setLife(1000);
    e.spread = Point(0, 0);
    e.setOrigin(10, 10);
    // 252 + 2 gives 254. After that a step that would go past 254 leaves the channel as it is, so
    // it stays at 254.
    e.colour = Colour(252, 252, 252);
    e.fade = true;
    e.fadeStep = 2;
    e.restart();
    updateFrame(e);
    EXPECT_EQ(254, e.particles[0].colour.r);
    updateFrame(e);
    updateFrame(e);
    EXPECT_EQ(254, e.particles[0].colour.r);
    EXPECT_EQ(254, e.particles[0].colour.b);
}

struct BoundsCase {
    Point at;
    bool restarts;
};

TEST_F(ParticleEmitterTest, ParticlesLeavingTheBoundsStartAgainAtTheOrigin)
{
    // The bounds run from 0 to 320 on x and 0 to 240 on y, both ends included; only a position one
    // step beyond either end restarts the particle.
    const BoundsCase cases[] = {
        {{320, 100}, false}, {{321, 100}, true}, {{0, 100}, false}, {{-1, 100}, true},
        {{100, 240}, false}, {{100, 241}, true}, {{100, 0}, false}, {{100, -1}, true},
    };
    for (const BoundsCase& c : cases) {
        ParticleEmitter e;
        e.setParticleCount(1);
        e.setLife(50);
        e.setOrigin(50, 60);
        e.spread = Point(0, 0);
        e.restart();
        Particle& p = e.particles[0];
        // Life 7 makes the outcomes differ: a particle that stays drops to 6, and a restarted one
        // gets the emitter's full 50.
        p.setLife(7);
        p.position = c.at;
        updateFrame(e);
        if (c.restarts) {
            EXPECT_EQ(Point(50, 60), p.position) << c.at.x << "," << c.at.y;
            EXPECT_EQ(50, p.lifeTimer.count);
        } else {
            EXPECT_EQ(c.at, p.position) << c.at.x << "," << c.at.y;
            EXPECT_EQ(6, p.lifeTimer.count);
        }
    }
}

TEST_F(ParticleEmitterTest, PixelParticlesAreWrittenInTheirColourAndSkippedOffTheSurface)
{
    testsupport::SdlVideo video;
    SurfaceGuard surface(testmedia::makeSurface(320, 240, 16));
    SDL_FillRect(surface.get(), nullptr, 0);
    ParticleEmitter e;
    e.setParticleCount(5);
    e.colour = Colour(255, 128, 0);
    e.restart();
    e.particles[0].position = Point(10, 20);
    // Draw clips to the surface, so columns 320 and up, rows 240 and up and negative positions are
    // skipped rather than written into another row.
    e.particles[1].position = Point(320, 100); // in flight, but beyond the last column
    e.particles[2].position = Point(100, 240); // beyond the last row
    e.particles[3].position = Point(-1, 0);
    e.particles[4].position = Point(319, 239);
    e.draw(surface.get());
    const Uint32 orange = SDL_MapRGB(surface.get()->format, 255, 128, 0);
    EXPECT_EQ(orange, rawPixel(surface.get(), 10, 20));
    EXPECT_EQ(orange, rawPixel(surface.get(), 319, 239));
    EXPECT_EQ(2, litPixels(surface.get())); // nothing wrapped into the next row
}

TEST_F(ParticleEmitterTest, PictureParticlesDrawTheSharedPictureAtEachParticle)
{
    testsupport::SdlVideo video;
    testsupport::TempDir dir;
    const std::string file = testmedia::writeSolidBmp(dir.file("dot.bmp"), 4, 4, Colour(0, 255, 0));
    SurfaceGuard surface(testmedia::makeSurface(320, 240, 16));
    SDL_FillRect(surface.get(), nullptr, 0);
    ParticleEmitter e;
    e.image = std::make_unique<Entity>();
    ASSERT_TRUE(e.image->load(file));
    e.image->image.convertOnDraw = true;
    e.setParticleCount(2);
    e.restart();
    e.particles[0].position = Point(10, 10);
    e.particles[1].position = Point(200, 100);
    e.draw(surface.get());
    // Two 4x4 pictures cover 32 pixels: (13,13) is the last pixel of the picture at (10,10), and
    // (14,14) is just outside it.
    EXPECT_EQ(32, litPixels(surface.get()));
    const Uint32 green = SDL_MapRGB(surface.get()->format, 0, 255, 0);
    EXPECT_EQ(green, rawPixel(surface.get(), 13, 13));
    EXPECT_EQ(green, rawPixel(surface.get(), 200, 100));
    EXPECT_EQ(0u, rawPixel(surface.get(), 14, 14));
}

// A 16x16 ball: magenta (transparent) around it, a colour that varies over it.
bool insideBall(int x, int y)
{
    // Doubling maps pixel centres 0..15 to odd values -15..15, and the circle has radius 15 in
    // those units. For example, x=1, y=7 gives 169+1=170, which is inside, while column 0 (dx=-15)
    // is always outside.
    const int dx = 2 * x - 15;
    const int dy = 2 * y - 15;
    return dx * dx + dy * dy <= 15 * 15;
}

std::string writeBall(const testsupport::TempDir& dir)
{
    return testmedia::writeBmp(dir.file("ball.bmp"), 16, 16, [](int x, int y) {
        // The channels stay within 0..255: at x=y=15 they are 235, 115 and 240.
        return insideBall(x, y) ? Colour(40 + 13 * x, 250 - 9 * y, 16 * ((x + y) % 16)) : Colour(255, 0, 255);
    });
}

// A screen of noise in the game's format.
SDL_Surface* noisyScreen(unsigned seed)
{
    SDL_Surface* s = testmedia::makeSurface(320, 240, 16);
    // The seed fixes the noise, so each alpha gets a background it can reproduce.
    std::srand(seed);
    for (int y = 0; y < 240; ++y) {
        Uint16* row = reinterpret_cast<Uint16*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < 320; ++x) {
            row[x] = static_cast<Uint16>(std::rand());
        }
    }
    return s;
}

TEST_F(ParticleEmitterTest, PicturesBlendAsSdlBlendsThemAtEveryAlpha)
{
    testsupport::SdlVideo video;
    testsupport::TempDir dir;
    const std::string file = writeBall(dir);
    // Overlapping, clipped at every edge, and entirely outside.
    const Point at[] = {{100, 100}, {106, 104}, {-5, -7}, {312, 230}, {-16, 50}, {150, 239}, {400, 10}};

    // Alpha values outside 0..255 are judged by their low byte: 256 counts as 0, 300 as 44 and
    // -100 as 156.
    for (const int alpha : {1, 7, 8, 64, 100, 128, 129, 200, 254, 255, 256, 300, -100}) {
        ParticleEmitter e;
        e.image = std::make_unique<Entity>();
        ASSERT_TRUE(e.image->load(file));
        e.image->image.convertOnDraw = true;
        e.setParticleCount(static_cast<int>(std::size(at)));
        for (std::size_t i = 0; i < std::size(at); ++i) {
            e.particles[i].position = at[i];
        }
        Entity reference;
        ASSERT_TRUE(reference.load(file));
        reference.image.convertOnDraw = true;

        SurfaceGuard background(noisyScreen(static_cast<unsigned>(alpha) + 7));
        SurfaceGuard drawn(testmedia::copyOf(background.get()));
        SurfaceGuard expected(testmedia::copyOf(background.get()));
        // The first draw converts the pictures; both then draw again at the alpha under test.
        SurfaceGuard scratch(testmedia::copyOf(background.get()));
        // This draw happens while alpha is still at its start value, so the pictures are converted
        // before the alpha under test is set.
        e.draw(scratch.get());
        reference.draw(scratch.get());
        e.image->image.alpha = alpha;
        reference.image.alpha = alpha;
        e.draw(drawn.get());
        for (const Point& p : at) {
            reference.position = p;
            reference.draw(expected.get());
        }
        // For any alpha other than 255, the picture's first frame must carry the low byte of the
        // alpha as its surface alpha.
        SDL_Surface* frame = e.image->image.frames[0];
        if (alpha != 255) {
            EXPECT_EQ(static_cast<Uint8>(alpha & 0xFF), frame->format->alpha)
                << "the alpha is on the surface";
        }

        int changed = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const Uint32 was = rawPixel(background.get(), x, y);
                const Uint32 sdl = rawPixel(expected.get(), x, y);
                const Uint32 ours = rawPixel(drawn.get(), x, y);
                // Pictures whose visible pixels cover this one.
                int layers = 0;
                for (const Point& p : at) {
                    layers +=
                        x >= p.x && x < p.x + 16 && y >= p.y && y < p.y + 16 && insideBall(x - p.x, y - p.y);
                }
                // A pixel with no visible ball over it, or any pixel when the low byte is 0, must
                // stay as the background in both drawings.
                if (layers == 0 || (alpha & 0xFF) == 0) {
                    ASSERT_EQ(was, ours) << "untouched at " << x << "," << y << " alpha " << alpha;
                    ASSERT_EQ(was, sdl) << "untouched by SDL at " << x << "," << y << " alpha " << alpha;
                    continue;
                }
                changed += ours != was;
                // SDL's generic blit uses all 8 bits of the alpha, the emitter 5 as SDL's own
                // 16-bit blend does: each picture drawn over a pixel may move each channel by a
                // step more or less.
                ASSERT_LE(std::abs(static_cast<int>(ours >> 11) - static_cast<int>(sdl >> 11)), layers)
                    << "red at " << x << "," << y << " alpha " << alpha;
                // Green has 6 bits in RGB565, so one step of 5-bit alpha can move it by two.
                ASSERT_LE(std::abs(static_cast<int>((ours >> 5) & 63) - static_cast<int>((sdl >> 5) & 63)),
                          2 * layers)
                    << "green at " << x << "," << y << " alpha " << alpha;
                ASSERT_LE(std::abs(static_cast<int>(ours & 31) - static_cast<int>(sdl & 31)), layers)
                    << "blue at " << x << "," << y << " alpha " << alpha;
            }
        }
        // With a low byte of 64 or more, the balls must visibly change more than 300 pixels.
        if ((alpha & 0xFF) >= 64) {
            EXPECT_GT(changed, 300) << alpha;
        }
    }
}

TEST_F(ParticleEmitterTest, ThePicturesAlphaMovesByTheStepForEveryParticle)
{
    ParticleEmitter e;
    e.image = std::make_unique<Entity>();
    e.setParticleCount(50);
    e.setLife(1000);
    e.fade = true;
    e.fadeStep = -2;
    e.restart();
    // Each of the 50 particles applies the step of -2 to the shared picture, so alpha moves by 100
    // per update: 255, 155, 55, -45, -145.
    for (const int expected : {155, 55, -45, -145}) {
        updateFrame(e);
        EXPECT_EQ(expected, e.image->image.alpha);
    }
}

// The picture's alpha against its unbounded value: the same low 8 bits, 0 exactly when the
// unbounded value is 0 and 255 exactly when it is 255, and never far outside 0..255.
void expectStandsFor(int alpha, std::int64_t unbounded, const char* what, long update)
{
    ASSERT_EQ(static_cast<std::uint8_t>(unbounded), static_cast<std::uint8_t>(alpha))
        << what << " " << update;
    ASSERT_EQ(unbounded == 0, alpha == 0) << what << " " << update;
    ASSERT_EQ(unbounded == 255, alpha == 255) << what << " " << update;
    // However far the unbounded value runs, the stored alpha stays within ALPHA_LIMIT of 0..255.
    ASSERT_LE(alpha, ParticleEmitter::ALPHA_LIMIT + 255) << what;
    ASSERT_GE(alpha, -ParticleEmitter::ALPHA_LIMIT - 255) << what;
}

struct Leg {
    int step;
    int updates;
};

// Runs the legs on an emitter with a picture and `count` particles, checking every update
// against the unbounded alpha; returns the unbounded value at the end.
std::int64_t runLegs(int count, std::initializer_list<Leg> legs,
                     const std::function<void(ParticleEmitter&)>& frame)
{
    ParticleEmitter e;
    e.image = std::make_unique<Entity>();
    e.setParticleCount(count);
    // The life is long enough that no particle expires or restarts during any leg.
    e.setLife(1 << 30);
    e.fade = true;
    e.spread = Point(0, 0);
    e.setOrigin(10, 10);
    e.restart();
    // A new picture starts at alpha 255, so the unbounded value starts there too.
    std::int64_t unbounded = 255;
    long update = 0;
    for (const Leg leg : legs) {
        e.fadeStep = leg.step;
        for (int i = 0; i < leg.updates; ++i, ++update) {
            frame(e);
            // The sum is kept in 64 bits because the legs push it past the int range.
            unbounded += static_cast<std::int64_t>(leg.step) * count;
            expectStandsFor(e.image->image.alpha, unbounded, "update", update);
        }
    }
    return unbounded;
}

TEST_F(ParticleEmitterTest, ThePicturesAlphaStaysBoundedAndShowsTheSameTransparencyOverALongRun)
{
    // 51 particles at -5 reach exactly 0 on the first update; the screens' -2 then runs far past
    // the bound for a long time, and a large step takes the unbounded value beyond the int range.
    const std::int64_t end = runLegs(51, {Leg{-5, 1}, Leg{-2, 100000}, Leg{-(1 << 20), 100}},
                                     [this](ParticleEmitter& e) { updateFrame(e); });
    // After the first leg, 51 × -5 = -255 has brought the value to 0. Then 100000 updates at -102
    // follow, and 100 updates at -(1<<20)×51 ≈ -5.35e9 in total, ending well below INT32_MIN.
    EXPECT_LT(end, std::int64_t{INT32_MIN});
}

TEST_F(ParticleEmitterTest, ThePicturesAlphaComesBackExactlyWhenTheFadeTurns)
{
    // Far up and back to exactly 255, down to exactly 0, far down and back to 0 again.
    const std::int64_t end = runLegs(
        5, {Leg{1 << 29, 40}, Leg{-(1 << 29), 40}, Leg{-1, 51}, Leg{-(1 << 30), 30}, Leg{1 << 30, 30}},
        [this](ParticleEmitter& e) { updateFrame(e); });
    // With 5 particles, each leg's ups and downs cancel exactly, and the middle leg adds 51 × -5 =
    // -255. So the value goes 255, back to 255, to 0, and back to 0.
    EXPECT_EQ(0, end);
}

TEST_F(ParticleEmitterTest, ANewPictureFadesFromItsOwnAlpha)
{
    ParticleEmitter e;
    e.image = std::make_unique<Entity>();
    e.setParticleCount(10);
    e.fade = true;
    e.fadeStep = 1 << 28; // far beyond the int range after a few updates
    for (int i = 0; i < 10; ++i) {
        updateFrame(e);
    }
    // The fade continues from the new picture's 255: 10 particles at -1 give 245, whatever the old
    // picture reached.
    e.image = std::make_unique<Entity>(); // alpha 255 again
    e.fadeStep = -1;
    updateFrame(e);
    EXPECT_EQ(245, e.image->image.alpha);
}

TEST_F(ParticleEmitterTest, ReleaseFreesThePictureAndEmptiesTheParticles)
{
    ParticleEmitter plain;
    plain.setParticleCount(10);
    plain.release();
    EXPECT_TRUE(plain.particles.empty());
    EXPECT_EQ(nullptr, plain.image);
    plain.release(); // twice is harmless

    ParticleEmitter pictured;
    pictured.image = std::make_unique<Entity>();
    pictured.setParticleCount(3);
    pictured.release();
    EXPECT_EQ(nullptr, pictured.image);
    EXPECT_TRUE(pictured.particles.empty());
}

TEST_F(ParticleEmitterTest, EmittersHeldByValueInAVectorKeepTheirPictureWhenTheVectorGrows)
{
    // A move-only emitter with a nothrow move lets the vector move its elements when it grows, so
    // the picture is not copied.
    static_assert(!std::is_copy_constructible_v<ParticleEmitter>, "an emitter owns its picture");
    static_assert(std::is_nothrow_move_constructible_v<ParticleEmitter>, "vectors move, not copy");
    std::vector<ParticleEmitter> emitters(3);
    emitters[1].image = std::make_unique<Entity>(4, 5);
    emitters[1].setParticleCount(7);
    const Entity* picture = emitters[1].image.get();
    // Growing from 3 to 50 reallocates. The picture pointer, the particle count and the empty
    // picture of element 0 must all survive the move.
    emitters.resize(50); // reallocates
    EXPECT_EQ(picture, emitters[1].image.get());
    EXPECT_EQ(7u, emitters[1].particles.size());
    EXPECT_EQ(nullptr, emitters[0].image);
}

} // namespace
