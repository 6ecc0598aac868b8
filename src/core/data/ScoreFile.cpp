/*
 * Keeps the ten-entry score table in memory and in a file of scrambled lines. load decodes the
 * file through lines and scrambler, insert moves a result into the table, and save encodes it
 * back. store chains these under a lock file, so that results written meanwhile by another copy of
 * the game are merged rather than overwritten. folderWritable checks the folder that a save would
 * write into.
 */
#include "core/data/ScoreFile.h"

#include "core/data/FileLock.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
// A score line as far as it forms a number: blanks, an optional sign, digits. The table holds
// unsigned 32-bit scores, so a negative number, or one too large for that, counts as 0, as does
// a line that does not start with a number.
std::uint32_t scoreOf(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The sum is built in 64 bits and checked after each digit, so it cannot wrap: "4294967296"
    // passes the limit at its last digit and gives 0, while " -5" gives 0 through the sign.
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (value > kMax) {
            return 0;
        }
    }
    return negative ? 0 : static_cast<std::uint32_t>(value);
}
} // namespace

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
    if (lines.lineCount() == 1 && lines.lineAt(0).empty()) {
        reset(); // an empty file holds no table
        return true;
    }
    for (std::size_t i = 0; i < SCORE_COUNT; ++i) {
        names[i] = scrambler.decode(lines.lineAt(i)).substr(0, NAME_LENGTH);
    }
    for (std::size_t i = 0; i < SCORE_COUNT; ++i) {
        scores[i] = scoreOf(scrambler.decode(lines.lineAt(SCORE_COUNT + i)));
    }
    return true;
}

void ScoreFile::insert(const std::string& name, std::uint32_t score)
{
    std::string carriedName = name;
    std::uint32_t carriedScore = score;
    // Each swap carries the displaced entry further down, and whatever is carried at the end is
    // dropped. On a descending table the first pass does all the work and later passes change
    // nothing. With scores 50, 40, 30, inserting 45 swaps at index 1 and then carries 40 down.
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
        lines.append(scrambler.encode(std::to_string(static_cast<unsigned long>(score))));
    }
    return lines.save(path);
}

ScoreFile::StoreReport ScoreFile::store(const std::string& path, const std::string& name, std::uint32_t score,
                                        int lockWaitMs)
{
    StoreReport report;
    // The lock is taken before the file is read, so the read, insert and save all run under it
    // when it is held; a timeout or an unusable lock is only reported.
    const FileLock lock(lockPathOf(path), lockWaitMs);
    report.lockTimedOut = lock.outcome() == FileLock::Outcome::TimedOut;
    if (lock.outcome() == FileLock::Outcome::Unavailable) {
        report.lockError = lock.error();
        report.lockProblem = lock.problem();
    }

    // A trial insert into the table as shown tells whether the result would enter it; the shown
    // table is then restored.
    const auto shownNames = names;
    const auto shownScores = scores;
    insert(name, score);
    const bool entersShown = names != shownNames || scores != shownScores;
    names = shownNames;
    scores = shownScores;
    if (!load(path)) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) {
            report.unreadable = true;
            report.error = EACCES;
            names = shownNames;
            scores = shownScores;
            insert(name, score);
            return report;
        }
        // No file yet (load left the default table): the first result makes it.
    }
    const auto storedNames = names;
    const auto storedScores = scores;
    insert(name, score);
    // Example: the shown tenth is 100 and the result is 150, so it enters the shown table; but the
    // fresh file's tenth is 200, so nothing changes and pushedOut is set.
    report.pushedOut = entersShown && names == storedNames && scores == storedScores;
    report.saved = save(path);
    if (!report.saved) {
        // errno is taken at once, before any later call can change it.
        report.error = errno;
    }
    return report;
}

bool ScoreFile::folderWritable(const std::string& path)
{
    std::string target = path;
    char resolved[PATH_MAX];
    // Resolving links makes the check use the folder of the link's target; when realpath fails,
    // the path is used as given.
    if (::realpath(path.c_str(), resolved) != nullptr) {
        target = resolved;
    }
    const std::size_t slash = target.rfind('/');
    // "s" gives ".", "/s" gives "/", and "a/b/s" gives "a/b".
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}
