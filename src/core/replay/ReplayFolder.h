#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The folder of kept replays. Names sort by the time a game ended and show its score:
// "20261216-203015-00412.hxr" (local time, then the score in at least five digits), with "-2",
// "-3" ... before ".hxr" for a second game ending in the same second with the same score.
namespace replayfolder
{
constexpr const char* kFolder = "replays";
// Replays kept besides those of the table's entries.
constexpr std::size_t kKeptOthers = 20;

// The name for a game that ended at the wall-clock second with this score.
std::string fileName(long wallSeconds, std::uint32_t score, int copy = 1);

// Whether a name is one of ours, and the score it shows.
bool parseName(const std::string& name, std::uint32_t& score);

// Removes what is not kept: for each score in the table, the newest replay showing that score
// (as many as the table has entries with it), and the newest `others` of the rest. Only files
// named as replays are touched. The temporary files of replays whose saving process died are
// removed too. Where files are kept elsewhere (AtomicFile::keep), the folder is stored after a
// removal. Returns the names of the replays removed.
std::vector<std::string> prune(const std::string& folder, const std::vector<std::uint32_t>& tableScores,
                               std::size_t others = kKeptOthers);
} // namespace replayfolder
