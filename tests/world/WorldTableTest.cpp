#include "world/WorldTable.h"

#include "world/WorldStandIn.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

using testsupport::WorldStandIn;

namespace
{

// What printWorldTable writes on its two streams, and its status.
struct Printed {
    int status;
    std::string out, err;
};

// Both streams write into memory, and their buffers are complete only after fclose, so they are
// copied into strings after closing and then freed.
Printed print(const std::string& url)
{
    char* outText = nullptr;
    char* errText = nullptr;
    std::size_t outSize = 0, errSize = 0;
    std::FILE* out = ::open_memstream(&outText, &outSize);
    std::FILE* err = ::open_memstream(&errText, &errSize);
    Printed printed;
    printed.status =
        printWorldTable(url, "/home/p/.config/helixir/settings.ini", CurlLibrary::system(), out, err, 5000);
    std::fclose(out);
    std::fclose(err);
    printed.out = outText;
    printed.err = errText;
    std::free(outText);
    std::free(errText);
    return printed;
}

TEST(WorldTableTest, PrintsTheTopEntriesOneALine)
{
    WorldStandIn table;
    // The third name holds a JSON-escaped control character, which the expected listing shows as
    // ?.
    table.table = {{1, "ABC", "K3Q9", 120345, "Speed", true},
                   {2, "ABC", "ZZ01", 9000, "Poison", false},
                   {3, "Q\\u001b[", "T", 7, "Strength", true}};
    const Printed printed = print(table.url + "/");
    EXPECT_EQ(0, printed.status) << printed.err;
    EXPECT_EQ("#1   ABC K3Q9       120345 Speed    live\n"
              "#2   ABC ZZ01         9000 Poison\n"
              "#3   Q?[ T               7 Strength live\n",
              printed.out);
    EXPECT_EQ("", printed.err);
    EXPECT_EQ("10", table.tableQuery);
}

TEST(WorldTableTest, SaysWhyWhenThereIsNoTableToShow)
{
    struct Case {
        const char* name;
        std::string url;
        int status;
        const char* err;
    };
    WorldStandIn empty;
    const Case cases[] = {
        {"none set", "", 1,
         "No world table is set: add a line \"world = URL\" to /home/p/.config/helixir/settings.ini\n"},
        {"nobody there", testsupport::unreachableUrl(), 1, "cannot be reached: Failed to connect"},
        {"not a table", empty.url + "/nothing", 1, "cannot be read: it answers 404"},
        {"an empty table", empty.url, 0, "has no entries yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Printed printed = print(c.url);
        EXPECT_EQ(c.status, printed.status);
        EXPECT_EQ("", printed.out);
        EXPECT_NE(std::string::npos, printed.err.find(c.err)) << printed.err;
    }
}

} // namespace
