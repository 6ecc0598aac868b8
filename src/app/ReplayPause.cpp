#include "app/ReplayPause.h"

#include "core/base/Clock.h"
#include "engine/Engine.h"
#include "graphics/Entity.h"
#include "input/Controls.h"
#include "ui/ArrowLines.h"
#include "ui/Menu.h"

namespace replaypause
{
namespace
{
constexpr int kArrowX = 50;
constexpr int kLines[] = {95, 125, 155};
constexpr std::uint32_t kFrameMs = 33;
} // namespace

Choice run(SDL_Surface* screen)
{
    SDL_Surface* frame = SDL_ConvertSurface(screen, screen->format, SDL_SWSURFACE);
    Menu menu("Pause Menu", "Resume", Point(90, kLines[0]), Point(90, kLines[0]), Colour(YELLOW));
    menu.addItem(MenuItem("Quit to Title", Point(90, kLines[1]), YELLOW));
    menu.addItem(MenuItem("Quit Game", Point(90, kLines[2]), YELLOW));
    menu.loadFont("font/Tessel.ttf", 24);
    Entity arrow;
    arrow.load("images/arrow.png");
    arrow.position = Point(kArrowX, kLines[0]);
    const ArrowLines lines(kLines);

    Controls controls;
    Choice choice = RESUME;
    for (;;) {
        controls.update();
        if (controls.closeRequested) {
            choice = QUIT_GAME;
            break;
        }
        if (controls.start) {
            choice = RESUME;
            break;
        }
        int& y = arrow.position.y;
        if (controls.up) {
            y = lines.above(y);
            controls.reset();
        }
        if (controls.down) {
            y = lines.below(y);
            controls.reset();
        }
        if (controls.b) {
            choice = static_cast<Choice>(lines.indexOf(y));
            break;
        }
        if (frame) {
            SDL_BlitSurface(frame, nullptr, screen, nullptr);
        }
        SDL_Rect panel{50, 95, 200, 90};
        SDL_FillRect(screen, &panel, 0);
        arrow.draw(screen);
        menu.draw(screen);
        Engine::present(screen);
        Clock::current().delay(kFrameMs);
    }
    if (frame) {
        SDL_BlitSurface(frame, nullptr, screen, nullptr);
        SDL_FreeSurface(frame);
    }
    return choice;
}
} // namespace replaypause
