#include "engine/Engine.h"

#include "core/base/Clock.h"
#include "engine/MmuHack.h"
#include "engine/Platform.h"
#include "input/VolumeKeys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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
    Platform::whenDisplayLost(nullptr);
    overlay.reset();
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

int Engine::init()
{
    state.reset();
    state = std::make_unique<BaseState>();
    state->controls.keyMap = &keyMap;

    Platform::prepareEnvironment();
    // Audio starts on its own below: when it cannot, SDL would otherwise refuse to start at all.
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        std::fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        return 1;
    }
    if (!Platform::hasDisplay()) {
        // Otherwise the game would run where nobody can see it, for ever.
        std::fprintf(stderr, "No display: set DISPLAY or WAYLAND_DISPLAY, or choose SDL_VIDEODRIVER\n");
        SDL_Quit();
        return 1;
    }
    Platform::endOnHangUpLikeTerm();
    Platform::startAudio();
    Platform::fitWindowScale(width, height);

    screen = SDL_SetVideoMode(width, height, 16, 0);
    if (!screen) {
        std::fprintf(stderr, "Couldn't set %d x %d x 16 video mode: %s\n", width, height, SDL_GetError());
        return 2;
    }
    Platform::afterVideoMode(caption.c_str());
    // A lost display ends the program at once: the current screen keeps what it must first.
    Platform::whenDisplayLost([this] {
        if (state) {
            state->endingAtOnce();
        }
        if (watcher) {
            watcher->endingAtOnce(*this);
        }
    });
    SDL_ShowCursor(0);
    VolumeKeys::watch();

    frameTimer.reload = 1;
    frameTimer.count = 1;
    state->change = true;
    state->next = firstState;

    MmuHack hack;
    hack.load();
    // Without a sound device the game goes on silently.
    startUp.openAudio(22050, AUDIO_S16LSB, 2, 128);
    // Without the font engine the game goes on with blank texts, but says why.
    if (startUp.startFonts() < 0) {
        std::fprintf(stderr, "Couldn't initialize SDL_ttf: %s\n", TTF_GetError());
    }
    return 0;
}

void Engine::switchState()
{
    const int id = state->next;
    state.reset();
    if (stateFactory) {
        state = stateFactory(id);
    }
    if (!state) {
        // An id that names no screen: end the program as a quit would.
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
    if (overlay) {
        return runOverlay();
    }

    if (state->change) {
        carriedParams.clear();
        for (const StateParam& p : state->params) {
            carriedParams.push_back(p);
        }
        state->leave();
        const int from = currentStateId;
        currentStateId = state->next;
        if (watcher) {
            watcher->changing(from, currentStateId, carriedParams);
        }
        switchState();
        state->controls.keyMap = &keyMap;
        state->params.clear();
        for (const StateParam& p : carriedParams) {
            state->params.push_back(p);
        }
        state->enter();
        state->change = false;
        Platform::screenEntered(currentStateId);
        if (watcher) {
            watcher->entered(*state);
        }
        ++stateChanges;
        return true;
    }

    if (!frameDue()) {
        return true;
    }
    if (watcher) {
        watcher->frameStarting();
    }
    state->update();
    state->handleInput();
    // A minimised window shows nothing, but its frame is still drawn: drawing may take random
    // numbers that the game then sees, and a replay of this game draws every frame.
    windowHidden = Platform::windowMinimised();
    state->draw(screen);
    if (watcher) {
        watcher->frameDone();
    }
    frameShown();
    if (watcher) {
        watcher->afterFrame(*this);
    }
    return true;
}

bool Engine::runOverlay()
{
    if (overlay->quit || overlay->controls.closeRequested) {
        return false;
    }
    if (overlay->change) {
        const int wanted = overlay->next;
        overlay->leave();
        overlay.reset();
        if (wanted != STATE_NONE) {
            requestState(wanted);
        }
        return true;
    }
    if (!frameDue()) {
        return true;
    }
    overlay->update();
    overlay->handleInput();
    windowHidden = Platform::windowMinimised();
    overlay->draw(screen);
    frameShown();
    return true;
}

void Engine::frameShown()
{
    if (showFrames && !windowHidden) {
        present(screen);
    }
    frameTimer.count = 1;
    ++framesRun;
}

bool Engine::frameDue()
{
    Clock& clock = Clock::current();
    const float elapsed = static_cast<float>(static_cast<std::uint32_t>(clock.ticks() - frameTimer.lastTick));
    if (elapsed > frameTimer.interval) {
        frameTimer.lastTick = clock.ticks();
        --frameTimer.count;
    }
    if (frameTimer.count <= 0) {
        return true;
    }
    if (windowHidden) {
        // Nobody sees a minimised window: sleep until the next frame is due in one go.
        const float rest = frameTimer.interval - elapsed;
        clock.delay(static_cast<std::uint32_t>(std::max(1.0f, std::ceil(rest))));
    } else {
        clock.delay(1);
    }
    return false;
}

void Engine::requestState(int id)
{
    state->next = id;
    state->change = true;
}

bool Engine::changePending() const
{
    return state && state->change;
}

void Engine::openOverlay(std::unique_ptr<BaseState> shown)
{
    overlay = std::move(shown);
    overlay->controls.keyMap = &keyMap;
    overlay->enter();
    overlay->change = false;
}

void Engine::present(SDL_Surface* screen)
{
    Uint8* pixels = static_cast<Uint8*>(screen->pixels);
    MmuHack().flushCache(pixels, pixels + screen->h * screen->pitch);
    SDL_Flip(screen);
}
