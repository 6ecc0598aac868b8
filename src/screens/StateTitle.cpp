/*
 * The title screen: on entry a splash picture is shown once, then the title picture, a menu and an
 * arrow that moves between fixed line heights. Input only sets a mode, and update() acts on it:
 * opening the character selection, starting a game or demo, or switching to the credits, the
 * high-score table or quitting. The main menu and the selection share one Menu, cleared and
 * rebuilt at each switch, and the arrow's y decides what b chooses.
 */
#include "screens/StateTitle.h"

#include "audio/Volume.h"
#include "core/base/Clock.h"
#include "engine/Engine.h"
#include "screens/ScreenParams.h"
#include "ui/ArrowLines.h"

#include <algorithm>
#include <string>

namespace
{
constexpr int kArrowX = 10;
constexpr int kLineX = 50;
constexpr std::uint32_t kSplashMs = 5000;
// The splash waits in slices this long, looking for a close request between them.
constexpr std::uint32_t kSplashSliceMs = 10;

struct Line {
    const char* text;
    int y;
};
// These heights match kMainMenuLines, so an arrow's y turns into the index of its line.
constexpr Line kMainMenu[] = {
    {"Start", 80}, {"Demo", 110}, {"Hi Scores", 140}, {"Credits", 170}, {"Quit", 200}};

std::string picture(const std::string& name)
{
    return "images/" + name + ".png";
}

std::string sound(const std::string& name)
{
    return "sounds/" + name + ".wav";
}

// The arrow's lines: the main menu has five; every other mode uses four (80 to 170), so an
// arrow left at 200 by Start on "Quit" stays there.
constexpr int kMainMenuLines[] = {80, 110, 140, 170, 200};
// In the selection: Strength 80, Speed 110, Poison 140, Back 170.
constexpr int kFourLines[] = {80, 110, 140, 170};

ArrowLines arrowLines(int mode)
{
    return mode == StateTitle::MODE_MAIN_MENU ? ArrowLines(kMainMenuLines) : ArrowLines(kFourLines);
}

// What choosing each line of the main menu, and of the character selection, does.
constexpr int kMainMenuModes[] = {StateTitle::MODE_OPEN_SELECTION, StateTitle::MODE_DEMO,
                                  StateTitle::MODE_HIGH_SCORES, StateTitle::MODE_CREDITS,
                                  StateTitle::MODE_QUIT};
// Indexed by the selection line, 0 to 2, in the order Strength, Speed, Poison.
constexpr int kCharacters[] = {StateTitle::CHARACTER_STRENGTH, StateTitle::CHARACTER_SPEED,
                               StateTitle::CHARACTER_POISON};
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

    // Set at every entry, so each return to the title shows the splash again.
    showSplash = true;

    menu = Menu("Main Menu", "Start", Point(kLineX, 80), Point(kLineX, 80), Colour(WHITE));
    menu.loadFont("font/Tessel.ttf", 24);
    // "Start" is named in the constructor, so the loop adds the other four lines from index 1.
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
    ScreenParams::setGame(params, character, demo != 0);
    next = STATE_MAIN;
    change = true;
}

void StateTitle::update()
{
    Volume::soundsFollowMusic(music, {selectSound, backSound, moveSound});

    // Modes set by handleInput() take effect here; MODE_OPEN_SELECTION rebuilds the menu and
    // becomes MODE_SELECTION so the rebuild happens once.
    switch (mode) {
    case MODE_OPEN_SELECTION:
        menu.clearItems();
        buildSelection();
        mode = MODE_SELECTION;
        break;
    case MODE_DEMO: startGame(CHARACTER_STRENGTH, 1); break;
    case MODE_QUIT:
        next = STATE_NONE;
        quit = true;
        break;
    case MODE_CREDITS:
        next = STATE_CREDITS;
        change = true;
        break;
    case MODE_HIGH_SCORES:
        ScreenParams::setTableOnly(params);
        next = STATE_GAMEOVER;
        change = true;
        break;
    default: break;
    }
}

void StateTitle::chooseInSelection()
{
    // An arrow at 200, left there by Start on "Quit", is on no line of four: indexOf gives a
    // negative index and b does nothing.
    const int line = ArrowLines(kFourLines).indexOf(arrow.position.y);
    if (line < 0) {
        return;
    }
    if (line < 3) {
        startGame(kCharacters[line], 0);
        return;
    }
    // Back.
    menu.clearItems();
    buildMainMenu();
    mode = MODE_MAIN_MENU;
    arrow.position.y = 80;
    controls.reset();
}

void StateTitle::handleInput()
{
    controls.update();

    if (controls.up) {
        moveSound.play();
        // At the top line above() returns the same y, and the controls are reset only after a real
        // move.
        const int y = arrowLines(mode).above(arrow.position.y);
        if (y != arrow.position.y) {
            arrow.position.y = y;
            controls.reset();
        }
    }
    if (controls.down) {
        moveSound.play();
        const int y = arrowLines(mode).below(arrow.position.y);
        if (y != arrow.position.y) {
            arrow.position.y = y;
            controls.reset();
        }
    }
    if (controls.b) {
        selectSound.play();
        // Choosing "Start" at 80 sets MODE_OPEN_SELECTION, not MODE_SELECTION, so the check below
        // cannot pick a character with the same press.
        if (mode == MODE_MAIN_MENU) {
            const int line = ArrowLines(kMainMenuLines).indexOf(arrow.position.y);
            if (line >= 0) {
                mode = kMainMenuModes[line];
            }
            controls.reset();
        }
        if (mode == MODE_SELECTION) {
            chooseInSelection();
        }
    }
    // Start opens the selection from any mode, including the selection itself, without moving the
    // arrow.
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
    // The splash is presented at once and the frame then blocks for up to five seconds before the
    // title is drawn.
    if (showSplash) {
        splashPicture.image.convertOnDraw = true;
        splashPicture.draw(screen);
        Engine::present(screen);
        waitOutSplash();
        showSplash = false;
    }
    titlePicture.draw(screen);
    menu.draw(screen);
    arrow.draw(screen);
}

void StateTitle::waitOutSplash()
{
    // Short slices, so that the window stays alive and a close request ends the program at
    // once. Only quit events are looked at: keys pressed meanwhile stay queued for the menu.
    Clock& clock = Clock::current();
    const std::uint32_t start = clock.ticks();
    for (;;) {
        // Both values are unsigned 32-bit, so the difference stays right when the tick count
        // wraps.
        const std::uint32_t waited = clock.ticks() - start;
        if (waited >= kSplashMs) {
            return;
        }
        SDL_PumpEvents();
        SDL_Event quitEvent;
        // Peeking leaves the quit event queued, so the usual event handling still sees it.
        if (SDL_PeepEvents(&quitEvent, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0) {
            controls.closeRequested = true;
            return;
        }
        // The last slice is cut short: at 4995 ms waited it sleeps 5 ms.
        clock.delay(std::min(kSplashSliceMs, kSplashMs - waited));
    }
}

void StateTitle::leave()
{
    // Frees what enter() loaded; the destructor calls this as well.
    arrow.image.free();
    splashPicture.image.free();
    music.free();
    titlePicture.image.free();
    selectSound.free();
    backSound.free();
    moveSound.free();
}
