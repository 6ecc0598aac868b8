#include "screens/HighScoreTable.h"

#include <cstdio>
#include <sys/stat.h>

namespace
{
constexpr int kTableX = 120;
constexpr int kTableY = 5;

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}
} // namespace

HighScoreTable::HighScoreTable()
{
    // At 10 pixels without anti-aliasing the font's normal hinting lets letters run together;
    // hinting for monochrome output keeps them apart.
    if (font.load("font/bip.ttf", 10)) {
        TTF_SetFontHinting(font.font, TTF_HINTING_MONO);
    }
    font.setOrigin(5, 5);
    font.setColour(Colour(255, 255, 255));
    font.setAdvance(true);
}

bool HighScoreTable::load(const std::string& path)
{
    if (ScoreFile::load(path)) {
        if (unreadablePath == path) {
            unreadablePath.clear();
        }
        return true;
    }
    // A missing file is normal on a first run; anything else is worth a word.
    if (exists(path)) {
        std::fprintf(stderr, "Error loading file %s\n", path.c_str());
        unreadablePath = path;
    }
    return false;
}

bool HighScoreTable::save(const std::string& path)
{
    if (path == unreadablePath || !ScoreFile::save(path)) {
        std::fprintf(stderr, "Error saving file %s\n", path.c_str());
        return false;
    }
    return true;
}

void HighScoreTable::draw(SDL_Surface* screen)
{
    font.setOrigin(kTableX, kTableY);
    font.draw(screen, "Hi Scores\n\n");
    for (std::size_t i = 0; i < SCORE_COUNT; ++i) {
        font.draw(screen, "#");
        font.drawNumber(screen, static_cast<int>(i + 1));
        font.draw(screen, " ");
        font.draw(screen, names[i]);
        font.draw(screen, " ");
        font.drawNumber(screen, static_cast<int>(scores[i]));
        font.draw(screen, " \n");
    }
}
