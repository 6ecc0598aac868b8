#pragma once
#include "audio/Music.h"
#include "core/base/Point.h"
#include "core/base/Random.h"
#include "core/base/Timer.h"
#include "core/data/AvatarTable.h"
#include "core/data/TextLines.h"
#include "core/data/TextScrambler.h"
#include "engine/BaseState.h"
#include "graphics/Colour.h"
#include "graphics/Entity.h"
#include "graphics/ParticleEmitter.h"
#include "graphics/ScreenEffect.h"
#include "graphics/Sprite.h"
#include "text/Font.h"

#include <array>
#include <vector>

// The credits: the pages of "credits.crd", one line of text each, shown for a few seconds each.
// The text bobs up and down at the left between two particle fountains; the right half shows
// static inside a shifting-colour frame, with the avatar of the person named on the page bobbing
// over it. The last page closes the show: the music fades, the static grows from the centre to
// fill the screen and the title returns. b moves on to the next page, start leaves at once.
class StateCredits final : public BaseState
{
  public:
    struct Rect {
        int x1, y1, x2, y2;
    };

    static constexpr int FOUNTAIN_COUNT = 2;

    std::vector<Entity> pictures; // the avatar pictures, in table order
    Sprite animatedAvatar;
    bool movingUp;
    Rect closingRect; // the static of the closing page
    Music music;
    Font font;
    TextScrambler scrambler;
    TextLines lines; // the pages, decoded
    Timer pageTimer; // seconds left on the page
    int page;
    Point textPos;
    Random random; // colours and the spacing of the static
    Colour frameColour;
    ScreenEffect effect;
    std::vector<ParticleEmitter> fireworks; // the fountains at the ends of the text
    bool fullClear;
    bool fireworksVisible;

    StateCredits();
    ~StateCredits() override;

    void draw(SDL_Surface* screen) override;
    void update() override;
    void handleInput() override;
    void enter() override;
    void leave() override;

    bool onLastPage() const;

  private:
    // The credits file could not be read: back to the title at the first update (a change raised
    // in enter() would be cancelled by the engine).
    bool missingCredits;
    // For each pattern of the avatar table, its entry in `pictures` (-1 for the animated avatar).
    std::array<int, AVATAR_COUNT> pictureOf;

    void nextPage();
    void moveText();
    void runFountains();
    void bobAvatars();
    void drawAvatar(SDL_Surface* screen, const std::string& text);
};
