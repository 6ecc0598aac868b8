/*
 * Wraps the score file's load, save and store so that failures are printed on standard error and
 * also set saveNotice, which draw() shows under the table. unreadablePath remembers a file that
 * exists but failed to load. save() refuses to write to it, and a later successful load of it, or
 * any successful store, lifts that refusal.
 */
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

// A path counts as existing if stat succeeds on it. load() uses this to tell a first run (no file)
// from a file that failed to read.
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
        // The file that once failed has now loaded, so saving to it is allowed again.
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
    // Clearing errno first means a failed ScoreFile::save cannot pass on an errno left by some
    // earlier call.
    errno = 0;
    if (path == unreadablePath) {
        // EACCES is none of the disk-full codes, so the notice falls to the folder or file
        // wording.
        reportSaveFailure(path, EACCES);
        return false;
    }
    if (!ScoreFile::save(path)) {
        reportSaveFailure(path, errno);
        return false;
    }
    saveNotice.clear();
    return true;
}

bool HighScoreTable::store(const std::string& path, const std::string& name, std::uint32_t score)
{
    const StoreReport report = ScoreFile::store(path, name, score, lockWaitMs);
    const std::string lockPath = lockPathOf(path);
    // Either way the store still goes ahead without the lock. An EACCES or EROFS lock error is not
    // printed here.
    if (report.lockTimedOut) {
        std::fprintf(stderr, "Could not lock %s within %d ms: storing without it\n", lockPath.c_str(),
                     lockWaitMs);
    } else if (report.lockError != 0 && report.lockError != EACCES && report.lockError != EROFS) {
        // (In a folder the game may not write to, the failed save below says enough.)
        std::fprintf(stderr, "Could not lock %s: %s: storing without it\n", lockPath.c_str(),
                     report.lockProblem.c_str());
    }
    if (!report.saved) {
        if (report.unreadable) {
            // A store that found the file unreadable also protects it from later saves.
            unreadablePath = path;
        }
        reportSaveFailure(path, report.error);
        return false;
    }
    // A stored result clears both the refusal and any old notice. A pushed-out entry then sets a
    // fresh notice.
    unreadablePath.clear();
    saveNotice.clear();
    if (report.pushedOut) {
        std::fprintf(
            stderr,
            "The score %lu is not in %s: higher ones were stored meanwhile by another copy of the game\n",
            static_cast<unsigned long>(score), path.c_str());
        saveNotice = "Not entered: higher scores came first";
    }
    return true;
}

void HighScoreTable::reportSaveFailure(const std::string& path, int error)
{
    std::fprintf(stderr, "Error saving file %s\n", path.c_str());
    // Disk-full codes get their own wording. Any other code leads to folderWritable() choosing
    // between the folder and the file wording.
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
        saveNotice = "Not saved: the disk is full";
    } else if (!folderWritable(path)) {
        saveNotice = "Not saved: the folder is not writable";
    } else {
        saveNotice = "Not saved: " + path + " is not writable";
    }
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
        font.draw(screen, std::to_string(static_cast<unsigned long>(scores[i])));
        font.draw(screen, " \n");
    }
    if (!saveNotice.empty() && font.font) {
        // One blank line below the table, starting under it unless that would run off the
        // right edge of the screen.
        const int y = font.cursor.y + font.lastHeight;
        int width = 0;
        TTF_SizeText(font.font, saveNotice.c_str(), &width, nullptr);
        // Example with the table at x 120: a notice 150 wide gives min(120, 165) = 120, so it sits
        // under the table. One 250 wide gives 65. One 330 wide gives -15, which is raised to the
        // margin of 5.
        font.setOrigin(std::max(kMargin, std::min(kTableX, kScreenWidth - kMargin - width)), y);
        font.draw(screen, saveNotice);
    }
}
