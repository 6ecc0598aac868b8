#include "graphics/ParticleEmitter.h"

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
    if (value > limit) {
        return limit + (value - limit) % 256;
    }
    if (value < -limit) {
        return -limit - (-limit - value) % 256;
    }
    return value;
}

// The game's screen format, 16 bits R5 G6 B5. A pixel spread as (p | p << 16) & kSpread565 has
// green in bits 21..26 and red and blue in bits 11..15 and 0..4, with room between them for a
// multiplication by a 5-bit alpha.
constexpr Uint32 kSpread565 = 0x07E0F81F;

bool isRgb565(const SDL_PixelFormat* f)
{
    return f->BytesPerPixel == 2 && f->Rmask == 0xF800 && f->Gmask == 0x07E0 && f->Bmask == 0x001F;
}

Uint32 spread565(Uint32 pixel)
{
    return (pixel | pixel << 16) & kSpread565;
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
    const int vx = random.nextInt() - spread.x;
    random.setRange(0, 2 * spread.y);
    const int vy = random.nextInt() - spread.y;
    particle.velocity = Point(vx, vy);
    particle.setColour(colour);
    particle.setGravity(gravity);
    particle.setJitter(jitter);
}

void ParticleEmitter::configure(const FadingBurst& burst)
{
    setParticleCount(burst.particles);
    setLife(burst.life);
    setOrigin(burst.origin.x, burst.origin.y);
    spread = burst.spread;
    colour = burst.colour;
    fade = true;
    fadeStep = burst.fadeStep;
    jitter = burst.jitter;
    gravity = burst.gravity;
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
        movePictureAlpha(static_cast<std::int64_t>(fadeStep) * static_cast<std::int64_t>(particles.size()));
    }
}

void ParticleEmitter::draw(SDL_Surface* screen)
{
    if (!screen) {
        return;
    }
    if (image) {
        drawPictures(screen);
        return;
    }
    Image::lock(screen);
    const PixelMapper mapper(screen->format);
    const int width = screen->w;
    const int height = screen->h;
    Uint8* const pixels = static_cast<Uint8*>(screen->pixels);
    const int pitch = screen->pitch;
    PixelAccess::withBytesPerPixel(screen, [&](auto depth) {
        constexpr int bpp = decltype(depth)::value;
        for (const Particle& particle : particles) {
            const Point& p = particle.position;
            if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height) {
                continue;
            }
            const Colour& c = particle.colour;
            PixelAccess::store<bpp, decltype(depth)::aligned>(
                pixels + p.y * pitch + p.x * bpp,
                mapper.map(static_cast<Uint8>(c.r), static_cast<Uint8>(c.g), static_cast<Uint8>(c.b)));
        }
    });
    Image::unlock(screen);
}

void ParticleEmitter::drawPictures(SDL_Surface* screen)
{
    Image& picture = image->image;
    if (picture.alpha == 0 || picture.frames.empty() || !picture.frames[0]) {
        return; // as Image::draw: nothing to draw
    }
    SDL_Surface* frame = picture.frames[0];
    const bool ready = picture.converted[0] || !picture.convertOnDraw;
    if (ready && isRgb565(frame->format) && isRgb565(screen->format)) {
        // The alpha reaches the surface as Image::draw hands it over; the surface's alpha is what
        // shows (a picture at 255 keeps the alpha set before).
        if (picture.alpha != 255) {
            SDL_SetAlpha(frame, SDL_SRCALPHA, static_cast<Uint8>(picture.alpha & 0xFF));
        }
        const unsigned shown = (frame->flags & SDL_SRCALPHA) ? frame->format->alpha : 255u;
        if (shown == 0) {
            return;
        }
        if (shown != 255) {
            blendPictures(frame, screen, shown);
            return;
        }
    }
    for (const Particle& particle : particles) {
        image->position = particle.position;
        image->draw(screen);
    }
}

void ParticleEmitter::blendPictures(SDL_Surface* frame, SDL_Surface* screen, unsigned alpha)
{
    // SDL's own blit of a colour-keyed picture with a surface alpha takes its generic path, some
    // 150 instructions a pixel, and the fireworks blit 150 pictures a frame. This blends the same
    // way SDL blends 16-bit pictures without a key: 5 bits of the alpha, all channels at once.
    // The picture's visible pixels are gathered once per draw, as runs of spread pixels.
    pictureRuns.clear();
    pictureSpread.clear();
    Image::lock(frame);
    // A converted picture keeps its colour key but not always the flag that says so; the game's
    // pictures are keyed on magenta. Without a key no pixel matches.
    const Uint32 magenta = 0xF81F;
    const bool keyed = (frame->flags & SDL_SRCCOLORKEY) || frame->format->colorkey == magenta;
    const Uint32 key = keyed ? frame->format->colorkey : 0x10000;
    for (int y = 0; y < frame->h; ++y) {
        const Uint16* row =
            reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(frame->pixels) + y * frame->pitch);
        for (int x = 0; x < frame->w;) {
            if (row[x] == key) {
                ++x;
                continue;
            }
            PictureRun run{y, x, 0, pictureSpread.size(), 0};
            for (; x < frame->w && row[x] != key; ++x) {
                pictureSpread.push_back(spread565(row[x]));
                ++run.length;
            }
            pictureRuns.push_back(run);
        }
    }
    Image::unlock(frame);

    const Uint32 a = alpha >> 3;
    auto blendSpan = [a](Uint16* target, const Uint32* source, int count) {
        for (Uint16* const end = target + count; target != end; ++target) {
            const Uint32 s = *source++;
            const Uint32 d = spread565(*target);
            const Uint32 blended = (d + (((s - d) * a) >> 5)) & kSpread565;
            *target = static_cast<Uint16>(blended | blended >> 16);
        }
    };
    const PixelAccess::ClipEdges clip(screen->clip_rect);
    Image::lock(screen);
    Uint8* const pixels = static_cast<Uint8*>(screen->pixels);
    const int pitch = screen->pitch;
    for (PictureRun& run : pictureRuns) {
        run.offset = run.y * pitch + run.x * 2;
    }
    for (const Particle& particle : particles) {
        // Positions reach SDL as 16-bit rectangle coordinates.
        const int px = static_cast<Sint16>(particle.position.x);
        const int py = static_cast<Sint16>(particle.position.y);
        if (px >= clip.left && py >= clip.top && px + frame->w <= clip.right &&
            py + frame->h <= clip.bottom) {
            // The whole picture shows: no run needs clipping.
            Uint8* const corner = pixels + py * pitch + px * 2;
            for (const PictureRun& run : pictureRuns) {
                blendSpan(reinterpret_cast<Uint16*>(corner + run.offset), pictureSpread.data() + run.first,
                          run.length);
            }
            continue;
        }
        for (const PictureRun& run : pictureRuns) {
            const int y = py + run.y;
            const int left = px + run.x;
            int from = 0;
            int to = 0;
            if (clip.clipRun(left, y, run.length, from, to)) {
                blendSpan(reinterpret_cast<Uint16*>(pixels + y * pitch) + from,
                          pictureSpread.data() + run.first + (from - left), to - from);
            }
        }
    }
    Image::unlock(screen);
}

void ParticleEmitter::release()
{
    image.reset();
    particles.clear();
    trueAlpha = 255;
    writtenAlpha = 255;
}
