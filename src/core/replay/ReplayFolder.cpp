#include "core/replay/ReplayFolder.h"

#include "core/data/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace replayfolder
{

std::string fileName(long wallSeconds, std::uint32_t score, int copy)
{
    const std::time_t t = static_cast<std::time_t>(wallSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char name[80];
    if (copy > 1) {
        std::snprintf(name, sizeof name, "%s-%05u-%d.hxr", stamp, static_cast<unsigned>(score), copy);
    } else {
        std::snprintf(name, sizeof name, "%s-%05u.hxr", stamp, static_cast<unsigned>(score));
    }
    return name;
}

namespace
{
// Digits from `pos`; false when there are none. Moves pos past them.
bool digits(const std::string& s, std::size_t& pos, std::string& out)
{
    const std::size_t start = pos;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        ++pos;
    }
    out = s.substr(start, pos - start);
    return pos > start;
}
} // namespace

bool parseName(const std::string& name, std::uint32_t& score)
{
    std::size_t pos = 0;
    std::string date, time, points, copy;
    if (!digits(name, pos, date) || date.size() != 8 || pos >= name.size() || name[pos++] != '-') {
        return false;
    }
    if (!digits(name, pos, time) || time.size() != 6 || pos >= name.size() || name[pos++] != '-') {
        return false;
    }
    if (!digits(name, pos, points) || points.size() > 10) {
        return false;
    }
    if (pos < name.size() && name[pos] == '-') {
        ++pos;
        if (!digits(name, pos, copy)) {
            return false;
        }
    }
    if (name.compare(pos, std::string::npos, ".hxr") != 0) {
        return false;
    }
    const unsigned long long value = std::stoull(points);
    if (value > 0xFFFFFFFFull) {
        return false;
    }
    score = static_cast<std::uint32_t>(value);
    return true;
}

std::vector<std::string> prune(const std::string& folder, const std::vector<std::uint32_t>& tableScores,
                               std::size_t others)
{
    // What a save cut short by the end of its process left behind.
    const int stale = AtomicFile::removeStaleTemporariesIn(folder, [](const std::string& name) {
        std::uint32_t score = 0;
        return parseName(name, score);
    });

    std::vector<std::pair<std::string, std::uint32_t>> replays;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::uint32_t score = 0;
        const std::string name = it->path().filename().string();
        if (parseName(name, score) && it->is_regular_file(ec)) {
            replays.emplace_back(name, score);
        }
    }
    // Newest first.
    std::sort(replays.begin(), replays.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    std::map<std::uint32_t, std::size_t> entries;
    for (const std::uint32_t s : tableScores) {
        ++entries[s];
    }
    std::vector<std::string> removed;
    std::size_t othersKept = 0;
    for (const auto& [name, score] : replays) {
        auto entry = entries.find(score);
        if (entry != entries.end() && entry->second > 0) {
            --entry->second;
            continue;
        }
        if (othersKept < others) {
            ++othersKept;
            continue;
        }
        if (fs::remove(fs::path(folder) / name, ec)) {
            removed.push_back(name);
        }
    }
    if (!removed.empty() || stale > 0) {
        AtomicFile::keep(folder); // where files are kept elsewhere, the removed ones go there too
    }
    return removed;
}

} // namespace replayfolder
