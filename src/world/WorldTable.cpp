/*
 * Fetches the top ten entries of the world table over HTTP and prints one aligned line for each,
 * returning 0. It prints a sentence on err and returns 1 when no URL is set, when the server
 * cannot be reached, or when the answer is not a table. Text from the server goes through shown
 * before it reaches the terminal.
 */
#include "world/WorldTable.h"

#include "world/WorldClient.h"
#include "world/WorldHttp.h"
#include "world/WorldJson.h"

#include <vector>

namespace
{
constexpr int kTop = 10;

// What the table says, fit for a terminal: no control bytes, and not too long.
std::string shown(const std::string& text, std::size_t most)
{
    std::string out;
    for (const char c : text.substr(0, most)) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Control bytes and DEL become '?', so "A\tB" prints as "A?B". An empty text prints as
        // "-".
        out += u < 0x20 || u == 0x7F ? '?' : c;
    }
    return out.empty() ? "-" : out;
}
} // namespace

int printWorldTable(const std::string& url, const std::string& settingsPath, const CurlLibrary& library,
                    std::FILE* out, std::FILE* err, long timeoutMs)
{
    if (url.empty()) {
        std::fprintf(err, "No world table is set: add a line \"world = URL\" to %s\n",
                     settingsPath.empty() ? "the settings file" : settingsPath.c_str());
        return 1;
    }
    HttpRequest request;
    request.url = WorldClient::join(url, "/api/table?top=" + std::to_string(kTop));
    request.connectTimeoutMs = timeoutMs;
    request.timeoutMs = timeoutMs;
    // Handed to send as a flag that nothing here ever sets.
    const std::atomic<bool> never{false};
    const HttpResponse response = WorldHttp(library).send(request, never);
    if (!response.answered()) {
        std::fprintf(err, "The world table at %s cannot be reached: %s\n", url.c_str(),
                     response.failure.c_str());
        return 1;
    }
    std::vector<worldjson::TableEntry> entries;
    if (response.status != 200 || !worldjson::tableEntries(response.body, entries)) {
        // The server's own "message" is shown when it gives one; otherwise the status is shown,
        // e.g. "it answers 503".
        const std::string message = worldjson::text(response.body, "message");
        std::fprintf(err, "The world table at %s cannot be read: %s\n", url.c_str(),
                     message.empty() ? ("it answers " + std::to_string(response.status)).c_str()
                                     : shown(message, 300).c_str());
        return 1;
    }
    for (const worldjson::TableEntry& entry : entries) {
        char line[128];
        std::snprintf(line, sizeof line, "#%-3ld %-3s %-6s %10llu %-8s %s", entry.rank,
                      shown(entry.name, 3).c_str(), shown(entry.tag, 8).c_str(),
                      static_cast<unsigned long long>(entry.score), shown(entry.character, 8).c_str(),
                      entry.live ? "live" : "");
        std::string text = line;
        // Trims the padding left when "live" is empty, i.e. the spaces after the character column.
        text.erase(text.find_last_not_of(' ') + 1);
        std::fprintf(out, "%s\n", text.c_str());
    }
    if (entries.empty()) {
        // An empty table still counts as success: the note goes to err and the result stays 0.
        std::fprintf(err, "The world table at %s has no entries yet\n", url.c_str());
    }
    return 0;
}
