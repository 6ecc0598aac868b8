/*
 * Tests what each Menu and MenuItem constructor sets, how the item list changes as items are
 * added, removed and cleared, and what draw puts on a surface. The drawing tests compare the
 * screen pixel for pixel against a reference, which is the same text drawn alone with a fresh Font
 * in the same colour at the same point. A menu's font is opened through loadFont after
 * construction or assignment, and a menu without a font, or without items, leaves the screen as it
 * was.
 */
#include "ui/Menu.h"

#include "support/SdlEnvironment.h"
#include "text/Font.h"
#include "unit/graphics/MediaFixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using testmedia::fill;
using testmedia::samePixels;
using testmedia::SurfaceGuard;

namespace
{

// Gives the item texts in list order, so a whole list can be checked with one vector comparison.
std::vector<std::string> texts(const Menu& menu)
{
    std::vector<std::string> out;
    for (const MenuItem& item : menu.items) {
        out.push_back(item.text);
    }
    return out;
}

// Also requires alpha 255, so an item's colour is expected to be opaque even when it is built from
// a Colour with alpha 4, as in the case below.
void expectColour(const Colour& c, int r, int g, int b)
{
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, 255);
}

TEST(MenuItemTest, EveryConstructorSetsTextPositionAndColour)
{
    const MenuItem none;
    EXPECT_EQ(none.text, "None");
    EXPECT_EQ(none.position, Point(0, 0));
    expectColour(none.colour, 255, 255, 255);

    const MenuItem plain("Start", Point(50, 80));
    EXPECT_EQ(plain.text, "Start");
    EXPECT_EQ(plain.position, Point(50, 80));
    expectColour(plain.colour, 255, 255, 255);

    expectColour(MenuItem("a", Point(), Colour(1, 2, 3, 4)).colour, 1, 2, 3);
    expectColour(MenuItem("a", Point(), YELLOW).colour, 255, 255, 0);
    expectColour(MenuItem("a", Point(), 5).colour, 255, 255, 0);
    expectColour(MenuItem("a", Point(), 10, 20, 30).colour, 10, 20, 30);
}

TEST(MenuConstructionTest, ConstructorsSetTitlePositionAndFirstItem)
{
    const Menu empty;
    EXPECT_EQ(empty.title, "Main Menu");
    EXPECT_EQ(empty.position, Point(0, 0));
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.font.font, nullptr);

    // A menu built from one item takes that item's position as its own and keeps the default
    // title.
    const Menu single(MenuItem("Resume", Point(90, 95), YELLOW));
    EXPECT_EQ(single.title, "Main Menu");
    EXPECT_EQ(single.position, Point(90, 95));
    EXPECT_EQ(texts(single), std::vector<std::string>{"Resume"});

    // The arguments are the title, the first item's text, the menu position, the item position and
    // the colour. No font is loaded yet, so advance is still false.
    const Menu full("Pause Menu", "Resume", Point(1, 2), Point(90, 95), Colour(YELLOW));
    EXPECT_EQ(full.title, "Pause Menu");
    EXPECT_EQ(full.position, Point(1, 2));
    ASSERT_EQ(full.items.size(), 1u);
    EXPECT_EQ(full.items[0].position, Point(90, 95));
    expectColour(full.items[0].colour, 255, 255, 0);
    EXPECT_FALSE(full.font.advance);
}

TEST(MenuListTest, AddRemoveAndClearKeepTheOrder)
{
    Menu menu("Main Menu", "Start", Point(50, 80), Point(50, 80), Colour(WHITE));
    for (const char* text : {"Demo", "Hi Scores", "Credits", "Quit"}) {
        menu.addItem(MenuItem(text, Point(50, 80)));
    }
    // Both 5 and size() are past the last index of the five items, so each call is ignored and the
    // order is untouched.
    menu.removeItem(5); // past the end
    menu.removeItem(menu.items.size());
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Start", "Demo", "Hi Scores", "Credits", "Quit"}));
    menu.removeItem(1);
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Start", "Hi Scores", "Credits", "Quit"}));
    menu.removeLastItem();
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Start", "Hi Scores", "Credits"}));
    menu.clearItems();
    EXPECT_TRUE(menu.items.empty());
    menu.removeLastItem(); // empty: nothing happens
    menu.removeItem(0);
    EXPECT_TRUE(menu.items.empty());
}

