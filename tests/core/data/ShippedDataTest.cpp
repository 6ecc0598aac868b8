/*
 * Loads the repository's data/scores.txt through ScoreFile and checks that its twenty lines give
 * the expected ten names and scores in rank order.
 */
#include "core/data/ScoreFile.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

std::string repoFile(const std::string& name)
{
    const std::string file = __FILE__;
    // Cuts __FILE__ at its last "/tests/" to reach the repository root, whatever directory the
    // test runs from.
    return file.substr(0, file.rfind("/tests/")) + "/" + name;
}

TEST(ShippedData, ScoresFileLoadsToTheIntendedTable)
{
    const char* names[] = {"ACE", "BOB", "CAT", "DOT", "EVE", "FOX", "GUS", "HAL", "IVY", "JAY"};
    const std::uint32_t scores[] = {2000, 1600, 1300, 1000, 800, 600, 400, 300, 200, 100};
    ScoreFile table;
    ASSERT_TRUE(table.load(repoFile("data/scores.txt")));
    EXPECT_EQ(20u, table.lines.lineCount());
    for (std::size_t i = 0; i < ScoreFile::SCORE_COUNT; ++i) {
        EXPECT_EQ(names[i], table.names[i]) << "rank " << i + 1;
        EXPECT_EQ(scores[i], table.scores[i]) << "rank " << i + 1;
    }
}

} // namespace
