#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the world client reads from a table's JSON answers; anything missing, of another type or
// not JSON at all reads as empty, 0 or false.
namespace worldjson
{
std::string text(const std::string& json, const std::string& key);
// A text in an object within the answer: {"entry": {"tag": ...}}.
std::string text(const std::string& json, const std::string& outer, const std::string& key);
long number(const std::string& json, const std::string& key);
bool flag(const std::string& json, const std::string& key);

// An entry of the table as GET /api/table gives it.
struct TableEntry {
    long rank = 0;
    std::string name;
    std::string tag;
    std::uint64_t score = 0;
    std::string character;
    bool live = false;
};
// The entries of a table answer; false when it is not one.
bool tableEntries(const std::string& json, std::vector<TableEntry>& entries);
} // namespace worldjson
