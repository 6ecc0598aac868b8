/*
 * Runs the credits screen. enter() loads the credits lines and decodes each one. It also sets up
 * the page timer, font, looping music, avatar pictures and two particle fountains. Each frame,
 * handleInput() reads the buttons, update() advances the timer and pages and moves the text,
 * fountains and avatars, and draw() paints them. page is the index of the line shown. When the
 * credits file fails to load, missingCredits is set: update() returns to the title at once and
 * draw() only clears the screen. leave() frees everything, and the destructor calls it too.
 */
#include "screens/StateCredits.h"

#include "audio/Volume.h"
#include "core/data/CreditsPages.h"

#include <cstdio>
#include <string>

namespace
{
constexpr const char* kCreditsFile = "credits.crd";
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;
constexpr int kAvatarX = 160;
constexpr int kAvatarY = 45;
constexpr int kFadeMs = 4000;

// Both start at the centre; the text moves them from the first update on.
const FadingBurst kFountains[StateCredits::FOUNTAIN_COUNT] = {
    {80, 10, {kScreenWidth / 2, kScreenHeight / 2}, {3, 3}, Colour(255, 128, 0), -2, 2, 1},
    {80, 15, {kScreenWidth / 2, kScreenHeight / 2}, {2, 2}, Colour(0, 0, 255), -2, 3, 1},
};
} // namespace

// closingRect starts as a 4 by 4 box around the screen centre (160, 120) and grows on the last
// page. pictureOf starts at -1, meaning no picture of its own.
StateCredits::StateCredits()
    : movingUp(false), closingRect{158, 118, 162, 122}, page(0), frameColour(255, 255, 255), fullClear(true),
      fireworksVisible(true), missingCredits(false)
{
    pictureOf.fill(-1);
}

StateCredits::~StateCredits()
{
    leave();
}

bool StateCredits::onLastPage() const
{
    const std::size_t count = lines.lineCount();
    // The empty-count case is checked first because count - 1 would wrap around for an unsigned
    // zero.
    return count == 0 || static_cast<std::size_t>(page) >= count - 1;
}

void StateCredits::enter()
{
    // Returning here leaves the timer, font, music and avatars unset. update() then leaves before
    // touching them.
    if (!lines.load(kCreditsFile, CREDITS_MAX_PAGES)) {
        std::fprintf(stderr, "Error loading file %s\n", kCreditsFile);
        missingCredits = true;
        return;
    }
    for (std::size_t i = 0; i < lines.lineCount(); ++i) {
        lines.setLine(i, scrambler.decode(lines.lineAt(i)));
    }

    pageTimer.unit = SECOND;
    pageTimer.applyUnit();
    pageTimer.count = 3;
    pageTimer.reload = 3;

    font.load("font/AlphaMaleModern.ttf", 16);
    font.setAdvance(false);
    textPos = Point(10, 110);
    font.setCursor(textPos.x, textPos.y);
    font.setColour(Colour(WHITE));

    Random::reseedFromClock();
    random.setRange(0, 255);

    music.load(std::string("music/") + "morvane-psychedelic_waves.xm");
    music.setLoop(true);
    music.play();

    // Animated entries keep pictureOf -1, which drawAvatar takes to mean animatedAvatar. Its
    // frames load only once, for the first animated entry met.
    for (std::size_t i = 0; i < AVATAR_TABLE.size(); ++i) {
        const AvatarEntry& entry = AVATAR_TABLE[i];
        if (entry.animated) {
            if (animatedAvatar.image.frameCount() == 0) {
                for (int frame = 1; frame <= AVATAR_ANIMATION_FRAMES; ++frame) {
                    animatedAvatar.load(avatarFramePath(entry, frame));
                }
            }
            continue;
        }
        // Patterns that share a picture share its entry.
        for (std::size_t j = 0; j < i; ++j) {
            if (!AVATAR_TABLE[j].animated && std::string(AVATAR_TABLE[j].picture) == entry.picture) {
                pictureOf[i] = pictureOf[j];
                break;
            }
        }
        if (pictureOf[i] < 0) {
            pictureOf[i] = static_cast<int>(pictures.size());
            pictures.emplace_back(kAvatarX, kAvatarY);
            pictures.back().load(entry.picture);
            pictures.back().image.convertOnDraw = true;
        }
    }
    animatedAvatar.timer.unit = FPS15;
    animatedAvatar.timer.applyUnit();
    animatedAvatar.loops = -1;
    animatedAvatar.image.convertOnDraw = true;
    animatedAvatar.position = Point(kAvatarX, kAvatarY);

    fireworks.resize(FOUNTAIN_COUNT);
    for (int i = 0; i < FOUNTAIN_COUNT; ++i) {
        fireworks[static_cast<std::size_t>(i)].configure(kFountains[i]);
    }
}

void StateCredits::handleInput()
{
    controls.update();
    if (controls.b) {
        pageTimer.count = 0; // the page changes at the timer's next tick
    }
    // Start returns to the title whether or not B also skipped the page.
    Volume::applyButtons(controls, music);
    if (controls.start) {
        next = STATE_TITLE;
        change = true;
    }
}

void StateCredits::nextPage()
{
    fullClear = true;
    random.setRange(0, 255);
    int r, g, b;
    do {
        r = random.nextInt();
        g = random.nextInt();
        b = random.nextInt();
    } while (r <= 20 && g <= 20 && b <= 20); // never too dark to read on black
    font.setColour(Colour(r, g, b));
    frameColour = Colour(r, g, b);
    pageTimer.count = 4;
    // When the timer runs out on the last page, the screen returns to the title instead of
    // advancing.
    if (!onLastPage()) {
        ++page;
    } else {
        next = STATE_TITLE;
        change = true;
    }
}

