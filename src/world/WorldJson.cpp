/*
 * Pulls single fields out of the table's JSON answers. Each public function parses the whole body
 * again with nlohmann::json without exceptions. A body that does not parse, or is not an object,
 * becomes an empty object, so each lookup then gives its default: empty text, 0, false, or no
 * entries. A field of the wrong type also gives the default.
 */
#include "world/WorldJson.h"

#include <nlohmann/json.hpp>

namespace
{
using nlohmann::json;

json parsed(const std::string& text)
{
    // With exceptions off, bad input gives a discarded value, which is_object rejects.
    json value = json::parse(text, nullptr, false);
    return value.is_object() ? value : json::object();
}

std::string textIn(const json& object, const std::string& key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

long numberIn(const json& object, const std::string& key)
{
    const auto found = object.find(key);
    // Only integers count: 3.0 or "3" gives 0.
    return found != object.end() && found->is_number_integer() ? found->get<long>() : 0;
}

bool flagIn(const json& object, const std::string& key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}
} // namespace

namespace worldjson
{

std::string text(const std::string& body, const std::string& key)
{
    return textIn(parsed(body), key);
}

std::string text(const std::string& body, const std::string& outer, const std::string& key)
{
    const json value = parsed(body);
    const auto found = value.find(outer);
    // Example: {"entry":{"tag":"x"}} with outer "entry" and key "tag" gives "x"; if entry is a
    // string, the result is empty.
    return found != value.end() && found->is_object() ? textIn(*found, key) : std::string();
}

long number(const std::string& body, const std::string& key)
{
    return numberIn(parsed(body), key);
}

bool flag(const std::string& body, const std::string& key)
{
    return flagIn(parsed(body), key);
}

bool tableEntries(const std::string& body, std::vector<TableEntry>& entries)
{
    const json value = parsed(body);
    const auto list = value.find("entries");
    if (list == value.end() || !list->is_array()) {
        return false;
    }
    entries.clear();
    for (const json& item : *list) {
        if (!item.is_object()) {
            continue;
        }
        TableEntry entry;
        entry.rank = numberIn(item, "rank");
        entry.name = textIn(item, "name");
        entry.tag = textIn(item, "tag");
        const auto score = item.find("score");
        // is_number_unsigned excludes negative scores, which come out as 0.
        entry.score = score != item.end() && score->is_number_unsigned() ? score->get<std::uint64_t>() : 0;
        entry.character = textIn(item, "character");
        entry.live = flagIn(item, "live");
        entries.push_back(entry);
    }
    return true;
}

} // namespace worldjson
