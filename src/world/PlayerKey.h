#pragma once
#include <string>

// The player's key for the world table: 32 random bytes from the system's random source, made
// once and kept as 64 lowercase hex digits in a file only the player may read (0600), written
// whole or not at all. It is sent only in the Authorization header; the table keeps its hash and
// shows a tag made from it beside the player's name.
class PlayerKey
{
  public:
    static constexpr const char* kFile = "world-key";

    explicit PlayerKey(std::string file) : path(std::move(file)) {}
    const std::string path;

    // The kept key; made and kept first when there is none, or when the file holds no key.
    // Empty, with why, when no key can be kept.
    std::string get(std::string& why) const;
    // A new key in place of the old one (the table gave the old one's tag to another key).
    std::string renew(std::string& why) const;

    static bool plain(const std::string& key);
};
