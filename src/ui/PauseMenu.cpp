/*
 * Builds the pause menu's three yellow lines at fixed places, moves the arrow between them with
 * ArrowLines, and turns a b press into the index of the line the arrow stands on.
 */
#include "ui/PauseMenu.h"

#include "ui/ArrowLines.h"

namespace PauseMenu
{

namespace
{
constexpr int kTextX = 90;
// The lines, from the top; choosing one gives its index.
constexpr int kLines[] = {kFirstLineY, 125, 155};
constexpr const char* kTexts[] = {"Resume", "Quit to Title", "Quit Game"};
} // namespace

void load(Menu& menu, Entity& arrow)
{
    menu = Menu("Pause Menu", kTexts[0], Point(kTextX, kLines[0]), Point(kTextX, kLines[0]), Colour(YELLOW));
    for (int i = 1; i < 3; ++i) {
        menu.addItem(MenuItem(kTexts[i], Point(kTextX, kLines[i]), YELLOW));
    }
    menu.loadFont("font/Tessel.ttf", 24);

    arrow.load("images/arrow.png");
    arrow.position = Point(kArrowX, kFirstLineY);
}

Choice handleButtons(Controls& controls, Entity& arrow, bool mayChoose)
{
    const ArrowLines lines(kLines);
    int& y = arrow.position.y;
    // An arrow on no line ignores Up and Down; since each move resets the controls, one frame
    // moves the arrow at most once.
    if (controls.up && lines.indexOf(y) >= 0) {
        y = lines.above(y);
        controls.reset();
    }
    if (controls.down && lines.indexOf(y) >= 0) {
        y = lines.below(y);
        controls.reset();
    }
    if (controls.b && mayChoose && lines.indexOf(y) >= 0) {
        // The line index is the Choice, because kLines lists the lines in the enum's order.
        const Choice choice = static_cast<Choice>(lines.indexOf(y));
        controls.reset();
        return choice;
    }
    return NONE;
}

void drawPanel(SDL_Surface* screen, Entity& arrow, Menu& menu)
{
    SDL_Rect panel{50, 95, 200, 90};
    SDL_FillRect(screen, &panel, 0);
    arrow.draw(screen);
    menu.draw(screen);
}

} // namespace PauseMenu
