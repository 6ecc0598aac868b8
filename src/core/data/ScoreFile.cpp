#include "core/data/ScoreFile.h"

#include <utility>

ScoreFile::ScoreFile()
{
    reset();
}

void ScoreFile::reset()
{
    names.fill("AAA");
    scores.fill(0);
}

bool ScoreFile::load(const std::string& path)
{
    lines.clear();
    if (!lines.load(path, 2 * SCORE_COUNT)) {
        reset();
        return false;
    }
    for (std::size_t i = 0; i < SCORE_COUNT; ++i) {
        names[i] = scrambler.decode(lines.lineAt(i)).substr(0, NAME_LENGTH);
    }
    for (std::size_t i = 0; i < SCORE_COUNT; ++i) {
        // Scores above the int range were written as negative numbers (see save); the
        // conversion back to unsigned restores them.
        scores[i] = static_cast<std::uint32_t>(toInt(scrambler.decode(lines.lineAt(SCORE_COUNT + i))));
    }
    return true;
}

void ScoreFile::insert(const std::string& name, std::uint32_t score)
{
    std::string carriedName = name;
    std::uint32_t carriedScore = score;
    for (std::size_t pass = 0; pass < SCORE_COUNT; ++pass) {
        for (std::size_t i = 0; i < SCORE_COUNT; ++i) {
            if (carriedScore > scores[i]) {
                std::swap(carriedName, names[i]);
                std::swap(carriedScore, scores[i]);
            }
        }
    }
}

bool ScoreFile::save(const std::string& path)
{
    lines.clear();
    for (const std::string& name : names) {
        lines.append(scrambler.encode(name));
    }
    for (const std::uint32_t score : scores) {
        // Written as a 32-bit int, as it is read back by toInt: every unsigned score survives the
        // round trip, those above 2^31 - 1 as negative digits.
        lines.append(scrambler.encode(toString(static_cast<int>(score))));
    }
    return lines.save(path);
}
