#include "screens/StateMain.h"

#include "audio/Volume.h"
#include "core/base/Clock.h"
#include "screens/ScreenParams.h"
#include "ui/PauseMenu.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// "images/" + directory + the frame number with two digits + ".png", numbers from 1 up.
std::string framePath(const char* directory, int number)
{
    char name[64];
    std::snprintf(name, sizeof name, "images/%s%02d.png", directory, number);
    return name;
}
} // namespace

StateMain::StateMain() : paused(false), pauseChoice(-1)
{
    params.resize(2);
    Random::reseedFromClock();
}

StateMain::~StateMain()
{
    leave();
}

bool StateMain::isDemo() const
{
    return playfield.isDemo();
}

int StateMain::characterFrom(const std::vector<StateParam>& records)
{
    const int character = ScreenParams::character(records);
    return character != 0 ? character : Playfield::kNoCharacter;
}

std::uint32_t StateMain::score() const
{
    return playfield.score.points;
}

void StateMain::loadAnimation(Sprite& sprite, const char* directory, int frames, int loops, bool setsReach)
{
    sprite.image.convertOnDraw = true;
    for (int n = 1; n <= frames; ++n) {
        sprite.load(framePath(directory, n));
    }
    if (setsReach) {
        // The contact distance is the width of the first Strength frame; without that picture
        // the game keeps to the usual 16 pixels rather than read a missing frame.
        const bool loaded = sprite.image.frameCount() > 0 && sprite.image.frames[0] != nullptr;
        const Uint32 w =
            loaded ? static_cast<Uint32>(sprite.image.width()) : Playfield::kFallbackSegmentWidth;
        playfield.reachSquared = w * w;
    }
    sprite.timer.unit = FPS15;
    sprite.timer.applyUnit();
    sprite.loops = loops;
}

void StateMain::enter()
{
    playfield.plagueBanner = false;
    playfield.mutationBanner = false;

    music.load("music/water.ogg");
    music.setLoop(true);
    music.play();

    eatSound.load("sounds/blurp.wav");
    divideSound.load("sounds/bloop.wav");
    plagueSound.load("sounds/plague.wav");

    PauseMenu::load(pauseMenu, arrow);

    loadAnimation(redSprite, "red/", 14, -1, true);
    loadAnimation(playerMarker, "p1/", 10, -1, false);
    loadAnimation(greenSprite, "green/", 14, -1, false);
    loadAnimation(blueSprite, "blue/", 14, -1, false);
    sea.convertOnDraw = true;
    for (int n = 1; n <= 4; ++n) {
        sea.load(framePath("sea/", n));
    }
    sea.timer.unit = FPS15;
    sea.timer.applyUnit();
    sea.loops = -1;
    loadAnimation(plagueSprite, "plague/", 6, 0, false);
    plagueSprite.position = Point(100, 0);
    loadAnimation(mutationSprite, "mutation/", 4, 2, false);
    mutationSprite.position = Point(100, 0);

    // Whether this is a demo is decided here, once: record 1 later carries the score instead.
    playfield.startGame(characterFrom(params), ScreenParams::demo(params));
    if (!isDemo() && !playfield.creatures.empty()) {
        playerMarker.position = playfield.creatures[0].segments[0].position - Point(4, 4);
    }

    hud.load("font/bip.ttf", 16);
    hud.setOrigin(5, 5);
    hud.setAdvance(true);
    hud.setColour(Colour(ORANGE));

    for (auto& q : playfield.quadrants) {
        q.clear();
    }
}

void StateMain::playEvents()
{
    // A sound already sounding is never restarted, so one play per kind of event and frame is
    // what the player hears however many happened.
    PlayfieldEvents& e = playfield.events;
    if (e.eatSounds() > 0) {
        eatSound.play();
        quietFrames = 0;
    }
    if (e.divisions > 0) {
        divideSound.play();
    }
    if (e.plagues > 0 || e.mutations > 0) {
        plagueSound.play();
    }
    if (e.gameOver) {
        ScreenParams::setScore(params, static_cast<int>(e.finalScore));
        next = STATE_GAMEOVER;
        change = true;
    }
    e.clear();
}

