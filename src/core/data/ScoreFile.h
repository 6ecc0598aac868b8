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

    // Replaces the table from the file. Missing lines give an empty name and score 0; lines after
    // the twentieth are not read; a name is cut to NAME_LENGTH characters (a file the game wrote
    // has no longer ones); a score line is read as far as it forms a number. When the file
    // cannot be opened, the table becomes the default table and the result is false.
    bool load(const std::string& path);

    // Enters a result: in front of the first entry with a strictly lower score, so ties go below,
    // moving the lower entries down and dropping the last. A score not above the tenth changes
    // nothing. On a table in another order the lowest of the eleven results is dropped.
    void insert(const std::string& name, std::uint32_t score);

    // Writes the table to the file, replacing it whole or not at all (see TextLines::save).
    // Returns false when the file cannot be written; the table is kept either way.
    bool save(const std::string& path);
};
