#include "input/Controls.h"

#include "input/ButtonMap.h"
#include "input/KeyMap.h"
#include "input/OnScreenButtons.h"
#include "input/VolumeKeys.h"

#include <cstdio>

namespace
{
// Flags in declaration order, so a Flag number finds its member.
constexpr bool Controls::*kFlags[Controls::FLAG_COUNT] = {
    &Controls::start, &Controls::select,   &Controls::up,         &Controls::down,     &Controls::left,
    &Controls::right, &Controls::upLeft,   &Controls::upRight,    &Controls::downLeft, &Controls::downRight,
    &Controls::a,     &Controls::b,        &Controls::x,          &Controls::y,        &Controls::l,
    &Controls::r,     &Controls::volumeUp, &Controls::volumeDown, &Controls::click,
};

#ifndef HELIXIR_HANDHELD
// The handheld has no keyboard: its build handles no key events.
bool isFullscreenToggle(const SDL_keysym& k)
{
    return k.sym == SDLK_F11 || (k.sym == SDLK_RETURN && (k.mod & KMOD_ALT));
}

void toggleFullscreen()
{
    if (SDL_Surface* screen = SDL_GetVideoSurface()) {
        SDL_WM_ToggleFullScreen(screen);
    }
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
    for (int f = 0; f < FLAG_COUNT; ++f) {
        if (releaseDue & (1u << f)) {
            flag(static_cast<Flag>(f)) = false;
        }
    }
    releaseDue = 0;
    pressedThisUpdate = 0;
    focusLossSeen = focusLossPending;
    focusLossPending = false;
    while (SDL_PollEvent(&event)) {
        handle(event);
    }
    focusLost = focusLossSeen && background != 0;
    // The volume keys, which SDL 1.2 cannot name, as SDL2 underneath saw them meanwhile.
    VolumeKeys::drain([this](bool louder, bool pressed) { set(louder ? VOLUME_UP : VOLUME_DOWN, pressed); });
    // The buttons on the screen (the page's touch controls), which press the buttons themselves.
    OnScreenButtons::drain([this](int button, bool pressed) { set(static_cast<Flag>(button), pressed); });
    if (focusLost) {
        applyFocusLoss();
    }
    if (feed) {
        setHeld(feed->afterUpdate(held(), focusLost));
    }
}

std::uint32_t Controls::held() const
{
    std::uint32_t bits = 0;
    for (int f = 0; f < FLAG_COUNT; ++f) {
        if (flag(static_cast<Flag>(f))) {
            bits |= 1u << f;
        }
    }
    return bits;
}

void Controls::setHeld(std::uint32_t bits)
{
    for (int f = 0; f < FLAG_COUNT; ++f) {
        flag(static_cast<Flag>(f)) = (bits >> f) & 1u;
    }
}

void Controls::reset()
{
    focusLossSeen = focusLossPending;
    while (SDL_PollEvent(&event)) {
        // Dropped, except a request to close the window and the window going to the
        // background, which must not get lost.
        if (event.type == SDL_QUIT) {
            closeRequested = true;
        }
        if (event.type == SDL_ACTIVEEVENT) {
            noteActive(event);
        }
    }
    // A loss that a gain did not undo counts now and in the next update().
    focusLossPending = focusLossSeen && background != 0;
    focusLost = focusLost || focusLossPending;
    VolumeKeys::drain([](bool, bool) {});
    OnScreenButtons::drain([](int, bool) {});
    for (auto member : kFlags) {
        this->*member = false;
    }
    pressedThisUpdate = 0;
    releaseDue = 0;
}

void Controls::noteActive(const SDL_Event& e)
{
#ifndef HELIXIR_HANDHELD
    // The keyboard's focus and being minimised count; the mouse leaving the window does not.
    const Uint8 bits = e.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE);
    if (e.active.gain) {
        background &= static_cast<Uint8>(~bits);
    } else if (bits) {
        background |= bits;
        focusLossSeen = true;
    }
#else
    (void)e;
#endif
}

void Controls::applyFocusLoss()
{
    switch (onFocusLoss) {
    case FocusLossAction::PRESS_START:
        if (!start) {
            start = true;
            releaseDue |= 1u << START; // a tap: released at the next update()
        }
        break;
    case FocusLossAction::DROP_BUTTONS:
        setHeld(0);
        pressedThisUpdate = 0;
        releaseDue = 0;
        break;
    case FocusLossAction::NOTHING: break;
    }
}

void Controls::press(Flag f)
{
    const std::uint32_t bit = 1u << f;
    if (!flag(f)) {
        pressedThisUpdate |= bit;
    }
    flag(f) = true;
    releaseDue &= ~bit;
}

void Controls::release(Flag f)
{
    const std::uint32_t bit = 1u << f;
    if (pressedThisUpdate & bit) {
        releaseDue |= bit; // a tap: held for this frame, released at the next update()
    } else {
        flag(f) = false;
    }
}

void Controls::set(Flag f, bool pressed)
{
    if (pressed) {
        press(f);
    } else {
        release(f);
    }
}

void Controls::handle(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        const Flag f = ButtonMap::joystickButton(e.jbutton.button);
        if (f != NO_FLAG) {
#ifdef HELIXIR_HANDHELD
            flag(f) = (e.type == SDL_JOYBUTTONDOWN);
#else
            set(f, e.type == SDL_JOYBUTTONDOWN);
#endif
        }
        break;
    }
#ifndef HELIXIR_HANDHELD
    case SDL_KEYDOWN:
    case SDL_KEYUP: handleKey(e); break;
    case SDL_ACTIVEEVENT: noteActive(e); break;
    case SDL_JOYAXISMOTION: setStickAxis(e.jaxis.axis, e.jaxis.value); break;
#endif
    case SDL_QUIT: closeRequested = true; break;
    default: break;
    }
}

void Controls::handleKey(const SDL_Event& e)
{
#ifndef HELIXIR_HANDHELD
    const bool pressed = e.type == SDL_KEYDOWN;
    if (!keyMap) {
        if (pressed && isFullscreenToggle(e.key.keysym)) {
            toggleFullscreen();
            return;
        }
        const Flag f = ButtonMap::key(e.key.keysym.sym);
        if (f != NO_FLAG) {
            set(f, pressed);
        }
        return;
    }
    // A key going up releases every button the key drives, whatever modifiers are held now.
    const std::uint32_t actions = keyMap->actions(e.key.keysym.sym, pressed ? e.key.keysym.mod : KMOD_NONE);
    if (pressed && (actions & (1u << KeyMap::FULLSCREEN))) {
        toggleFullscreen();
    }
    for (int f = 0; f < FLAG_COUNT; ++f) {
        if (actions & (1u << f)) {
            set(static_cast<Flag>(f), pressed);
        }
    }
#else
    (void)e;
#endif
}

void Controls::setStickAxis(int axis, int value)
{
    const bool negative = value < -ButtonMap::kAxisDeadZone;
    const bool positive = value > ButtonMap::kAxisDeadZone;
    switch (axis) {
    case 0: // left stick, horizontal
        set(LEFT, negative);
        set(RIGHT, positive);
        break;
    case 1: // left stick, vertical
        set(UP, negative);
        set(DOWN, positive);
        break;
    case 4: // left trigger
        set(VOLUME_DOWN, positive);
        break;
    case 5: // right trigger
        set(VOLUME_UP, positive);
        break;
    default: break;
    }
}
