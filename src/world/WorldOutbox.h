#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The games waiting to be sent to the world table: one file each in a folder of the player's
// own, written whole or not at all (AtomicFile), removed only once the table has taken the game
// or refused it for good. A game whose sending is cut short (no network, the server down, the
// game closed meanwhile) stays, and is sent at the next chance.
//
// A file holds a few "key: value" lines, a blank line, then the replay's bytes as the game saved
// them:
//   Helixir world submission 1
//   name: ABC
//   ticket: <the ticket asked for when the game started, or nothing>
//   score: 1234
//   <blank line>
//   <the replay>
struct OutboxEntry {
    std::string name;   // three letters A-Z
    std::string ticket; // empty: none
    std::uint32_t score = 0;
    std::string replay; // the replay file's bytes

    // Whether a ticket can go into a request header as it is: 1 to 200 visible ASCII characters.
    static bool plainTicket(const std::string& ticket);
    // Whether the name is one name entry makes.
    static bool plainName(const std::string& name);
};

// Reads a whole regular file of at most `most` bytes; false with why otherwise (ENOENT's text
// for a missing one).
bool readWholeFile(const std::string& path, std::size_t most, std::string& bytes, std::string& why);

class WorldOutbox
{
  public:
    static constexpr const char* kFolder = "world-outbox";
    static constexpr const char* kSuffix = ".send";

    explicit WorldOutbox(std::string where) : folder(std::move(where)) {}

    const std::string folder;

    // Writes the entry as the file `name` + kSuffix (made from the replay's own name, so that
    // the files sort by when their games ended). The folder is made when missing, for the player
    // alone. Returns the path, or empty with why.
    std::string put(const std::string& name, const OutboxEntry& entry, std::string& why) const;
    // Rewrites an entry in place (with a ticket that came late).
    bool replace(const std::string& path, const OutboxEntry& entry, std::string& why) const;
    // The entries' paths, oldest game first. Temporary files of saves whose process died are
    // removed on the way.
    std::vector<std::string> paths() const;
    static bool read(const std::string& path, OutboxEntry& entry, std::string& why);
    static void remove(const std::string& path);

    static std::string encode(const OutboxEntry& entry);
    static bool decode(const std::string& bytes, OutboxEntry& entry, std::string& why);
};
