#pragma once
#include "input/ControlsFeed.h"

#include <SDL.h>
#include <cstdint>

class KeyMap;

// The console's 19 buttons as held flags. update() drains SDL's event queue once per frame:
// a button going down sets its flag, going up clears it. reset() drops pending events and
// clears every flag, so a state that resets after acting acts once per press.
//
// On the handheld every button is a button of joystick 0. On a desktop the keyboard and a
// gamepad drive the same flags (see ButtonMap.h), as do the page's on-screen buttons in the
// browser (OnScreenButtons.h), and closing the window or a termination signal raises
// closeRequested, which the engine treats like a quit. A desktop tap (a press and its release
// both between two frames) counts as held for one update(), so quick fingers, on-screen keyboards
// and remote desktops are not lost; the handheld's joystick buttons apply both events at once, as
// the console always has.
class Controls
{
  public:
    enum Flag {
        START,
        SELECT,
        UP,
        DOWN,
        LEFT,
        RIGHT,
        UP_LEFT,
        UP_RIGHT,
        DOWN_LEFT,
        DOWN_RIGHT,
        A,
        B,
        X,
        Y,
        L,
        R,
        VOLUME_UP,
        VOLUME_DOWN,
        CLICK,
        FLAG_COUNT,
        NO_FLAG = -1
    };

    SDL_Joystick* joystick;
    SDL_Event event;
    bool start, select, up, down, left, right, upLeft, upRight, downLeft, downRight;
    bool a, b, x, y, l, r, volumeUp, volumeDown, click;

    // Set when the player closed the window or the process was asked to end.
    bool closeRequested;
    // When set, has the last word on the buttons after each update() (not owned).
    ControlsFeed* feed = nullptr;

    // Desktop: the keyboard's map, given by the engine (the player's keys); without one the
    // game's own keys apply.
    const KeyMap* keyMap = nullptr;
    // Desktop: the window lost the input focus or was minimised since the last update() began,
    // or the loss was drained by a reset() before it (such a loss counts until the end of the
    // update() that follows it, so that it is never wiped unseen), and no gain undid it since:
    // a loss and its gain in one update (as some SDL releases send when the video mode is set)
    // leave the window in the foreground.
    bool focusLost = false;
    // Desktop: what a focus loss does to the buttons of the update() that sees it. The game sets
    // it every frame so that it ends up paused whenever its window went to the background: the
    // pause the window forces is then an input like the player's own, which a recording keeps and
    // a replay gives back.
    enum class FocusLossAction {
        NOTHING,      // the buttons stay as pressed (a demo plays on; the other screens)
        PRESS_START,  // a game running: Start is pressed for one update(), which pauses it
        DROP_BUTTONS, // a game paused: nothing held in that update() counts, so nothing resumes it
    };
    FocusLossAction onFocusLoss = FocusLossAction::NOTHING;

    Controls();
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    void update();
    void reset();

    bool& flag(Flag f);
    bool flag(Flag f) const;
    // The held buttons as bits (bit n for Flag n), and setting them all at once.
    std::uint32_t held() const;
    void setHeld(std::uint32_t bits);

  private:
    void handle(const SDL_Event& e);
    void applyFocusLoss();
    void noteActive(const SDL_Event& e);
    void setStickAxis(int axis, int value);
    void handleKey(const SDL_Event& e);
    // A desktop button going down or up; a release in the update() that saw the press waits
    // for the next update().
    void press(Flag f);
    void release(Flag f);
    void set(Flag f, bool pressed);

    // One bit per Flag: pressed (from released) during the current update(), and released
    // during it after such a press, to be cleared when the next update() begins.
    std::uint32_t pressedThisUpdate = 0;
    std::uint32_t releaseDue = 0;
    // A focus loss drained by reset(), for the next update() to see.
    bool focusLossPending = false;
    // A loss seen since the current update() began, and what the window lacks now
    // (SDL_APPINPUTFOCUS, SDL_APPACTIVE bits).
    bool focusLossSeen = false;
    Uint8 background = 0;
};
