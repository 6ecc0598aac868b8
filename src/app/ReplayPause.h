#pragma once
#include "audio/Music.h"
#include "engine/BaseState.h"
#include "graphics/Entity.h"
#include "graphics/SdlHandle.h"
#include "ui/Menu.h"

// The pause of a replay being watched: the game's pause menu over the frame the replay stopped
// at. The engine shows it over the recorded game, which waits meanwhile and then goes on exactly
// where it stopped: nothing here takes a random number or a recorded clock reading. Start or
// "Resume" goes back to the replay, "Quit to Title" ends it on the title, "Quit Game" (or closing
// the window) ends the program. The volume buttons work as everywhere.
class ReplayPause final : public BaseState
{
  public:
    Menu menu;
    Entity arrow;
    Music music;         // nothing is loaded: the volume buttons set the mixer's music volume through it
    SurfaceHandle frame; // the replay's last frame, taken at the first draw

    ~ReplayPause() override;

    void enter() override;
    void leave() override;
    void handleInput() override;
    void draw(SDL_Surface* screen) override;

  private:
    // Ends the pause: back to the replay (STATE_NONE) or on to another state.
    void close(int nextState);
};
