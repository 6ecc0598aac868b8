#pragma once
#include <array>
#include <cstddef>
#include <string>

// The pictures of the people and projects named in the credits. A credits page shows the avatar
// of the first pattern, in table order, that its text contains (case-sensitive).
struct AvatarEntry {
    const char* pattern; // spelled exactly as in the credits text
    const char* picture; // a picture file, or for the animated avatar the folder of its frames
    bool animated;       // frames picture + "01.png" .. "05.png"
};

constexpr std::size_t AVATAR_COUNT = 17;
constexpr int AVATAR_ANIMATION_FRAMES = 5;

// Several patterns share the generic picture "images/avatars/unknown.png".
inline constexpr std::array<AvatarEntry, AVATAR_COUNT> AVATAR_TABLE{{
    {"libsdl.org", "images/avatars/sdl.png", false},
    {"SDL_mixer", "images/avatars/mixer.png", false},
    {"SDL_ttf", "images/avatars/ttf.png", false},
    {"SDL_image", "images/avatars/image.png", false},
    {"FreeType", "images/avatars/freetype.png", false},
    {"libpng", "images/avatars/libpng.png", false},
    {"Terminus", "images/avatars/terminus.png", false},
    {"Debian", "images/avatars/debian.png", false},
    {"sdl12-compat", "images/avatars/compat.gif", false},
    {"libmikmod", "images/avatars/mikmod.gif", false},
    {"Xiph.Org", "images/avatars/xiph.jpg", false},
    {"DejaVu", "images/avatars/dejavu.jpg", false},
    {"zlib", "images/avatars/unknown.png", false},
    {"GoogleTest", "images/avatars/unknown.png", false},
    {"Pillow", "images/avatars/unknown.png", false},
    {"CMake", "images/avatars/unknown.png", false},
    {"Helixir Team", "images/avatars/team/", true},
}};

// Index in AVATAR_TABLE of the first pattern contained in the page text, or -1 for none.
int avatarFor(const std::string& pageText);

// File of frame 1..AVATAR_ANIMATION_FRAMES of an animated avatar: the folder, two digits, ".png".
std::string avatarFramePath(const AvatarEntry& entry, int frame);
