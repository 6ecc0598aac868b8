#pragma once
#include "core/data/Converter.h"
#include "core/data/TextLines.h"
#include "core/data/TextScrambler.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The ten best results as name and score pairs, and their file: 20 scrambled lines, the ten
// names in rank order, then the ten scores in decimal digits. Entry 0 is rank 1. The game keeps
// the table in descending order; insert keeps that order and load takes the file's order as it is.
class ScoreFile : public Converter
{
  public:
    static constexpr std::size_t SCORE_COUNT = 10;
    // Letters in a name: the name entry takes three, and a longer name would run off the screen.
    static constexpr std::size_t NAME_LENGTH = 3;

    std::array<std::string, SCORE_COUNT> names;
    std::array<std::uint32_t, SCORE_COUNT> scores;
    TextLines lines;         // the file's lines while reading and writing
    TextScrambler scrambler; // applied to every line of the file

    // The default table: ten entries "AAA" with score 0.
    ScoreFile();
    void reset();

    // How long store() waits for another copy of the game to finish its own store.
    static constexpr int LOCK_WAIT_MS = 3000;

    // Replaces the table from the file. Missing lines give an empty name and score 0; lines after
    // the twentieth are not read; a name is cut to NAME_LENGTH characters (a file the game wrote
    // has no longer ones); a score line is read as far as it forms a number, and a negative
    // number or one beyond 32 bits counts as 0. An empty file is the default table. When the
    // file cannot be opened, the table becomes the default table and the result is false.
    bool load(const std::string& path);

    // Enters a result: in front of the first entry with a strictly lower score, so ties go below,
    // moving the lower entries down and dropping the last. A score not above the tenth changes
    // nothing. On a table in another order the lowest of the eleven results is dropped.
    void insert(const std::string& name, std::uint32_t score);

    // Writes the table to the file, replacing it whole or not at all (see TextLines::save).
    // Returns false when the file cannot be written; the table is kept either way.
    bool save(const std::string& path);

    // What store() met on its way; the caller decides what to tell the player.
    struct StoreReport {
        bool saved = false;
        bool lockTimedOut = false; // another copy kept the lock all the time: stored without it
        int lockError = 0;         // the lock file could not be used (an errno): stored without it
        std::string lockProblem;   // what is wrong with that lock file, in words
        bool unreadable = false;   // the file is there but could not be read: left as it is
        int error = 0;             // why it was not saved, as an errno (ENOSPC: the disk is full)
        // The result would have entered the table as it was before the store, but results stored
        // meanwhile by another copy of the game leave it no place.
        bool pushedOut = false;
    };

    // Enters a result into the file as it is now, so that results stored meanwhile by another
    // copy of the game are kept: under an exclusive lock on the file path + ".lock" (waiting
    // at most lockWaitMs for it, then going on without it), reads the file afresh (a missing
    // file is the default table), inserts the result and saves. The table then holds what was
    // stored. A file that is there but cannot be read is not written over: the result is only
    // inserted into the table as it was, and not saved (error EACCES).
    StoreReport store(const std::string& path, const std::string& name, std::uint32_t score,
                      int lockWaitMs = LOCK_WAIT_MS);

    // The name of the lock file of a table file.
    static std::string lockPathOf(const std::string& path) { return path + ".lock"; }

    // Whether the folder that a save of the file writes into (that of the file a link leads to)
    // lets this process create files.
    static bool folderWritable(const std::string& path);
};
