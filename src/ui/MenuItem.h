#pragma once
#include "core/base/Point.h"
#include "graphics/Colour.h"

#include <string>

// One line of a menu: its text, colour and the screen position of its top-left corner.
class MenuItem
{
  public:
    std::string text;
    Colour colour;
    Point position;

    MenuItem();                                               // "None" at (0, 0), white
    MenuItem(const std::string& text, const Point& position); // white
    MenuItem(const std::string& text, const Point& position, const Colour& colour);
    MenuItem(const std::string& text, const Point& position, int preset); // a ColourPreset
    MenuItem(const std::string& text, const Point& position, int red, int green, int blue);
};
