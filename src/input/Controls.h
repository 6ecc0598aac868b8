#pragma once
#include <SDL.h>

// The console's 19 buttons as held flags. update() drains SDL's event queue once per frame:
// a button going down sets its flag, going up clears it. reset() drops pending events and
// clears every flag, so a state that resets after acting acts once per press.
//
// On the handheld every button is a button of joystick 0. On a desktop the keyboard and a
// gamepad drive the same flags (see ButtonMap.h), and closing the window or a termination
// signal raises closeRequested, which the engine treats like a quit.
class Controls {
public:
    enum Flag {
        START, SELECT, UP, DOWN, LEFT, RIGHT, UP_LEFT, UP_RIGHT, DOWN_LEFT, DOWN_RIGHT,
        A, B, X, Y, L, R, VOLUME_UP, VOLUME_DOWN, CLICK,
        FLAG_COUNT,
        NO_FLAG = -1
    };

    SDL_Joystick* joystick;
    SDL_Event event;
    bool start, select, up, down, left, right, upLeft, upRight, downLeft, downRight;
    bool a, b, x, y, l, r, volumeUp, volumeDown, click;

    // Set when the player closed the window or the process was asked to end.
    bool closeRequested;

    Controls();
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    void update();
    void reset();

    bool& flag(Flag f);
    bool flag(Flag f) const;

private:
    void handle(const SDL_Event& e);
    void setStickAxis(int axis, int value);
};
