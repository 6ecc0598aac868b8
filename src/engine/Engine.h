#pragma once
#include "core/base/Timer.h"
#include "engine/BaseState.h"
#include "engine/FrameWatcher.h"
#include "engine/StateParam.h"
#include "input/KeyMap.h"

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
    // The desktop keyboard's keys, handed to every state's controls.
    KeyMap keyMap;
    // A screen shown over the current state, which waits meanwhile: no update, input or draw of
    // its own, and the watcher sees no frame (the replay viewer's pause). The overlay ends by
    // raising change, with next STATE_NONE to go back to the state under it or another id to
    // ask for that state, or by raising quit, which ends the program.
    std::unique_ptr<BaseState> overlay;

    Engine();
    Engine(const std::string& caption, int width, int height, int unit);
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Platform start-up and the plain first state. Returns 0, or the exit code of a start-up
    // failure after printing its reason (1: SDL, 2: the video mode); the caller ends the program.
    virtual int init();
    // Replaces the current state by the one its next names, made by stateFactory.
    virtual void switchState();

    // Does one thing: ends (false), changes state, or runs a frame once the interval has
    // passed (otherwise sleeps 1 ms).
    bool runFrame();

    // Asks for a change to the state `id`: the next call of runFrame carries it out as if the
    // current state had asked. How code outside the states (a replay) changes the screen.
    void requestState(int id);
    // Whether the current state has asked for a change that has not been carried out yet.
    bool changePending() const;
    // Puts `shown` over the current state and enters it (it may take the picture on the
    // screen); its frames run from the next call of runFrame.
    void openOverlay(std::unique_ptr<BaseState> shown);

    // Puts a drawn frame on the screen: writes the data cache back over the screen's pixels
    // and flips. The engine does it after every frame's draw; a screen that must show a picture
    // in the middle of its draw (the title's splash) calls it too.
    static void present(SDL_Surface* screen);

  protected:
    // Replaces the current state by a plain one that ends the program at the next call.
    void refuseState();

  private:
    // One call of runFrame while an overlay is shown.
    bool runOverlay();
    // Whether the interval has passed and a frame is to run; otherwise waits a little.
    bool frameDue();
    // A drawn frame put on the screen (unless nobody sees it) and counted; the next one waits
    // a whole interval.
    void frameShown();

    // The window was minimised when the last frame ran: nothing is drawn, and the wait for the
    // next frame is one sleep.
    bool windowHidden = false;
};
