/*
 * Draws the game's pause menu over a copy of the replay's last frame, and turns the menu's choices
 * into state changes. The destructor calls leave, so the copied frame and the arrow image are
 * freed even when leave was not called.
 */
#include "app/ReplayPause.h"

#include "audio/Volume.h"
#include "ui/PauseMenu.h"

ReplayPause::~ReplayPause()
{
    leave();
}

void ReplayPause::enter()
{
    PauseMenu::load(menu, arrow);
}

void ReplayPause::leave()
{
    arrow.image.free();
    frame.reset();
}

void ReplayPause::close(int nextState)
{
    next = nextState;
    change = true;
}

void ReplayPause::handleInput()
{
    controls.update();
    Volume::applyButtons(controls, music);
    if (controls.start) {
        controls.reset();
        close(STATE_NONE);
        return;
    }
    switch (PauseMenu::handleButtons(controls, arrow, true)) {
    case PauseMenu::RESUME: close(STATE_NONE); break;
    case PauseMenu::QUIT_TO_TITLE: close(STATE_TITLE); break;
    case PauseMenu::QUIT_GAME:
        next = STATE_NONE;
        quit = true;
        break;
    case PauseMenu::NONE: break;
    }
}

void ReplayPause::draw(SDL_Surface* screen)
{
    // The frame is copied only at the first draw, so later draws show the replay under the panel,
    // not the panel over itself.
    if (!frame) {
        frame.reset(SDL_ConvertSurface(screen, screen->format, SDL_SWSURFACE));
    }
    if (frame) {
        SDL_BlitSurface(frame, nullptr, screen, nullptr);
    }
    PauseMenu::drawPanel(screen, arrow, menu);
}
