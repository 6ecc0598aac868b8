#include "screens/StateTitle.h"

#include "audio/Volume.h"
#include "util/Clock.h"

#include <string>

namespace {
constexpr int kArrowX = 10;
constexpr int kLineX = 50;
constexpr Uint32 kSplashMs = 5000;

struct Line {
    const char* text;
    int y;
};
constexpr Line kMainMenu[] = {{"Start", 80}, {"Demo", 110}, {"Hi Scores", 140}, {"Credits", 170}, {"Quit", 200}};

std::string picture(const std::string& name)
{
    return "images/" + name + ".png";
}

std::string sound(const std::string& name)
{
    return "sounds/" + name + ".wav";
}

// Arrow moves: the main menu has five lines; every other mode uses four (80 to 170), so an
// arrow left at 200 by Start on "Quit" stays there.
int arrowUp(int mode, int y)
{
    if (mode == StateTitle::MODE_MAIN_MENU) {
        switch (y) {
        case 80: return 200;
        case 110: return 80;
        case 140: return 110;
        case 170: return 140;
        case 200: return 170;
        default: return y;
        }
    }
    switch (y) {
    case 80: return 170;
    case 110: return 80;
    case 140: return 110;
    case 170: return 140;
    default: return y;
    }
}

int arrowDown(int mode, int y)
{
    if (mode == StateTitle::MODE_MAIN_MENU) {
        switch (y) {
        case 80: return 110;
        case 110: return 140;
        case 140: return 170;
        case 170: return 200;
        case 200: return 80;
        default: return y;
        }
    }
    switch (y) {
    case 80: return 110;
    case 110: return 140;
    case 140: return 170;
    case 170: return 80;
    default: return y;
    }
}
} // namespace

StateTitle::StateTitle() : mode(MODE_MAIN_MENU), showSplash(false) {}

StateTitle::~StateTitle()
{
    leave();
}

void StateTitle::buildMainMenu()
{
    for (const Line& line : kMainMenu) {
        menu.addItem(MenuItem(line.text, Point(kLineX, line.y), 255, 255, 255));
    }
}

void StateTitle::buildSelection()
{
    menu.addItem(MenuItem("Choose Your Helixir", Point(kLineX, 50), 255, 255, 255));
    menu.addItem(MenuItem("Strength", Point(kLineX, 80), 255, 0, 0));
    menu.addItem(MenuItem("Speed", Point(kLineX, 110), 0, 0, 255));
    menu.addItem(MenuItem("Poison", Point(kLineX, 140), 0, 255, 0));
    menu.addItem(MenuItem("Back", Point(kLineX, 170), 255, 255, 255));
}

void StateTitle::enter()
{
    params.resize(2);

    titlePicture.load(picture("title2"));
    titlePicture.image.convertOnDraw = true;
    splashPicture.load(picture("gp2xsplash"));

    music.load("music/forbidden_water.mod");
    music.setLoop(true);
    music.play();

    showSplash = true;

    menu = Menu("Main Menu", "Start", Point(kLineX, 80), Point(kLineX, 80), Colour(WHITE));
    menu.loadFont("font/Tessel.ttf", 24);
    for (size_t i = 1; i < sizeof kMainMenu / sizeof kMainMenu[0]; ++i) {
        menu.addItem(MenuItem(kMainMenu[i].text, Point(kLineX, kMainMenu[i].y), 255, 255, 255));
    }

    arrow.position = Point(kArrowX, 80);
    arrow.load(picture("arrow"));
    arrow.image.convertOnDraw = true;

    selectSound.load(sound("blurp"));
    backSound.load(sound("plague"));
    moveSound.load(sound("bloop"));
}

void StateTitle::startGame(int character, int demo)
{
    params[0] = StateParam();
    params[0].intValue = character;
    params[1] = StateParam();
    params[1].intValue = demo;
    next = STATE_MAIN;
    change = true;
}

void StateTitle::update()
{
    Volume::soundsFollowMusic(music, {selectSound, backSound, moveSound});

    switch (mode) {
    case MODE_OPEN_SELECTION:
        menu.clearItems();
        buildSelection();
        mode = MODE_SELECTION;
        break;
    case MODE_DEMO:
        startGame(CHARACTER_STRENGTH, 1);
        break;
    case MODE_QUIT:
        next = STATE_NONE;
        quit = true;
        break;
    case MODE_CREDITS:
        next = STATE_CREDITS;
        change = true;
        break;
    case MODE_HIGH_SCORES:
        // A single record tells the game-over screen to show the table only.
        params.resize(1);
        next = STATE_GAMEOVER;
        change = true;
        break;
    default:
        break;
    }
}

void StateTitle::chooseInSelection()
{
    switch (arrow.position.y) {
    case 80: startGame(CHARACTER_STRENGTH, 0); break;
    case 110: startGame(CHARACTER_SPEED, 0); break;
    case 140: startGame(CHARACTER_POISON, 0); break;
    case 170:
        menu.clearItems();
        buildMainMenu();
        mode = MODE_MAIN_MENU;
        arrow.position.y = 80;
        controls.reset();
        break;
    default: break;
    }
}

void StateTitle::handleInput()
{
    controls.update();

    if (controls.up) {
        moveSound.play();
        const int y = arrowUp(mode, arrow.position.y);
        if (y != arrow.position.y) {
            arrow.position.y = y;
            controls.reset();
        }
    }
    if (controls.down) {
        moveSound.play();
        const int y = arrowDown(mode, arrow.position.y);
        if (y != arrow.position.y) {
            arrow.position.y = y;
            controls.reset();
        }
    }
    if (controls.b) {
        selectSound.play();
        if (mode == MODE_MAIN_MENU) {
            switch (arrow.position.y) {
            case 80: mode = MODE_OPEN_SELECTION; break;
            case 110: mode = MODE_DEMO; break;
            case 140: mode = MODE_HIGH_SCORES; break;
            case 170: mode = MODE_CREDITS; break;
            case 200: mode = MODE_QUIT; break;
            default: break;
            }
            controls.reset();
        }
        if (mode == MODE_SELECTION) {
            chooseInSelection();
        }
    }
    if (controls.start) {
        mode = MODE_OPEN_SELECTION;
    }
    if (controls.x) {
        backSound.play();
        menu.clearItems();
        buildMainMenu();
        mode = MODE_MAIN_MENU;
        arrow.position.y = 80;
    }
    Volume::applyButtons(controls, music);
}

void StateTitle::draw(SDL_Surface* screen)
{
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 147, 160, 206));
    if (showSplash) {
        splashPicture.image.convertOnDraw = true;
        splashPicture.draw(screen);
        SDL_Flip(screen);
        Clock::current().delay(kSplashMs);
        showSplash = false;
    }
    titlePicture.draw(screen);
    menu.draw(screen);
    arrow.draw(screen);

    Uint8* pixels = static_cast<Uint8*>(screen->pixels);
    mmuHack.flushCache(pixels, pixels + screen->h * screen->pitch);
    SDL_Flip(screen);
}

void StateTitle::leave()
{
    arrow.image.free();
    splashPicture.image.free();
    music.free();
    titlePicture.image.free();
    selectSound.free();
    backSound.free();
    moveSound.free();
}
