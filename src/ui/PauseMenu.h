#pragma once
#include "graphics/Entity.h"
#include "input/Controls.h"
#include "ui/Menu.h"

#include <SDL.h>

// The pause menu's texts and places: a black panel with "Resume", "Quit to Title" and "Quit
// Game", and an arrow on the line chosen. The game's pause and the pause of a replay being
// watched both show this one menu.
namespace PauseMenu
{

// What the lines choose, in their order on the screen.
enum Choice { NONE = -1, RESUME = 0, QUIT_TO_TITLE = 1, QUIT_GAME = 2 };

// The arrow's place on the first line.
constexpr int kArrowX = 50;
constexpr int kFirstLineY = 95;

// Builds the menu's lines in their font, and puts the arrow (its picture loaded) on "Resume".
void load(Menu& menu, Entity& arrow);

// Up and Down move the arrow round the lines; with `mayChoose`, b chooses the line the arrow
// stands on. Each action resets the controls, so it needs a fresh press. Returns the choice
// made in this frame, or NONE.
Choice handleButtons(Controls& controls, Entity& arrow, bool mayChoose);

// The black panel, the arrow and the lines.
void drawPanel(SDL_Surface* screen, Entity& arrow, Menu& menu);

} // namespace PauseMenu
