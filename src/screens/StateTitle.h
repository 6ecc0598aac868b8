#pragma once
#include "audio/Music.h"
#include "audio/Sound.h"
#include "engine/BaseState.h"
#include "graphics/Entity.h"
#include "graphics/FramedImage.h"
#include "ui/Menu.h"

// The title screen: a splash once per visit, then the title picture with the main menu and an
// arrow cursor, and the character selection as a sub-screen. The arrow's y is the selection.
class StateTitle final : public BaseState
{
  public:
    enum Mode {
        MODE_MAIN_MENU = -1,
        MODE_OPEN_SELECTION = 0,
        MODE_DEMO = 1,
        MODE_QUIT = 2,
        MODE_CREDITS = 3,
        MODE_HIGH_SCORES = 4,
        MODE_SELECTION = 5,
    };

    // Character codes handed to the game (the segment types of the traits).
    static constexpr int CHARACTER_SPEED = 1;
    static constexpr int CHARACTER_POISON = 2;
    static constexpr int CHARACTER_STRENGTH = 3;

    FramedImage titlePicture;
    FramedImage splashPicture;
    Music music;
    Sound selectSound;
    Sound backSound;
    Sound moveSound;
    Menu menu;
    int mode;
    Entity arrow;
    bool showSplash;

    StateTitle();
    ~StateTitle() override;

    void draw(SDL_Surface* screen) override;
    void update() override;
    void handleInput() override;
    void enter() override;
    void leave() override;

  private:
    void buildMainMenu();
    void buildSelection();
    void chooseInSelection();
    void startGame(int character, int demo);
    // The splash's five seconds, cut short by a close request.
    void waitOutSplash();
};
