/*
 * Checks parse_data_iso, which turns a year-month-day text into a count of days from 1970-01-01 or
 * gives back an error text, against two tables: accepted texts with their day numbers, refused
 * ones with the exact message.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/iso_date.h"

namespace {

// The day is held to 1 to 31, not to the length of its month: 2023-02-30 runs on past 28 February
// and gives 19418, the number of 2 March. Blanks around the text, the no-break space included, and
// missing leading zeros are accepted.
TEST(ParseDataIso, GivesTheDayNumberSince1970) {
    const struct {
        const char* text;
        std::int64_t days;
    } cases[] = {
        {"1970-01-01", 0},
        {"2024-02-29", 19782},
        {"1969-12-31", -1},
        {"2000-03-01", 11017},
        {"2023-02-30", 19418},
        {" 2024-01-15 ", 19737},
        {"2024-1-5", 19727},
        {"+2024-01-05", 19727},
        {"2024-01-05", 19727},
        {"2023-02-29", 19417},
        {"2024-04-31", 19844},
        {"0000-03-01", -719468},
        {"\u00a02024-01-15\n", 19737},
    };
    for (const auto& c : cases) {
        const auto got = parse_data_iso(c.text);
        ASSERT_TRUE(got) << c.text << ": " << got.error();
        EXPECT_EQ(*got, c.days) << c.text;
    }
}

// An empty part between hyphens still counts as a part, so 2024--01 fails on its month, while a
// fourth part fails the form. The messages quote the input with its outer blanks.
TEST(ParseDataIso, RefusesWithTheFiveTexts) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"2024/01/15", "data «2024/01/15»: attesa nella forma AAAA-MM-GG"},
        {"2024-01-15-1", "data «2024-01-15-1»: attesa nella forma AAAA-MM-GG"},
        {" 30/06/2025 ", "data « 30/06/2025 »: attesa nella forma AAAA-MM-GG"},
        {"", "data «»: attesa nella forma AAAA-MM-GG"},
        {"2024-01-15T10:00", "giorno non valido"},
        {"24x-01-01", "anno non valido"},
        {"2024--01", "mese non valido"},
        {"2024- 1-05", "mese non valido"},
        {"99999999999999999999-01-01", "anno non valido"},
        {"2024-13-01", "data «2024-13-01» fuori intervallo"},
        {"2024-00-10", "data «2024-00-10» fuori intervallo"},
        {"2024-01-32", "data «2024-01-32» fuori intervallo"},
        {"2024-01-00", "data «2024-01-00» fuori intervallo"},
        // Day numbers that would not fit 64 bits as seconds are refused, never wrapped.
        {"9223372036854775807-12-31", "data «9223372036854775807-12-31» fuori intervallo"},
        {"300000000000-01-01", "data «300000000000-01-01» fuori intervallo"},
    };
    for (const auto& c : cases) {
        const auto got = parse_data_iso(c.text);
        ASSERT_FALSE(got) << c.text << " gave " << *got;
        EXPECT_EQ(got.error(), c.error) << c.text;
    }
    // Far, but within the seconds' range: accepted.
    EXPECT_TRUE(parse_data_iso("200000000000-01-01"));
}

}  // namespace
