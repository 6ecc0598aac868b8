/*
 * The constructors seed the title and the item list, and the removal calls check bounds before
 * editing the vector. draw walks the items in order, pointing the one shared font at each item's
 * place and colour.
 */
#include "ui/Menu.h"

Menu::Menu() : title("Main Menu"), position(0, 0) {}

Menu::Menu(const MenuItem& item) : title("Main Menu"), position(item.position), items{item} {}

Menu::Menu(const std::string& menuTitle, const std::string& firstText, const Point& menuPosition,
           const Point& firstPosition, const Colour& colour)
    : title(menuTitle), position(menuPosition), items{MenuItem(firstText, firstPosition, colour)}
{
}

bool Menu::loadFont(const std::string& file, int size)
{
    return font.load(file, size);
}

void Menu::addItem(const MenuItem& item)
{
    items.push_back(item);
}

void Menu::clearItems()
{
    items.clear();
}

void Menu::removeItem(std::size_t index)
{
    if (index < items.size()) {
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void Menu::removeLastItem()
{
    if (!items.empty()) {
        items.pop_back();
    }
}

// The cursor and colour are set anew for each item, so after a draw the font's state is that of
// the last item.
void Menu::draw(SDL_Surface* screen)
{
    for (const MenuItem& item : items) {
        font.setCursor(item.position.x, item.position.y);
        font.setColour(item.colour);
        font.draw(screen, item.text);
    }
}
