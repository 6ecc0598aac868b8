#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The folder of kept replays. Names sort by the time a game ended and show its score:
// "20261216-203015-00412.hxr" (local time, then the score in at least five digits). A game whose
// name is taken (another copy of the game ended one in the same second with the same score) is
// named a second later, so that the newer game sorts newer. Older copies of the game put "-2",
// "-3" ... before ".hxr" instead; such names are still read.
namespace replayfolder
{
constexpr const char* kFolder = "replays";
// Replays kept besides those of the table's entries.
constexpr std::size_t kKeptOthers = 20;
// How far a replay's time may lie after the clock's before it counts as made while the clock was
// set ahead.
constexpr long kClockSlackSeconds = 60;

// The name for a game that ended at the wall-clock second with this score.
std::string fileName(long wallSeconds, std::uint32_t score);

// Whether a name is one of ours, and the score it shows.
bool parseName(const std::string& name, std::uint32_t& score);

// What a pruning keeps.
struct Kept {
    // The scores of the table's entries (as the table is once the game just played has entered
    // it): every replay showing one of them is kept, since nothing tells a replay of an entry from
    // another game of the same score.
    std::vector<std::uint32_t> tableScores;
    // The replay just saved, kept whatever its name says.
    std::string justSaved;
    // The clock's wall-clock second. Replays dated more than kClockSlackSeconds after it were
    // made while the clock was set ahead: they count as older than every other, so that a clock
    // that went back does not cost every replay made since.
    long now = 0;
    // How many of the other replays are kept, newest first.
    std::size_t others = kKeptOthers;
};

// Removes what is not kept (see Kept). Only files named as replays are touched. The temporary
// files of replays whose saving process died are removed too. Where files are kept elsewhere
// (AtomicFile::keep), the folder is stored after a removal. Returns the names of the replays
// removed.
std::vector<std::string> prune(const std::string& folder, const Kept& kept);
} // namespace replayfolder