void StateMain::update()
{
    redSprite.update();
    blueSprite.update();
    greenSprite.update();
    playerMarker.update();
    sea.update();

    Volume::soundsFollowMusic(music, {eatSound, plagueSound, divideSound});

    if (!paused) {
        playfield.step();
        playEvents();
    } else {
        carryOutPauseChoice();
    }

    if (!playfield.creatures.empty() && !playfield.creatures[0].segments.empty()) {
        playerMarker.position = playfield.creatures[0].segments[0].position - Point(4, 4);
    }

    playfield.populationCheck();
    playEvents();
    updateBanners();
    playfield.divisionPass();
    playEvents();
    if (!paused) {
        restartDemoIfStale();
    }
}

void StateMain::restartDemoIfStale()
{
    // Only a game that started as a demo: a normal game that has just ended counts as a demo
    // for the rest of its last frame, but that frame is the game-over screen's background.
    if (!playfield.demo) {
        return;
    }
    ++quietFrames;
    std::size_t segments = 0;
    for (const Creature& creature : playfield.creatures) {
        segments += creature.segments.size();
    }
    if (playfield.creatures.size() > kDemoMaxCreatures || segments > kDemoMaxSegments ||
        quietFrames > kDemoMaxQuietFrames) {
        quietFrames = 0;
        playfield.startGame();
        plagueSprite.frame = 0;
        mutationSprite.frame = 0;
    }
}

void StateMain::updateBanners()
{
    if (plagueSprite.frame >= plagueSprite.image.frameCount() - 1 && plagueSprite.loops == 0) {
        plagueSprite.frame = 0;
        playfield.plagueBanner = false;
    }
    if (mutationSprite.frame >= mutationSprite.image.frameCount() - 1 && mutationSprite.loops == 0) {
        mutationSprite.frame = 0;
        playfield.mutationBanner = false;
    }
    if (playfield.plagueBanner) {
        plagueSprite.update();
    }
    if (playfield.mutationBanner) {
        mutationSprite.update();
    }
}

void StateMain::carryOutPauseChoice()
{
    switch (pauseChoice) {
    case PauseMenu::RESUME:
        paused = false;
        pauseChoice = PauseMenu::NONE;
        break;
    case PauseMenu::QUIT_TO_TITLE:
        next = STATE_TITLE;
        change = true;
        break;
    case PauseMenu::QUIT_GAME:
        next = STATE_NONE;
        quit = true;
        break;
    default: break;
    }
}

void StateMain::steerPlayer()
{
    if (playfield.creatures.empty()) {
        return;
    }
    Point& v = playfield.creatures[0].velocity;
    const Controls& c = controls;
    // Later rules override earlier ones.
    if (c.up)
        v = Point(0, -1);
    if (c.down)
        v = Point(0, 1);
    if (c.left)
        v = Point(-1, 0);
    if (c.right)
        v = Point(1, 0);
    if (c.upLeft)
        v = Point(-1, -1);
    if (c.upRight)
        v = Point(1, -1);
    if (c.downLeft)
        v = Point(-1, 1);
    if (c.downRight)
        v = Point(1, 1);
    if (c.up && c.left)
        v = Point(-1, -1);
    if (c.up && c.right)
        v = Point(1, -1);
    if (c.down && c.left)
        v = Point(-1, 1);
    if (c.down && c.right)
        v = Point(1, 1);
}

