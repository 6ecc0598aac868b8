#pragma once
#include "core/base/Timer.h"
#include "engine/BaseState.h"
#include "engine/FrameWatcher.h"
#include "engine/StateParam.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <memory>
#include <string>
#include <vector>

// The application: starts the platform, owns the current state, paces the frames, puts each
// frame on the screen and carries the parameter records from one state to the next. The engine
// knows no screen: the program gives it the id of the first state and the factory that makes
// states by id.
class Engine
{
  public:
    // Makes the state with the given id, or null for an id that names no state.
    using StateFactory = std::unique_ptr<BaseState> (*)(int id);

    // The start-up steps whose failure the game survives: the mixer (the game is silent) and
    // the font engine (texts are blank). Replaceable so that tests can make them fail.
    struct StartUp {
        int (*openAudio)(int frequency, Uint16 format, int channels, int chunkSize) = Mix_OpenAudio;
        int (*startFonts)() = TTF_Init;
    };

    bool returnToMenu;
    std::vector<StateParam> carriedParams;
    std::string caption;
    int width;
    int height;
    Timer frameTimer;
    std::unique_ptr<BaseState> state;
    SDL_Surface* screen;
    // What the plain first state asks for (STATE_NONE: nothing, the program ends at once).
    int firstState = STATE_NONE;
    // Where new states come from; without one every change ends the program as a quit would.
    StateFactory stateFactory = nullptr;
    StartUp startUp;
    // Frames run so far (not part of the frame rules; lets tools and tests name a frame).
    std::uint64_t framesRun = 0;
    // State changes made so far (likewise only for tools and tests).
    std::uint64_t stateChanges = 0;
    // The id the current state was made for.
    int currentStateId = STATE_NONE;
    // Told of every state change and frame when set (not owned).
    FrameWatcher* watcher = nullptr;
    // Whether drawn frames are put on the screen; a run that only checks what the game does
    // draws them (as the game must) without showing them.
    bool showFrames = true;

    Engine();
    Engine(const std::string& caption, int width, int height, int unit);
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    virtual void parseArguments(int argc, char** argv);
    // Platform start-up and the plain first state. Returns 0, or the exit code of a start-up
    // failure after printing its reason (1: SDL, 2: the video mode); the caller ends the program.
    virtual int init();
    // Replaces the current state by the one its next names, made by stateFactory.
    virtual void switchState();

    // Does one thing: ends (false), changes state, or runs a frame once the interval has
    // passed (otherwise sleeps 1 ms).
    bool runFrame();

    // Puts a drawn frame on the screen: writes the data cache back over the screen's pixels
    // and flips. The engine does it after every frame's draw; a screen that must show a picture
    // in the middle of its draw (the title's splash) calls it too.
    static void present(SDL_Surface* screen);

  protected:
    // Replaces the current state by a plain one that ends the program at the next call.
    void refuseState();
};
