/*
 * Each constructor fills the text, colour and position; only the Colour overload changes the
 * colour it is given.
 */
#include "ui/MenuItem.h"

MenuItem::MenuItem() : text("None"), colour(WHITE), position(0, 0) {}

MenuItem::MenuItem(const std::string& itemText, const Point& itemPosition)
    : text(itemText), colour(WHITE), position(itemPosition)
{
}

MenuItem::MenuItem(const std::string& itemText, const Point& itemPosition, const Colour& itemColour)
    : text(itemText), colour(itemColour), position(itemPosition)
{
    // The alpha is overwritten, so an item built from a Colour holds alpha 255 whatever alpha the
    // argument had.
    colour.a = 255;
}

MenuItem::MenuItem(const std::string& itemText, const Point& itemPosition, int preset)
    : text(itemText), colour(preset), position(itemPosition)
{
}

MenuItem::MenuItem(const std::string& itemText, const Point& itemPosition, int red, int green, int blue)
    : text(itemText), colour(red, green, blue), position(itemPosition)
{
}
