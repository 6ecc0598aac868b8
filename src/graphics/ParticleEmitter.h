#pragma once
#include "core/base/Point.h"
#include "core/base/Random.h"
#include "graphics/Colour.h"
#include "graphics/Entity.h"
#include "graphics/Particle.h"

#include <SDL.h>
#include <cstdint>
#include <memory>
#include <vector>

// A burst of particles: they start together at the origin with random velocities, fall, tremble,
// darken (pixels) or flicker (a shared picture), and start again from the origin when they leave
// the bounds. When the last particle's life has run out the burst is done and the owner restarts
// it. Owners configure an emitter through its public members.
//
// An emitter owns its picture, so it can be moved (the screens keep emitters in a vector) but not
// copied.
// The settings of a fading burst as the screens table them.
struct FadingBurst {
    int particles;
    int life;
    Point origin;
    Point spread;
    Colour colour;
    int fadeStep;
    int jitter;
    int gravity;
};

class ParticleEmitter
{
  public:
    std::vector<Particle> particles; // in drawing order
    Point origin;                    // where particles start and restart
    std::unique_ptr<Entity> image;   // every particle is drawn as this picture; null: as a pixel
    int life = 10;                   // updates a starting particle lives
    int gravity = 0;                 // of a starting particle
    int jitter = 0;                  // of a starting particle
    Colour colour{255, 255, 255};    // of a starting particle
    Point spread{6, 6};              // starting velocity in [-spread.x, spread.x] x [-spread.y, spread.y]
    Random random;                   // draws starting velocities
    bool fade = false;               // darken the pixels, or move the picture's alpha, every update
    bool burstDone = false;          // the last particle's life has run out; restart() clears it
    int fadeStep = 0;                // brightness or alpha change per particle and update
    Point boundsMax{320, 240};       // a particle is in flight while inside these bounds (inclusive)
    Point boundsMin{0, 0};

    ParticleEmitter();
    ~ParticleEmitter();
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;
    ParticleEmitter(ParticleEmitter&&) noexcept = default;
    ParticleEmitter& operator=(ParticleEmitter&&) noexcept = default;

    // Makes the list exactly n long: extra particles go from the end, new ones are copies of a
    // fresh Particle (life 0, at (0, 0), white). A negative n empties the list.
    void setParticleCount(int n);
    void setLife(int n) { life = n; }
    void setOrigin(int x, int y) { origin = Point(x, y); }
    // Takes the burst's settings, fading on.
    void configure(const FadingBurst& burst);

    // Starts every particle again from the origin and clears burstDone.
    void restart();
    void update();
    // Pixels go straight into the locked surface; pixels outside it are skipped.
    void draw(SDL_Surface* screen);
    // Frees the picture and removes every particle.
    void release();

    // The picture's alpha keeps moving by fadeStep for every particle and update, without end.
    // The picture is given an int that stands for that unbounded value: the same value while it
    // lies within [-ALPHA_LIMIT, ALPHA_LIMIT], otherwise one beyond the limit on the same side
    // with the same low 8 bits. The picture therefore shows the same transparency, is skipped
    // exactly when the true value is 0 and keeps the surface's alpha exactly when it is 255.
    static constexpr std::int64_t ALPHA_LIMIT = 65536;
    static int shownAlpha(std::int64_t trueAlpha);

  private:
    void start(Particle& particle);
    void movePictureAlpha(std::int64_t change);
    void drawPictures(SDL_Surface* screen);
    void blendPictures(SDL_Surface* frame, SDL_Surface* screen, unsigned alpha);

    // The picture's alpha without bounds, and the value last written to the picture.
    std::int64_t trueAlpha = 255;
    int writtenAlpha = 255;

    // The visible pixels of the picture while it is blended: runs of a row, and their pixels.
    struct PictureRun {
        int y;
        int x;
        int length;
        std::size_t first; // in pictureSpread
        int offset;        // of its first pixel from the picture's corner on the screen, in bytes
    };
    std::vector<PictureRun> pictureRuns;
    std::vector<Uint32> pictureSpread;
};
