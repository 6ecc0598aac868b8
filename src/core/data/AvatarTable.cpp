/*
 * Finds the first table pattern contained in a credits page, in table order, and builds the file
 * names of animated frames.
 */
#include "core/data/AvatarTable.h"

int avatarFor(const std::string& pageText)
{
    for (std::size_t i = 0; i < AVATAR_TABLE.size(); ++i) {
        if (pageText.find(AVATAR_TABLE[i].pattern) != std::string::npos) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string avatarFramePath(const AvatarEntry& entry, int frame)
{
    // Frame 3 gives "images/avatars/team/03.png".
    return std::string(entry.picture) + (frame < 10 ? "0" : "") + std::to_string(frame) + ".png";
}
