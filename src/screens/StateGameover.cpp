#include "screens/StateGameover.h"

#include "audio/Volume.h"
#include "engine/Platform.h"
#include "screens/ScreenParams.h"

#include <cstddef>
#include <cstdint>

namespace
{
constexpr int kSnapshotAlpha = 64;     // the last game frame at a quarter of its brightness
constexpr std::size_t kNameLength = 3; // letters of a name in the table

struct Firework {
    FadingBurst burst;
    const char* picture; // folder under "images/", or null for pixel particles
};

const Firework kFireworks[StateGameover::FIREWORK_COUNT] = {
    {{200, 25, {160, 120}, {3, 3}, Colour(255, 128, 0), -2, 2, 0}, nullptr},
    {{100, 50, {160, 120}, {2, 2}, Colour(0, 0, 255), -2, 3, 0}, nullptr},
    {{50, 100, {160, 120}, {1, 1}, Colour(0, 0, 255), -2, 4, 0}, nullptr},
    {{50, 100, {160, 180}, {1, 1}, Colour(255, 255, 255), -2, 6, -1}, "red/14"},
    {{50, 100, {160, 180}, {1, 1}, Colour(255, 255, 255), -2, 4, -1}, "green/14"},
    {{50, 50, {160, 180}, {1, 1}, Colour(255, 255, 255), -2, 5, -1}, "blue/14"},
    {{40, 150, {160, 180}, {3, 1}, Colour(255, 255, 255), -1, 6, -1}, nullptr},
};

// The first three fireworks wander: a new colour and origin at each burst.
constexpr std::size_t kWanderingFireworks = 3;
// The last one changes its colour all the time.
constexpr std::size_t kFlickeringFirework = 6;

void drawAt(Font& font, SDL_Surface* screen, int x, int y, const Colour& colour, const std::string& text)
{
    font.setOrigin(x, y);
    font.setColour(colour);
    font.draw(screen, text);
}
} // namespace

StateGameover::StateGameover() : entering(false), snapshotPending(true), letter('A')
{
    fireworks.resize(FIREWORK_COUNT);
    for (int i = 0; i < FIREWORK_COUNT; ++i) {
        const Firework& f = kFireworks[i];
        ParticleEmitter& emitter = fireworks[static_cast<std::size_t>(i)];
        emitter.configure(f.burst);
        if (f.picture) {
            emitter.image = std::make_unique<Entity>();
            emitter.image->load(std::string("images/") + f.picture + ".png");
            emitter.image->image.convertOnDraw = true;
        }
    }
}

StateGameover::~StateGameover()
{
    leave();
}

int StateGameover::finalScore() const
{
    return ScreenParams::score(params);
}

void StateGameover::enter()
{
    entering = finalScore() != 0;
    table.load(SCORE_FILE);
    if (!entering) {
        return;
    }
    if (static_cast<std::uint32_t>(finalScore()) < table.scores[HighScoreTable::SCORE_COUNT - 1]) {
        entering = false;
        return;
    }
    entryFont.load("font/bip.ttf", 25);
    entryFont.setOrigin(30, 20);
    entryFont.setColour(Colour(WHITE));
    blurp.load("sounds/blurp.wav");
    plague.load("sounds/plague.wav");
    music.load(std::string("music/") + "bubbles.xm");
    music.play();
    Random::reseedFromClock();
    Platform::nameEntry(true);
}

void StateGameover::handleInput()
{
    controls.update();
    Volume::applyButtons(controls, music);

    if (entering) {
        if (controls.up && letter <= 'Y') {
            ++letter;
            controls.reset();
        }
        if (controls.down && letter > 'A') {
            --letter;
            controls.reset();
        }
        if (controls.b) {
            name += letter;
            blurp.play();
            controls.reset();
        } else if (controls.x) {
            if (!name.empty()) {
                name.pop_back();
                plague.play();
            }
            controls.reset();
        }
        if (controls.closeRequested) {
            // The window is closing or the process was asked to end: the program ends after
            // this frame.
            storeBeforeTheEnd();
        }
        return;
    }
    if (controls.b || controls.start) {
        ScreenParams::setBackToTitle(params);
        next = STATE_TITLE;
        change = true;
    }
}

Colour StateGameover::randomColour()
{
    random.setRange(20, 255);
    const int r = random.nextInt();
    const int g = random.nextInt();
    const int b = random.nextInt();
    return Colour(r, g, b);
}

void StateGameover::update()
{
    if (entering) {
        for (std::size_t i = 0; i < fireworks.size(); ++i) {
            ParticleEmitter& emitter = fireworks[i];
            if (emitter.burstDone) {
                emitter.restart();
                if (i < kWanderingFireworks) {
                    emitter.colour = randomColour();
                    random.setRange(20, 220);
                    const int x = random.nextInt();
                    const int y = random.nextInt();
                    emitter.setOrigin(x, y);
                }
            }
            if (fireworks.size() > kFlickeringFirework) {
                fireworks[kFlickeringFirework].colour = randomColour();
            }
            emitter.update();
        }
    }
    if (entering && name.size() > kNameLength) {
        storeEntry();
    }
    Volume::soundsFollowMusic({blurp, plague});
}

void StateGameover::storeEntry()
{
    entering = false;
    Platform::nameEntry(false);
    if (name.size() > kNameLength) {
        name.resize(kNameLength); // the fourth letter only confirms the three before it
    }
    table.store(SCORE_FILE, name, static_cast<std::uint32_t>(finalScore()));
}

void StateGameover::storeBeforeTheEnd()
{
    if (name.size() < kNameLength) {
        name += letter;
    }
    storeEntry();
}

void StateGameover::endingAtOnce()
{
    if (entering) {
        storeBeforeTheEnd();
    }
}

void StateGameover::drawNameEntry(SDL_Surface* screen)
{
    if (snapshotPending) {
        // The screen still shows the last frame of the game.
        background.capture(screen);
        background.setAlpha(kSnapshotAlpha);
        snapshotPending = false;
        // Dimmed over black it looks the same in every frame: blend it once and keep the result.
        SDL_FillRect(screen, nullptr, 0);
        background.draw(screen);
        dimmedBackground.capture(screen);
    }
    // The dimmed snapshot is opaque and as large as the screen, so it covers every pixel: the
    // black fill is needed only when there is none (no memory for it).
    if (!dimmedBackground.snapshot) {
        SDL_FillRect(screen, nullptr, 0);
    }
    dimmedBackground.draw(screen);
    for (ParticleEmitter& emitter : fireworks) {
        emitter.draw(screen);
    }
    std::string shown = "   ";
    shown[0] = letter;
    drawAt(entryFont, screen, 30, 20, Colour(YELLOW), shown);
    drawAt(entryFont, screen, 40, 50, Colour(WHITE), name);
    entryFont.setOrigin(50, 80);
    entryFont.setColour(Colour(BLUE));
    entryFont.drawNumber(screen, finalScore());
    drawAt(entryFont, screen, 70, 180, Colour(ORANGE), "Congratulations!");
}

void StateGameover::draw(SDL_Surface* screen)
{
    if (entering) {
        drawNameEntry(screen);
    } else {
        SDL_FillRect(screen, nullptr, 0);
        table.draw(screen);
    }
}

void StateGameover::leave()
{
    blurp.free();
    music.free();
    plague.free();
    for (ParticleEmitter& emitter : fireworks) {
        emitter.release();
    }
    fireworks.clear();
}
