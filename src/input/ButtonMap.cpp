/*
 * Turns joystick button numbers and desktop keys into Controls flags, with NO_FLAG for any input
 * that drives nothing. The handheld's buttons come from a table indexed by number, a desktop
 * gamepad's from a switch, and joystickButton picks one of the two when the program is compiled.
 * Keys are mapped separately by key.
 */
#include "input/ButtonMap.h"

namespace ButtonMap
{

Controls::Flag handheldButton(int button)
{
    // Position in the table is the button number; the order here has to match the console's
    // numbering.
    static constexpr Controls::Flag table[] = {
        Controls::UP,          // 0
        Controls::UP_LEFT,     // 1
        Controls::LEFT,        // 2
        Controls::DOWN_LEFT,   // 3
        Controls::DOWN,        // 4
        Controls::DOWN_RIGHT,  // 5
        Controls::RIGHT,       // 6
        Controls::UP_RIGHT,    // 7
        Controls::START,       // 8
        Controls::SELECT,      // 9
        Controls::L,           // 10
        Controls::R,           // 11
        Controls::A,           // 12
        Controls::B,           // 13
        Controls::Y,           // 14
        Controls::X,           // 15
        Controls::VOLUME_UP,   // 16
        Controls::VOLUME_DOWN, // 17
        Controls::CLICK,       // 18
    };
    // Numbers outside the table, such as -1 or 19, fall back to NO_FLAG rather than reading past
    // it.
    if (button < 0 || button >= static_cast<int>(sizeof table / sizeof table[0])) {
        return Controls::NO_FLAG;
    }
    return table[button];
}

Controls::Flag gamepadButton(int button)
{
    // Buttons 5 and 8, and all above 14, drive nothing.
    switch (button) {
    case 0: return Controls::B;      // pad A: confirm
    case 1: return Controls::X;      // pad B: back
    case 2: return Controls::A;      // pad X
    case 3: return Controls::Y;      // pad Y
    case 4: return Controls::SELECT; // Back
    case 6: return Controls::START;
    case 7: return Controls::CLICK; // left stick press
    case 9: return Controls::L;
    case 10: return Controls::R;
    case 11: return Controls::UP;
    case 12: return Controls::DOWN;
    case 13: return Controls::LEFT;
    case 14: return Controls::RIGHT;
    default: return Controls::NO_FLAG;
    }
}

// HELIXIR_HANDHELD decides at compile time; there is no switching while the program runs.
Controls::Flag joystickButton(int button)
{
#ifdef HELIXIR_HANDHELD
    return handheldButton(button);
#else
    return gamepadButton(button);
#endif
}

Controls::Flag key(SDLKey sym)
{
    // Arrows, keypad digits and WASD each give the same four directions; the diagonals exist only
    // on the keypad.
    switch (sym) {
    case SDLK_UP:
    case SDLK_KP8:
    case SDLK_w: return Controls::UP;
    case SDLK_DOWN:
    case SDLK_KP2:
    case SDLK_s: return Controls::DOWN;
    case SDLK_LEFT:
    case SDLK_KP4:
    case SDLK_a: return Controls::LEFT;
    case SDLK_RIGHT:
    case SDLK_KP6:
    case SDLK_d: return Controls::RIGHT;
    case SDLK_KP7: return Controls::UP_LEFT;
    case SDLK_KP9: return Controls::UP_RIGHT;
    case SDLK_KP1: return Controls::DOWN_LEFT;
    case SDLK_KP3: return Controls::DOWN_RIGHT;
    case SDLK_ESCAPE:
    case SDLK_p: return Controls::START;
    case SDLK_TAB: return Controls::SELECT;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE: return Controls::B;
    case SDLK_BACKSPACE:
    case SDLK_x: return Controls::X;
    case SDLK_z: return Controls::A;
    case SDLK_c: return Controls::Y;
    case SDLK_q: return Controls::L;
    case SDLK_e: return Controls::R;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return Controls::VOLUME_UP;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return Controls::VOLUME_DOWN;
    case SDLK_KP5: return Controls::CLICK;
    default: return Controls::NO_FLAG;
    }
}

} // namespace ButtonMap
