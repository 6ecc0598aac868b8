/*
 * Default behaviour for a screen: black fill, no update, and quitting when L, R and Start are held
 * together.
 */
#include "engine/BaseState.h"

BaseState::BaseState() : quit(false), change(true), next(STATE_NONE) {}

BaseState::~BaseState() = default;

void BaseState::draw(SDL_Surface* screen)
{
    // A null rectangle fills the whole surface; pixel value 0 is black.
    SDL_FillRect(screen, nullptr, 0);
}

void BaseState::update() {}

void BaseState::handleInput()
{
    controls.update();
    // All three held together quit with next STATE_NONE, so no other screen follows.
    if (controls.l && controls.r && controls.start) {
        next = STATE_NONE;
        quit = true;
    }
}

void BaseState::enter() {}

void BaseState::leave() {}

std::uint32_t BaseState::score() const
{
    return 0;
}

void BaseState::endingAtOnce() {}
