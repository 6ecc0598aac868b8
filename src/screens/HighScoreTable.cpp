#include "screens/HighScoreTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace
{
constexpr int kTableX = 120;
constexpr int kTableY = 5;
constexpr int kScreenWidth = 320;
constexpr int kMargin = 5;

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
    errno = 0;
    if (path == unreadablePath || !ScoreFile::save(path)) {
        const bool full = errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
        std::fprintf(stderr, "Error saving file %s\n", path.c_str());
        saveNotice = full ? "Not saved: the disk is full" : "Not saved: " + path + " is not writable";
        return false;
    }
    saveNotice.clear();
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
    if (!saveNotice.empty() && font.font) {
        // One blank line below the table, starting under it unless that would run off the
        // right edge of the screen.
        const int y = font.cursor.y + font.lastHeight;
        int width = 0;
        TTF_SizeText(font.font, saveNotice.c_str(), &width, nullptr);
        font.setOrigin(std::max(kMargin, std::min(kTableX, kScreenWidth - kMargin - width)), y);
        font.draw(screen, saveNotice);
    }
}
