/*
 * Sets the engine's caption, size and frame unit, then starts the platform, the handheld's memory
 * tweak, audio and fonts with the title screen asked for first. At each switch, the factory's
 * screen for the requested id replaces the current one.
 */
#include "engine/SnakeGame.h"

#include "engine/MmuHack.h"
#include "engine/StateFactory.h"

#include <SDL_mixer.h>
#include <SDL_ttf.h>

SnakeGame::SnakeGame(const std::string& captionText, int w, int h, int unit) : Engine()
{
    caption = captionText;
    width = w;
    height = h;
    frameTimer.unit = unit;
    frameTimer.applyUnit();
}

void SnakeGame::init()
{
    startPlatform();
    state->next = STATE_TITLE;
    MmuHack hack;
    hack.load();
    Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 128);
    TTF_Init();
}

void SnakeGame::switchState()
{
    const int id = state->next;
    state.reset();
    state = createState(id);
    if (!state) {
        // An id that names no screen: end the program as a quit would.
        refuseState();
    }
}
