#pragma once
#include "core/data/ScoreFile.h"
#include "text/Font.h"

#include <SDL.h>
#include <string>

// The high-score table of the game-over screen: the score file's ten entries and the text writer
// that draws them.
//
// A missing file is a first run: the table starts from its defaults and the file is created at
// the first save. A file that cannot be read or written is reported on standard error and the
// game goes on with the table in memory; a file that could not be read is never overwritten, so
// the scores stored in it are not lost. A save that fails also leaves one short line under the
// table, so the player sees that the new entry was not stored; so does an entry that another copy
// of the game pushed out of the table meanwhile.
//
// The table is built on the score file (privately): its load, save and store are the ones that
// report, and no caller can reach the score file's silent ones through a ScoreFile&.
class HighScoreTable : private ScoreFile
{
  public:
    using ScoreFile::insert;
    using ScoreFile::LOCK_WAIT_MS;
    using ScoreFile::lockPathOf;
    using ScoreFile::names;
    using ScoreFile::SCORE_COUNT;
    using ScoreFile::scores;

    Font font; // "font/bip.ttf" at 10 points, white, moving on after each piece

    HighScoreTable();

    // Replaces the table from the file; the defaults when it is missing or cannot be read.
    bool load(const std::string& path);
    // Writes the table; on failure prints "Error saving file <path>", keeps the table and sets
    // saveNotice.
    bool save(const std::string& path);
    // Enters a result into the file as it is now (ScoreFile::store: results that another copy
    // of the game stored meanwhile are kept) and shows the stored table. A lock that could not
    // be had is reported on standard error; a failed save as save() reports it. A result that
    // would have entered the table as it was shown, but not the one stored meanwhile, is said on
    // standard error and under the table.
    bool store(const std::string& path, const std::string& name, std::uint32_t score);
    // How long store() waits for another copy of the game to let go of the lock.
    int lockWaitMs = LOCK_WAIT_MS;

    // "Hi Scores", then one line per rank: "#", the rank, the name and the score, from (120, 5);
    // then, after a failed save, saveNotice one line further down. Does not clear the screen.
    void draw(SDL_Surface* screen);

    // Why the last save failed, e.g. "Not saved: scores.txt is not writable" or "Not saved:
    // the folder is not writable", or that the entry was pushed out meanwhile; empty after a save
    // that worked and kept the entry.
    std::string saveNotice;

  private:
    void reportSaveFailure(const std::string& path, int error);

    std::string unreadablePath; // a file that exists but could not be read
};
