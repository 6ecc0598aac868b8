#pragma once
#include "input/Controls.h"

// Which Controls flag each physical input drives.
namespace ButtonMap
{

// The console's joystick buttons 0..18 (start 8, select 9, stick 0..7 clockwise from up,
// A 12, B 13, Y 14, X 15, L 10, R 11, volume 16/17, stick press 18).
Controls::Flag handheldButton(int button);

// A desktop gamepad in SDL's game-controller layout: the pad's confirm button (A, 0) is the
// game's b, its back button (B, 1) the game's x; Back 4 is select, Start 6, stick click 7,
// shoulders 9/10, D-pad 11..14.
Controls::Flag gamepadButton(int button);

// Joystick buttons as this build reads them.
Controls::Flag joystickButton(int button);

// Desktop keyboard.
Controls::Flag key(SDLKey sym);

// Stick and trigger axes of a gamepad: beyond this the stick counts as pushed.
constexpr int kAxisDeadZone = 12000;

} // namespace ButtonMap
