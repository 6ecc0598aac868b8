/*
 * Drives particles that start at an origin with a random velocity within the spread, move on each
 * update, and start again when they leave the bounds rectangle. Without a picture, each particle
 * is one pixel written straight into the screen, and fading dims its colour. With a picture, that
 * one picture is blitted at every particle, and fading moves its alpha. The alpha is kept as an
 * unbounded true value folded into the shown range, and the last value written is remembered so
 * that outside changes are noticed.
 */
#include "util/ParticleEmitter.h"

#include "graphics/Image.h"
#include "graphics/PixelAccess.h"
#include "graphics/PixelMapper.h"

namespace
{
// Far beyond any alpha a game reaches; keeps the unbounded value itself from overflowing.
constexpr std::int64_t kTrueAlphaLimit = std::int64_t{1} << 62;

// Moves a value that lies beyond `limit` (a multiple of 256) back to within 256 of it, keeping
// its sign and its low 8 bits.
std::int64_t fold(std::int64_t value, std::int64_t limit)
{
    // Example with limit 512: 1000 gives 512 + 488 % 256 = 744, and -1000 gives -744; both results
    // keep the low 8 bits of 1000.
    if (value > limit) {
        return limit + (value - limit) % 256;
    }
    if (value < -limit) {
        return -limit - (-limit - value) % 256;
    }
    return value;
}
} // namespace

ParticleEmitter::ParticleEmitter()
{
    Random::reseedFromClock();
}

ParticleEmitter::~ParticleEmitter()
{
    release();
}

void ParticleEmitter::setParticleCount(int n)
{
    // A negative count empties the list. Shrinking keeps the first particles; growing appends
    // default particles that start() has not yet set up.
    const std::size_t count = n < 0 ? 0 : static_cast<std::size_t>(n);
    if (count <= particles.size()) {
        particles.erase(particles.begin() + static_cast<std::ptrdiff_t>(count), particles.end());
        return;
    }
    particles.resize(count, Particle());
}

void ParticleEmitter::start(Particle& particle)
{
    particle.position = origin;
    particle.setLife(life);
    random.setRange(0, 2 * spread.x);
    // Drawing from 0 to twice the spread and then subtracting the spread centres each velocity
    // component on zero.
    const int vx = random.nextInt() - spread.x;
    random.setRange(0, 2 * spread.y);
    const int vy = random.nextInt() - spread.y;
    particle.velocity = Point(vx, vy);
    particle.setColour(colour);
    particle.setGravity(gravity);
    particle.setJitter(jitter);
}

void ParticleEmitter::restart()
{
    for (Particle& particle : particles) {
        start(particle);
    }
    burstDone = false;
}

int ParticleEmitter::shownAlpha(std::int64_t value)
{
    return static_cast<int>(fold(value, ALPHA_LIMIT));
}

void ParticleEmitter::movePictureAlpha(std::int64_t change)
{
    Image& picture = image->image;
    // Someone set the alpha (a new picture starts at 255): continue from there.
    if (picture.alpha != writtenAlpha) {
        trueAlpha = picture.alpha;
    }
    trueAlpha = fold(trueAlpha + change, kTrueAlphaLimit);
    writtenAlpha = shownAlpha(trueAlpha);
    picture.alpha = writtenAlpha;
}

void ParticleEmitter::update()
{
    // Checked before the particles update: the burst counts as done once the last particle's life
    // timer has reached zero.
    if (!particles.empty() && particles.back().lifeTimer.count == 0) {
        burstDone = true;
    }
    const bool fadePixels = fade && !image;
    for (Particle& particle : particles) {
        particle.update();
        if (fadePixels) {
            particle.changeBrightness(fadeStep);
        }
        const Point& p = particle.position;
        if (p.x < boundsMin.x || p.x > boundsMax.x || p.y < boundsMin.y || p.y > boundsMax.y) {
            start(particle);
        }
    }
    // The shared picture fades once for every particle; nothing reads its alpha in between.
    if (fade && image) {
        // Example: a fadeStep of -2 with 50 particles moves the alpha by -100 in a single call.
        movePictureAlpha(static_cast<std::int64_t>(fadeStep) * static_cast<std::int64_t>(particles.size()));
    }
}

void ParticleEmitter::draw(SDL_Surface* screen)
{
    if (!screen) {
        return;
    }
    if (image) {
        for (const Particle& particle : particles) {
            image->position = particle.position;
            image->draw(screen);
        }
        return;
    }
    Image::lock(screen);
    const PixelMapper mapper(screen->format);
    const int width = screen->w;
    const int height = screen->h;
    Uint8* const pixels = static_cast<Uint8*>(screen->pixels);
    const int pitch = screen->pitch;
    // The byte depth is resolved once, so each pixel is stored by a routine fixed for that depth.
    // A pixel's offset is its row times the pitch plus its column times the bytes per pixel.
    PixelAccess::withBytesPerPixel(screen, [&](auto depth) {
        constexpr int bpp = decltype(depth)::value;
        for (const Particle& particle : particles) {
            const Point& p = particle.position;
            if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height) {
                continue;
            }
            const Colour& c = particle.colour;
            PixelAccess::store<bpp>(
                pixels + p.y * pitch + p.x * bpp,
                mapper.map(static_cast<Uint8>(c.r), static_cast<Uint8>(c.g), static_cast<Uint8>(c.b)));
        }
    });
    Image::unlock(screen);
}

void ParticleEmitter::release()
{
    image.reset();
    particles.clear();
    // Both are reset to 255, the alpha a new picture starts at, so the next fade carries on from
    // that picture's alpha.
    trueAlpha = 255;
    writtenAlpha = 255;
}
