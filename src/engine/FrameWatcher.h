#pragma once
#include "engine/StateParam.h"

#include <vector>

class BaseState;
class Engine;

// Follows the engine through state changes and frames without taking part in them: recording a
// game and playing one back hook in here, so that no screen knows about either.
class FrameWatcher
{
  public:
    virtual ~FrameWatcher() = default;
    // The state `from` has left; `to` is about to be made and will receive `carried`.
    virtual void changing(int from, int to, std::vector<StateParam>& carried)
    {
        (void)from;
        (void)to;
        (void)carried;
    }
    // The new state has been made and has entered.
    virtual void entered(BaseState& state) { (void)state; }
    // Around a frame's update, input and draw (not the pacing that waits for it).
    virtual void frameStarting() {}
    virtual void frameDone() {}
    // After a frame of the game (not of an overlay) has been drawn and shown: the place to ask
    // the engine for something between frames (a state change, an overlay).
    virtual void afterFrame(Engine& engine) { (void)engine; }
    // The program ends at once (its display is gone), after the current state kept what it must:
    // the last chance to keep what is under way. Nothing more is drawn or run.
    virtual void endingAtOnce(Engine& engine) { (void)engine; }
};
