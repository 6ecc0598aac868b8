#pragma once
// A score table as a list of (name, score) pairs, to compare whole tables in one expectation.
#include "core/data/ScoreFile.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{

using Entry = std::pair<std::string, std::uint32_t>;
using Table = std::vector<Entry>;

inline Table tableOf(const ScoreFile& file)
{
    Table out;
    for (std::size_t i = 0; i < ScoreFile::SCORE_COUNT; ++i) {
        out.emplace_back(file.names[i], file.scores[i]);
    }
    return out;
}

} // namespace testsupport