class MenuDrawTest : public ::testing::Test
{
  protected:
    // Each test starts on a black screen. The ASSERT stops the test before any drawing when the
    // video fixture gave no screen.
    void SetUp() override
    {
        ASSERT_NE(screen, nullptr);
        fill(screen, Colour(BLACK));
    }

    // The screen after drawing one text with a plain Font at (x, y) in `colour`.
    SDL_Surface* textAlone(const std::string& text, int x, int y, const Colour& colour)
    {
        // The screen is cleared before drawing and again after copying, so the reference holds
        // only this text and the test's menu then draws on black as the reference did.
        fill(screen, Colour(BLACK));
        Font font;
        font.load(testmedia::kFontPath, 24);
        font.setColour(colour);
        font.setCursor(x, y);
        font.draw(screen, text);
        SDL_Surface* copy = testmedia::copyOf(screen);
        fill(screen, Colour(BLACK));
        return copy;
    }

    // Declared before screen, so video.screen is already set when screen is initialised from it.
    testsupport::SdlVideo video;
    SDL_Surface* screen = video.screen;
    testmedia::TtfSession ttf;
};

TEST_F(MenuDrawTest, EmptyMenuOrMenuWithoutFontDrawsNothing)
{
    SurfaceGuard black(testmedia::copyOf(screen));
    Menu empty;
    ASSERT_TRUE(empty.loadFont(testmedia::kFontPath, 24));
    empty.draw(screen);
    Menu fontless("Main Menu", "Start", Point(50, 80), Point(50, 80), Colour(WHITE));
    fontless.draw(screen);
    EXPECT_TRUE(samePixels(screen, black.get()));
}

TEST_F(MenuDrawTest, ItemsDrawInTheirColourAtTheirPositionLaterOnTop)
{
    Menu menu("Main Menu", "Quit", Point(0, 0), Point(40, 60), Colour(RED));
    ASSERT_TRUE(menu.loadFont(testmedia::kFontPath, 24));
    // The later item must be drawn last: drawn the other way round, the red text would be on top
    // and would not match the green-only reference.
    menu.addItem(MenuItem("Quit", Point(40, 60), GREEN)); // same place: drawn over the red one
    SurfaceGuard green(textAlone("Quit", 40, 60, Colour(GREEN)));
    menu.draw(screen);
    EXPECT_TRUE(samePixels(screen, green.get()));
}

TEST_F(MenuDrawTest, FontStaysUsableAfterClearingTheItems)
{
    Menu menu("Main Menu", "Start", Point(50, 80), Point(50, 80), Colour(WHITE));
    ASSERT_TRUE(menu.loadFont(testmedia::kFontPath, 24));
    // clearItems drops only the items. The font loaded before stays usable, and the item added
    // afterwards draws with it.
    menu.clearItems();
    menu.addItem(MenuItem("Speed", Point(10, 100), BLUE));
    SurfaceGuard expected(textAlone("Speed", 10, 100, Colour(BLUE)));
    menu.draw(screen);
    EXPECT_TRUE(samePixels(screen, expected.get()));
}

// The screens rebuild their menu by assigning a fresh one and then loading the font. The old
// font is closed once, the new one opened once, and the menu draws with it.
TEST_F(MenuDrawTest, AssigningAFreshMenuThenLoadingTheFontIsSafe)
{
    Menu menu;
    ASSERT_TRUE(menu.loadFont(testmedia::kFontPath, 24));
    for (int round = 0; round < 3; ++round) {
        // Assignment replaces the whole menu, font included, so the font must be loaded again
        // after each assignment before drawing.
        menu = Menu("Main Menu", "Start", Point(50, 80), Point(50, 80), Colour(WHITE));
        EXPECT_EQ(menu.font.font, nullptr) << "the fresh menu has no font yet";
        ASSERT_TRUE(menu.loadFont(testmedia::kFontPath, 24));
    }
    SurfaceGuard expected(textAlone("Start", 50, 80, Colour(WHITE)));
    menu.draw(screen);
    EXPECT_TRUE(samePixels(screen, expected.get()));

    // The move leaves the moved-from menu with a null font pointer, while the new menu draws the
    // same picture.
    Menu moved(std::move(menu));
    EXPECT_EQ(menu.font.font, nullptr);
    EXPECT_NE(moved.font.font, nullptr);
    fill(screen, Colour(BLACK));
    moved.draw(screen);
    EXPECT_TRUE(samePixels(screen, expected.get()));
}

} // namespace