void StateMain::handleInput()
{
    // Leaving the window during a game (another window took the focus, or it was minimised)
    // leaves it paused: a running game gets a Start press, which opens the pause menu, and a
    // paused one drops what was pressed with the loss (a Start or a "Resume" would otherwise
    // resume it). The player comes back to the menu, not to a creature that swam on unsteered,
    // and a recording of the game holds the pause like any other input. A demo plays on.
    using FocusLoss = Controls::FocusLossAction;
    controls.onFocusLoss = isDemo() ? FocusLoss::NOTHING
                           : paused ? FocusLoss::DROP_BUTTONS
                                    : FocusLoss::PRESS_START;
    controls.update();

    if (controls.start) {
        paused = !paused;
        controls.reset();
    }
    if (paused) {
        const PauseMenu::Choice choice =
            PauseMenu::handleButtons(controls, arrow, pauseChoice == PauseMenu::NONE);
        if (choice != PauseMenu::NONE) {
            pauseChoice = choice;
        }
    } else if (!isDemo()) {
        steerPlayer();
    }

    Volume::applyButtons(controls, music);
}

void StateMain::drawSegment(SDL_Surface* screen, const Segment& segment)
{
    Sprite* sprite = nullptr;
    switch (segment.type) {
    case TYPE_STRENGTH: sprite = &redSprite; break;
    case TYPE_POISON: sprite = &greenSprite; break;
    case TYPE_SPEED: sprite = &blueSprite; break;
    default: return;
    }
    sprite->position = segment.position;
    sprite->draw(screen);
}

void StateMain::drawScoreLine(SDL_Surface* screen)
{
    hud.setOrigin(5, 5);
    hud.draw(screen, "Helixirs:");
    hud.drawNumber(screen, static_cast<int>(playfield.creatures.size()));
    hud.draw(screen, " Mult: ");
    hud.drawNumber(screen, static_cast<int>(playfield.score.multiplier));
    hud.draw(screen, "X");
    hud.draw(screen, " Score:");
    hud.drawNumber(screen, static_cast<int>(playfield.score.points));
}

void StateMain::drawPauseOverlay(SDL_Surface* screen)
{
    pauseBackdrop.noise(screen, 45, 90, 255, 190, 1);
    PauseMenu::drawPanel(screen, arrow, pauseMenu);
}

void StateMain::drawBanners(SDL_Surface* screen)
{
    if (playfield.plagueBanner) {
        plagueSprite.draw(screen);
        hud.setOrigin(110, 115);
        hud.setColour(Colour(GREEN));
        hud.draw(screen, "THE PLAGUE!");
        hud.setColour(Colour(ORANGE));
    }
    if (playfield.mutationBanner) {
        mutationSprite.draw(screen);
        hud.setOrigin(110, 115);
        const struct {
            const char* text;
            int preset;
        } pieces[] = {{"MU", GREEN}, {"TA", RED}, {"TI", BLUE}, {"ON", PURPLE}, {"!!", ORANGE}};
        for (const auto& piece : pieces) {
            hud.setColour(Colour(piece.preset));
            hud.draw(screen, piece.text);
        }
    }
}

void StateMain::draw(SDL_Surface* screen)
{
    // White where there is no sea; the sea's pictures usually cover the whole screen.
    if (!sea.hidesAll(sea.frame, screen, sea.getX(), sea.getY())) {
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 255, 255, 255));
    }
    sea.draw(screen);
    if (!playfield.pickupTaken && playfield.pickup) {
        drawSegment(screen, *playfield.pickup);
    }
    for (const Creature& creature : playfield.creatures) {
        for (const Segment& segment : creature.segments) {
            drawSegment(screen, segment);
        }
    }
    if (!isDemo()) {
        playerMarker.draw(screen);
    }
    drawScoreLine(screen);
    if (paused) {
        drawPauseOverlay(screen);
    }
    drawBanners(screen);
}

void StateMain::leave()
{
    arrow.image.free();
    blueSprite.image.free();
    greenSprite.image.free();
    playerMarker.image.free();
    redSprite.image.free();
    sea.free();
    mutationSprite.image.free();
    plagueSprite.image.free();
    music.free();
    eatSound.free();
    plagueSound.free();
    divideSound.free();
    playfield.clear();
}