void StateCredits::moveText()
{
    // The text moves 4 pixels down while count is odd and 4 up while it is even, so it bobs as the
    // timer counts.
    textPos.y += (pageTimer.count & 1) ? 4 : -4;
    const int h = font.lastHeight;
    // Because of the unsigned cast, a negative y + h also counts as past the bottom and resets y
    // to 1. The second branch only catches a negative y whose text still reaches onto the screen.
    if (static_cast<unsigned>(textPos.y + h) > static_cast<unsigned>(kScreenHeight)) {
        textPos.y = 1;
    } else if (textPos.y < 0) {
        textPos.y = kScreenHeight - h;
    }
    font.cursor = textPos;
}

void StateCredits::runFountains()
{
    if (fireworks.size() < FOUNTAIN_COUNT) {
        return;
    }
    // Fountain 0 follows the start of the text. Fountain 1 sits at 2x + width: with x at 10, that
    // is 10 pixels past a text beginning at 10.
    fireworks[0].origin = textPos;
    // Just beyond the right end of the text.
    fireworks[1].origin = Point(2 * textPos.x + font.lastWidth, textPos.y);
    for (ParticleEmitter& emitter : fireworks) {
        if (emitter.burstDone) {
            emitter.restart();
        }
        // Each fountain gets a new colour every frame, with channels from 20 to 255.
        random.setRange(20, 255);
        const int r = random.nextInt();
        const int g = random.nextInt();
        const int b = random.nextInt();
        emitter.colour = Colour(r, g, b);
        emitter.update();
    }
}

void StateCredits::bobAvatars()
{
    if (pictures.empty()) {
        return;
    }
    Entity& first = pictures.front();
    // Every picture and the animated avatar are placed one pixel off the first picture. The first
    // moves itself when the loop reaches it, and later pictures follow its new position.
    // frameColour shifts once per picture per frame. The direction flips when the first goes above
    // y 7 or its bottom passes 233.
    for (Entity& picture : pictures) {
        if (movingUp) {
            frameColour.r += 1;
            frameColour.g += 2;
            frameColour.b += 3;
            picture.position.y = first.position.y - 1;
            animatedAvatar.position.y = first.position.y - 1;
            if (first.position.y < 7) {
                movingUp = false;
            }
        } else {
            frameColour.r -= 2;
            frameColour.g -= 3;
            frameColour.b -= 4;
            picture.position.y = first.position.y + 1;
            animatedAvatar.position.y = first.position.y + 1;
            if (first.position.y + first.image.height() > 233) {
                movingUp = true;
            }
        }
    }
}

void StateCredits::update()
{
    if (missingCredits) {
        next = STATE_TITLE;
        change = true;
        return;
    }
    pageTimer.tick();
    animatedAvatar.update();
    // nextPage() resets count to 4, so the next page starts a fresh countdown.
    if (pageTimer.count < 0) {
        nextPage();
    }
    moveText();
    // This runs on every frame of the last page. It also hides the fountains, which draw() then
    // skips.
    if (onLastPage()) {
        music.fadeOut(kFadeMs);
        fireworksVisible = false;
    } else {
        runFountains();
    }
    bobAvatars();
}

void StateCredits::drawAvatar(SDL_Surface* screen, const std::string& text)
{
    const int avatar = avatarFor(text);
    if (avatar < 0) {
        return;
    }
    const int picture = pictureOf[static_cast<std::size_t>(avatar)];
    if (picture < 0) {
        animatedAvatar.draw(screen);
    } else if (static_cast<std::size_t>(picture) < pictures.size()) {
        pictures[static_cast<std::size_t>(picture)].draw(screen);
    }
}

void StateCredits::draw(SDL_Surface* screen)
{
    // On the last page the whole screen is cleared every frame. On other pages only the left half
    // is cleared, and the right half is painted over by the noise and frame below.
    if (onLastPage()) {
        fullClear = true;
    }
    if (fullClear) {
        SDL_FillRect(screen, nullptr, 0);
        fullClear = false;
    } else {
        SDL_Rect leftHalf = {0, 0, kScreenWidth / 2, kScreenHeight};
        SDL_FillRect(screen, &leftHalf, 0);
    }

    if (!missingCredits) {
        if (fireworksVisible) {
            for (ParticleEmitter& emitter : fireworks) {
                emitter.draw(screen);
            }
        }
        const std::string text = lines.lineAt(static_cast<std::size_t>(page));
        drawAvatar(screen, text);
        if (onLastPage()) {
            Rect& r = closingRect;
            // Each frame the box widens 2 pixels a side and grows 1 pixel taller a side until an
            // edge reaches 0. From 158, x1 gets there after 79 frames; from 118, y1 gets there
            // after 118.
            if (r.x1 != 0) {
                r.x1 -= 2;
                r.x2 += 2;
            }
            if (r.y1 != 0) {
                r.y1 -= 1;
                r.y2 += 1;
            }
            effect.noise(screen, r.x1, r.y1, r.x2, r.y2, 2);
        } else {
            // The noise amount changes every frame, from 2 to 4.
            random.setRange(2, 4);
            effect.noise(screen, 155, 5, 315, 235, random.nextInt());
            Colour c = frameColour;
            effect.framePattern(screen, 0, 0, kScreenWidth, kScreenHeight, 5, c);
        }
        font.draw(screen, text);
    }
}

void StateCredits::leave()
{
    animatedAvatar.image.free();
    // Halted first: the mixer would otherwise hold the game until a running fade-out is over.
    if (music.track) {
        music.stop();
    }
    music.free();
    for (Entity& picture : pictures) {
        picture.image.free();
    }
    for (ParticleEmitter& emitter : fireworks) {
        emitter.release();
    }
    // Emptying fireworks makes runFountains() return at once until enter() resizes it.
    fireworks.clear();
}
