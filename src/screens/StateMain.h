#pragma once
#include "audio/Music.h"
#include "audio/Sound.h"
#include "core/rules/Playfield.h"
#include "engine/BaseState.h"
#include "graphics/AnimatedImage.h"
#include "graphics/Entity.h"
#include "graphics/ScreenEffect.h"
#include "graphics/Sprite.h"
#include "text/Font.h"
#include "ui/Menu.h"

// The game itself: the sea, the food and the creatures, the score line and banners, the player's
// steering and the pause menu. The rules live in the playfield this state owns; the state turns
// what happened in a frame into sounds, banners and the switch to the game-over screen.
class StateMain final : public BaseState
{
  public:
    Font hud;
    AnimatedImage sea;
    Sprite redSprite;
    Sprite greenSprite;
    Sprite blueSprite;
    Sprite playerMarker;
    Sprite plagueSprite;
    Sprite mutationSprite;
    Playfield playfield;
    bool paused;
    Music music;
    Sound eatSound;
    Sound divideSound;
    Sound plagueSound;
    Menu pauseMenu;
    ScreenEffect pauseBackdrop;
    Entity arrow;
    int pauseChoice;
    int quietFrames = 0; // frames of the demo since something was last eaten

    // A demo left running would crowd the sea without end (the population limits only rise,
    // and every frame costs more), so like an arcade's attract mode it starts afresh once it
    // holds more creatures or segments than this.
    static constexpr std::size_t kDemoMaxCreatures = 24;
    static constexpr std::size_t kDemoMaxSegments = 400;
    // The rules can also leave a demo with creatures that never meet the food again (one
    // circling the place it last ate, another fleeing); after this many frames without a bite
    // or a meal it starts afresh as well.
    static constexpr int kDemoMaxQuietFrames = 600;

    StateMain();
    ~StateMain() override;

    void draw(SDL_Surface* screen) override;
    void update() override;
    void handleInput() override;
    void enter() override;
    void leave() override;
    // The playfield's score.
    std::uint32_t score() const override;

    // A demo, or the rest of the frame after a game over handed on a score (see Playfield).
    bool isDemo() const;
    // The character handed over in params (see ScreenParams.h), or none (4) when there is none.
    static int characterFrom(const std::vector<StateParam>& records);

  private:
    void loadAnimation(Sprite& sprite, const char* directory, int frames, int loops, bool setsReach);
    void playEvents();
    void carryOutPauseChoice();
    void steerPlayer();
    void updateBanners();
    void restartDemoIfStale();
    void drawSegment(SDL_Surface* screen, const Segment& segment);
    void drawScoreLine(SDL_Surface* screen);
    void drawPauseOverlay(SDL_Surface* screen);
    void drawBanners(SDL_Surface* screen);
};
