#pragma once
#include "engine/BaseState.h"
#include "engine/StateParam.h"
#include "graphics/Timer.h"

#include <SDL.h>
#include <memory>
#include <string>
#include <vector>

// The application: starts the platform, owns the current state, paces the frames and carries
// the parameter records from one state to the next.
class Engine {
public:
    bool returnToMenu;
    std::vector<StateParam> carriedParams;
    std::string caption;
    int width;
    int height;
    Timer frameTimer;
    std::unique_ptr<BaseState> state;
    SDL_Surface* screen;
    // Frames run so far (not part of the frame rules; lets tools and tests name a frame).
    std::uint64_t framesRun = 0;
    // State changes made so far (likewise only for tools and tests).
    std::uint64_t stateChanges = 0;

    Engine();
    Engine(const std::string& caption, int width, int height, int unit);
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    virtual void parseArguments(int argc, char** argv);
    virtual void init();
    virtual void switchState();

    // Does one thing: ends (false), changes state, or runs a frame once the interval has
    // passed (otherwise sleeps 1 ms).
    bool runFrame();

protected:
    // SDL, the video mode and the frame timer; ends the process on failure.
    void startPlatform();
    // Replaces the current state by a plain one that ends the program at the next call.
    void refuseState();
};
