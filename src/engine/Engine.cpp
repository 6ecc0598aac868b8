#include "engine/Engine.h"

#include "engine/MmuHack.h"
#include "engine/Platform.h"
#include "engine/StateFactory.h"
#include "util/Clock.h"

#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <cstdio>
#include <cstdlib>

Engine::Engine()
    : returnToMenu(false), caption("Default SDL Application"), width(320), height(240), screen(nullptr)
{
    frameTimer.unit = FPS30;
    frameTimer.applyUnit();
}

Engine::Engine(const std::string& captionText, int w, int h, int unit) : Engine()
{
    caption = captionText;
    width = w;
    height = h;
    frameTimer.unit = unit;
    frameTimer.applyUnit();
}

Engine::~Engine()
{
    // The current state is released while the libraries it used are still open, so that its
    // pictures, fonts and sounds go back cleanly. Its leave() is not called on this path.
    state.reset();

    TTF_Quit();
    Mix_CloseAudio();
    if (screen) {
        SDL_FreeSurface(screen);
        screen = nullptr;
    }
    SDL_Quit();
    MmuHack hack;
    hack.unload();
    if (returnToMenu) {
        std::fflush(stdout);
        Platform::returnToMenu();
    }
}

void Engine::parseArguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-' || arg[0] == '/') {
            if (arg[1] == 'r') {
                returnToMenu = true;
            } else {
                std::printf("Invalid Parameter: %s!", arg);
            }
        }
    }
}

void Engine::startPlatform()
{
    state.reset();
    state = std::make_unique<BaseState>();

    Platform::prepareEnvironment();
    // Audio starts on its own below: when it cannot, SDL would otherwise refuse to start at all.
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        std::fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        std::exit(1);
    }
    Platform::startAudio();

    screen = SDL_SetVideoMode(width, height, 16, 0);
    if (!screen) {
        std::fprintf(stderr, "Couldn't set %d x %d x 16 video mode: %s\n", width, height, SDL_GetError());
        std::exit(2);
    }
    Platform::afterVideoMode(caption.c_str());
    SDL_ShowCursor(0);

    frameTimer.reload = 1;
    frameTimer.count = 1;
    state->change = true;
}

void Engine::init()
{
    startPlatform();
    state->next = STATE_NONE;
    MmuHack hack;
    hack.load();
    Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 128);
    TTF_Init();
}

void Engine::switchState()
{
    // The plain engine knows only the title screen.
    const int id = state->next;
    state.reset();
    if (id == STATE_TITLE) {
        state = createState(STATE_TITLE);
    }
    if (!state) {
        refuseState();
    }
}

void Engine::refuseState()
{
    state = std::make_unique<BaseState>();
    state->next = STATE_NONE;
    state->quit = true;
}

bool Engine::runFrame()
{
    if (state->quit || state->controls.closeRequested) {
        return false;
    }

    if (state->change) {
        carriedParams.clear();
        for (const StateParam& p : state->params) {
            carriedParams.push_back(p);
        }
        state->leave();
        switchState();
        state->params.clear();
        for (const StateParam& p : carriedParams) {
            state->params.push_back(p);
        }
        state->enter();
        state->change = false;
        ++stateChanges;
        return true;
    }

    Clock& clock = Clock::current();
    const float elapsed = static_cast<float>(static_cast<std::uint32_t>(clock.ticks() - frameTimer.lastTick));
    if (elapsed > frameTimer.interval) {
        frameTimer.lastTick = clock.ticks();
        --frameTimer.count;
    }
    if (frameTimer.count <= 0) {
        state->update();
        state->handleInput();
        state->draw(screen);
        frameTimer.count = 1;
        ++framesRun;
    } else {
        clock.delay(1);
    }
    return true;
}
