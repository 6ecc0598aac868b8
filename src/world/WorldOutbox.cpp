/*
 * Keeps games waiting for the world table as files in one folder, in a layout that encode writes
 * and decode reads back. put makes the folder and writes the entry through replace, which uses
 * AtomicFile. paths lists the waiting files in name order, read loads one through readWholeFile
 * and decode, and remove deletes it.
 */
#include "world/WorldOutbox.h"

#include "core/data/AtomicFile.h"
#include "core/data/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kFirstLine = "Helixir world submission 1";
// The most bytes read accepts for one waiting file.
constexpr std::size_t kMostBytes = 16 * 1024 * 1024;

bool endsWith(const std::string& text, const std::string& end)
{
    // Strictly longer, so a file named only ".send" is not listed.
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

bool readWholeFile(const std::string& path, std::size_t most, std::string& bytes, std::string& why)
{
    const int fd = openRegularFile(path);
    if (fd < 0) {
        why = whyUnusable(path, errno);
        return false;
    }
    bytes.clear();
    // Reads in 64 KiB pieces and checks the size after each one, so an oversized file is dropped
    // after at most `most` bytes plus one piece.
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried, not reported.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > most) {
            why = "it is larger than the game ever writes";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

bool OutboxEntry::plainTicket(const std::string& ticket)
{
    // Only 0x21 to 0x7E: "abc def" is refused for its space.
    return !ticket.empty() && ticket.size() <= 200 &&
           std::all_of(ticket.begin(), ticket.end(), [](unsigned char c) { return c > 0x20 && c < 0x7F; });
}

bool OutboxEntry::plainName(const std::string& name)
{
    return name.size() == 3 &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string WorldOutbox::encode(const OutboxEntry& entry)
{
    // Header values that pass plainName and plainTicket hold no newline, so the first blank line
    // decode finds is the one before the replay.
    return std::string(kFirstLine) + "\nname: " + entry.name + "\nticket: " + entry.ticket +
           "\nscore: " + std::to_string(entry.score) + "\n\n" + entry.replay;
}

bool WorldOutbox::decode(const std::string& bytes, OutboxEntry& entry, std::string& why)
{
    const std::size_t end = bytes.find("\n\n");
    if (bytes.compare(0, std::strlen(kFirstLine) + 1, std::string(kFirstLine) + "\n") != 0 ||
        end == std::string::npos) {
        why = "not a waiting game of this version of the game";
        return false;
    }
    // Reset, so that fields the file lacks read as empty or 0, not as what the caller passed in.
    entry = OutboxEntry();
    std::size_t at = std::strlen(kFirstLine) + 1;
    bool named = false, scored = false;
    // Lines may come in any order, unknown keys are skipped, and a repeated key keeps its last
    // value. Each line's '\n' lies at or before end, because end is itself a newline.
    while (at < end) {
        const std::size_t lineEnd = bytes.find('\n', at);
        const std::string line = bytes.substr(at, lineEnd - at);
        at = lineEnd + 1;
        const std::size_t colon = line.find(": ");
        const std::string key = line.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 2);
        if (key == "name") {
            entry.name = value;
            named = OutboxEntry::plainName(value);
        } else if (key == "ticket" || line == "ticket:") {
            entry.ticket = OutboxEntry::plainTicket(value) ? value : std::string();
        } else if (key == "score" && !value.empty() && value.size() <= 10 &&
                   std::all_of(value.begin(), value.end(),
                               [](unsigned char c) { return c >= '0' && c <= '9'; })) {
            // Ten digits cannot overflow stoull. "4294967296" is read, but it fails the 32-bit
            // check and leaves scored false.
            const unsigned long long score = std::stoull(value);
            scored = score <= 0xFFFFFFFFull;
            entry.score = static_cast<std::uint32_t>(score);
        }
    }
    entry.replay = bytes.substr(end + 2);
    if (!named || !scored || entry.replay.empty()) {
        why = "its name, score or replay is missing";
        return false;
    }
    return true;
}

std::string WorldOutbox::put(const std::string& name, const OutboxEntry& entry, std::string& why) const
{
    // Made for the player alone (0700). A folder that already exists is used as it is.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = std::strerror(errno);
        return std::string();
    }
    const std::string path = folder + "/" + name + kSuffix;
    return replace(path, entry, why) ? path : std::string();
}

bool WorldOutbox::replace(const std::string& path, const OutboxEntry& entry, std::string& why) const
{
    if (!AtomicFile::replace(path, encode(entry))) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<std::string> WorldOutbox::paths() const
{
    std::vector<std::string> found;
    // The predicate accepts names ending in kSuffix, so only temporaries of waiting files are in
    // scope.
    AtomicFile::removeStaleTemporariesIn(folder,
                                         [](const std::string& name) { return endsWith(name, kSuffix); });
    DIR* dir = ::opendir(folder.c_str());
    // A missing or unreadable folder reads as no waiting games.
    if (!dir) {
        return found;
    }
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (endsWith(name, kSuffix)) {
            found.push_back(folder + "/" + name);
        }
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

bool WorldOutbox::read(const std::string& path, OutboxEntry& entry, std::string& why)
{
    std::string bytes;
    if (!readWholeFile(path, kMostBytes, bytes, why)) {
        return false;
    }
    return decode(bytes, entry, why);
}

void WorldOutbox::remove(const std::string& path)
{
    ::unlink(path.c_str());
}
