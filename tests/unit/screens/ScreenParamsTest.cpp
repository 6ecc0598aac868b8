#include "screens/ScreenParams.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

// Records whose intValues are the given numbers (the rest of each record as a default one).
ScreenParams::Records recordsOf(const std::vector<int>& values)
{
    ScreenParams::Records records(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        records[i].intValue = values[i];
    }
    return records;
}

TEST(ScreenParamsTest, WhatTheRecordsMean)
{
    const struct {
        std::vector<int> values;
        int character;
        bool demo;
        int score;
    } cases[] = {
        {{}, 0, false, 0},          // the first title: nothing handed over
        {{2}, 2, false, 0},         // the table only
        {{1, 0}, 1, false, 0},      // a game the player chose
        {{3, 1}, 3, true, 1},       // the demo
        {{3, -3}, 3, true, -3},     // any record 1 but 0 is the demo's marker
        {{2, 4000}, 2, true, 4000}, // out of a game: record 1 is the score
        {{1, 0, 9}, 1, false, 0},   // a record beyond the two means nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.values));
        const ScreenParams::Records records = recordsOf(c.values);
        EXPECT_EQ(c.character, ScreenParams::character(records));
        EXPECT_EQ(c.demo, ScreenParams::demo(records));
        EXPECT_EQ(c.score, ScreenParams::score(records));
    }
}

// Every record a screen writes is a fresh one (0, 0.0, "NONE") with its intValue set.
void expectFresh(const StateParam& record, int intValue)
{
    EXPECT_EQ(intValue, record.intValue);
    EXPECT_EQ(0.0f, record.floatValue);
    EXPECT_EQ("NONE", record.text);
}

TEST(ScreenParamsTest, WritingRecords)
{
    ScreenParams::Records records = recordsOf({7, 8, 9});
    records[0].text = "old";
    ScreenParams::setGame(records, 3, true);
    ASSERT_EQ(2u, records.size());
    expectFresh(records[0], 3);
    expectFresh(records[1], 1);

    ScreenParams::setScore(records, 1500);
    ASSERT_EQ(2u, records.size());
    expectFresh(records[0], 3);
    expectFresh(records[1], 1500);

    ScreenParams::setTableOnly(records);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(3, ScreenParams::character(records));

    ScreenParams::setBackToTitle(records);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(3, ScreenParams::character(records));
    expectFresh(records[1], 0);

    ScreenParams::Records none;
    ScreenParams::setScore(none, 40);
    ASSERT_EQ(2u, none.size());
    expectFresh(none[0], 0);
    expectFresh(none[1], 40);
}

} // namespace
