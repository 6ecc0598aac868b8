#include "input/Controls.h"

#include "input/ButtonMap.h"

#include <cstdio>

namespace {
// Flags in declaration order, so a Flag number finds its member.
constexpr bool Controls::*kFlags[Controls::FLAG_COUNT] = {
    &Controls::start, &Controls::select, &Controls::up, &Controls::down, &Controls::left,
    &Controls::right, &Controls::upLeft, &Controls::upRight, &Controls::downLeft,
    &Controls::downRight, &Controls::a, &Controls::b, &Controls::x, &Controls::y,
    &Controls::l, &Controls::r, &Controls::volumeUp, &Controls::volumeDown, &Controls::click,
};

#ifndef HELIXIR_HANDHELD
// The handheld has no keyboard: its build handles no key events.
bool isFullscreenToggle(const SDL_keysym& k)
{
    return k.sym == SDLK_F11 || (k.sym == SDLK_RETURN && (k.mod & KMOD_ALT));
}
#endif
} // namespace

Controls::Controls() : joystick(nullptr), event(), closeRequested(false)
{
    if (SDL_NumJoysticks() > 0) {
        joystick = SDL_JoystickOpen(0);
        if (!joystick) {
            std::fprintf(stderr, "Couldn't open joystick 0: %s\n", SDL_GetError());
        }
    }
    reset();
}

bool& Controls::flag(Flag f)
{
    return this->*kFlags[f];
}

bool Controls::flag(Flag f) const
{
    return this->*kFlags[f];
}

void Controls::update()
{
    while (SDL_PollEvent(&event)) {
        handle(event);
    }
}

void Controls::reset()
{
    while (SDL_PollEvent(&event)) {
        // Dropped, except a request to close the window, which must not get lost.
        if (event.type == SDL_QUIT) {
            closeRequested = true;
        }
    }
    for (auto member : kFlags) {
        this->*member = false;
    }
}

void Controls::handle(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        const Flag f = ButtonMap::joystickButton(e.jbutton.button);
        if (f != NO_FLAG) {
            flag(f) = (e.type == SDL_JOYBUTTONDOWN);
        }
        break;
    }
#ifndef HELIXIR_HANDHELD
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.type == SDL_KEYDOWN && isFullscreenToggle(e.key.keysym)) {
            if (SDL_Surface* screen = SDL_GetVideoSurface()) {
                SDL_WM_ToggleFullScreen(screen);
            }
            break;
        }
        const Flag f = ButtonMap::key(e.key.keysym.sym);
        if (f != NO_FLAG) {
            flag(f) = (e.type == SDL_KEYDOWN);
        }
        break;
    }
    case SDL_JOYAXISMOTION:
        setStickAxis(e.jaxis.axis, e.jaxis.value);
        break;
#endif
    case SDL_QUIT:
        closeRequested = true;
        break;
    default:
        break;
    }
}

void Controls::setStickAxis(int axis, int value)
{
    const bool negative = value < -ButtonMap::kAxisDeadZone;
    const bool positive = value > ButtonMap::kAxisDeadZone;
    switch (axis) {
    case 0: // left stick, horizontal
        left = negative;
        right = positive;
        break;
    case 1: // left stick, vertical
        up = negative;
        down = positive;
        break;
    case 4: // left trigger
        volumeDown = positive;
        break;
    case 5: // right trigger
        volumeUp = positive;
        break;
    default:
        break;
    }
}
