#pragma once
#include "core/base/Point.h"
#include "graphics/Colour.h"
#include "text/Font.h"
#include "ui/MenuItem.h"

#include <SDL.h>
#include <cstddef>
#include <string>
#include <vector>

// A list of coloured text lines drawn in one font. It only displays: the owning screen keeps
// its own cursor and decides what a position means. The menu owns its font; a menu cannot be
// copied, and assigning a fresh menu to a member moves the fresh (fontless) font in and closes
// the one the member had, so a font is never open twice nor closed twice.
class Menu
{
  public:
    std::string title; // a label; never drawn
    Point position;    // given at construction; drawing does not use it
    Font font;
    std::vector<MenuItem> items;

    Menu();
    explicit Menu(const MenuItem& item);
    Menu(const std::string& title, const std::string& firstText, const Point& menuPosition,
         const Point& firstPosition, const Colour& colour);

    bool loadFont(const std::string& file, int size);
    void addItem(const MenuItem& item);
    void clearItems();                  // the font stays open
    void removeItem(std::size_t index); // an index past the end does nothing
    void removeLastItem();              // nothing on an empty menu
    void draw(SDL_Surface* screen);
};
