/*
 * Draws its image's first frame at the entity's position; each load adds a frame.
 */
#include "graphics/Entity.h"

Entity::Entity(int x, int y) : position(x, y) {}

bool Entity::load(const std::string& path)
{
    return image.load(path);
}

void Entity::draw(SDL_Surface* screen)
{
    image.drawFirst(screen, position.x, position.y);
}
