/*
 * Tests for the avatar table. avatarFor gives the index of the first entry, in table order, whose
 * pattern occurs in a credits page's text, matched by case, or -1 if there is none. Other tests
 * check how the pictures are shared, how the frame paths of the animated entry are built, and that
 * every entry is chosen by some line of tools/credits/credits.txt.
 */
#include "core/data/AvatarTable.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

// An unknown pattern gives -2, so a misspelled pattern in a case can never equal avatarFor's -1
// for no match.
int indexOf(const char* pattern)
{
    for (std::size_t i = 0; i < AVATAR_TABLE.size(); ++i) {
        if (std::strcmp(AVATAR_TABLE[i].pattern, pattern) == 0) {
            return static_cast<int>(i);
        }
    }
    return -2;
}

TEST(AvatarTable, ThePageShowsTheFirstPatternInTableOrder)
{
    struct Case {
        std::string page;
        int avatar;
    };
    // Where a page holds two patterns, the earlier table entry wins, as Debian does over Helixir
    // Team. Pages that differ only in case, or that hold part of a pattern, match nothing.
    const Case cases[] = {
        {"SDL by libsdl.org", indexOf("libsdl.org")},
        {"SDL_mixer from libsdl.org", indexOf("libsdl.org")},
        {"zlib helps libpng", indexOf("libpng")},
        {"CMake, GoogleTest and Pillow", indexOf("GoogleTest")},
        {"Code: Helixir Team", indexOf("Helixir Team")},
        {"Helixir Team with Debian", indexOf("Debian")},
        {"SDL 1.2 via sdl12-compat", indexOf("sdl12-compat")},
        {"by Xiph.Org", indexOf("Xiph.Org")},
        {"freetype", -1},
        {"SDL_Mixer", -1},
        {"HELIXIR TEAM", -1},
        {"Helixir", -1},
        {"XiphOrg", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.avatar, avatarFor(c.page)) << c.page;
    }
    // These positions are pinned because the animated-frame test indexes entry 16 directly.
    EXPECT_EQ(0, indexOf("libsdl.org"));
    EXPECT_EQ(16, indexOf("Helixir Team"));
}

// Thirteen pictures (nine PNG with the generic one, two GIF, two JPEG): twelve patterns with a
// picture of their own, four on the generic picture, one animated.
TEST(AvatarTable, PicturesAreSharedOnlyThroughTheGenericOne)
{
    std::map<std::string, int> uses;
    int animated = 0;
    // The animated entry's picture is left out of uses, so only still pictures are counted for
    // sharing.
    for (const AvatarEntry& e : AVATAR_TABLE) {
        if (e.animated) {
            ++animated;
        } else {
            ++uses[e.picture];
        }
    }
    EXPECT_EQ(1, animated);
    EXPECT_EQ(13u, uses.size());
    EXPECT_EQ(4, uses["images/avatars/unknown.png"]);
    std::map<std::string, int> extensions;
    for (const auto& [picture, count] : uses) {
        // The extension is taken from the last dot, so "images/avatars/unknown.png" counts as
        // ".png".
        extensions[picture.substr(picture.rfind('.'))]++;
        if (picture != "images/avatars/unknown.png") {
            EXPECT_EQ(1, count) << picture;
        }
    }
    EXPECT_EQ((std::map<std::string, int>{{".png", 9}, {".gif", 2}, {".jpg", 2}}), extensions);
}

TEST(AvatarTable, AnimatedFramesAreNumberedWithTwoDigits)
{
    const AvatarEntry& team = AVATAR_TABLE[16];
    ASSERT_TRUE(team.animated);
    // Frame numbers are zero-padded to two digits; the last frame, AVATAR_ANIMATION_FRAMES, gives
    // 05.
    EXPECT_EQ("images/avatars/team/01.png", avatarFramePath(team, 1));
    EXPECT_EQ("images/avatars/team/05.png", avatarFramePath(team, AVATAR_ANIMATION_FRAMES));
}

std::vector<std::string> creditsPages()
{
    // The credits file is found from this source file's own path, cut at "/tests/". If it cannot
    // be opened, pages stays empty and the assertion below stops the test.
    const std::string file = __FILE__;
    const std::string source = file.substr(0, file.rfind("/tests/")) + "/tools/credits/credits.txt";
    std::ifstream in(source);
    std::vector<std::string> pages;
    for (std::string line; std::getline(in, line);) {
        pages.push_back(line);
    }
    return pages;
}

TEST(AvatarTable, EveryAvatarShowsOnSomeCreditsPage)
{
    const std::vector<std::string> pages = creditsPages();
    ASSERT_FALSE(pages.empty());
    std::set<int> shown;
    for (const std::string& page : pages) {
        shown.insert(avatarFor(page));
    }
    for (std::size_t i = 0; i < AVATAR_TABLE.size(); ++i) {
        EXPECT_TRUE(shown.count(static_cast<int>(i))) << AVATAR_TABLE[i].pattern << " selects no page";
    }
    // The last line of the credits file must match no pattern, so that page shows no avatar.
    EXPECT_EQ(-1, avatarFor(pages.back())) << "the closing page";
}

} // namespace
