/*
 * Checks the sum and total aggregates that the program registers on a SQLite connection, against
 * fixed results. Each test opens its own in-memory database, registers the aggregates before any
 * query, runs plain SQL and compares the rows as text. That text carries the SQLite type as well
 * as the value, so an INTEGER 6 that became REAL 6 would fail. The cases go from single columns of
 * values to empty input, groups and moving window frames, where values also have to be taken out
 * again.
 */
#include "db/sum_aggregates.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "db/sqlite.h"

namespace {

// Failures are recorded with ADD_FAILURE because gtest's ASSERT macros only work in functions that
// return void.
db::Connection open_with_sums() {
    auto conn = db::open_connection(":memory:");
    if (!conn) ADD_FAILURE() << debug_app_error(conn.error());
    if (auto done = db::register_sum_aggregates(conn->get()); !done)
        ADD_FAILURE() << debug_app_error(done.error());
    // The connection sits inside the result object, so it has to be moved out explicitly; the
    // caller then owns it.
    return std::move(*conn);
}

// With no precision given, to_chars writes the shortest text that reads back as the same double. A
// sum off by one last bit therefore shows, as 0.30000000000000004 against 0.3, while a whole value
// such as 1.0 is written "1".
std::string shortest_text(double x) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

// Every row of a query, values as "REAL 1", "INTEGER 6" or "NULL", rows joined by " | "; a
// failing step gives "error: <message>".
std::string typed_rows(sqlite3* conn, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    // When preparing fails SQLite leaves stmt null, so there is nothing to finalize on this way
    // out.
    if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return "prepare error: " + std::string(sqlite3_errmsg(conn));
    std::string out;
    int rc;
    // The last code is kept after the loop, since it alone tells the end of the rows from a
    // failing step.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!out.empty()) out += " | ";
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            if (i > 0) out += ", ";
            // The type is asked before the value is read, because reading a column as another type
            // may convert it.
            switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_FLOAT:
                    out += "REAL " + shortest_text(sqlite3_column_double(stmt, i));
                    break;
                case SQLITE_INTEGER:
                    out += "INTEGER " + std::to_string(sqlite3_column_int64(stmt, i));
                    break;
                case SQLITE_NULL:
                    out += "NULL";
                    break;
                default:
                    out += "other";
            }
        }
    }
    // The error replaces the rows gathered so far, so a window query that fails at its fourth row
    // gives only the message. The message is read before the statement is finalized.
    if (rc != SQLITE_DONE) out = "error: " + std::string(sqlite3_errmsg(conn));
    sqlite3_finalize(stmt);
    return out;
}

struct SumCase {
    std::string values;  // the rows of a VALUES clause
    std::string sum;
    std::string total;
};

// Each expected result is SQLite 3.46's; the comments say where 3.40's built-ins differ.
TEST(SumAggregates, add_as_sqlite_3_46_does) {
    const std::string tenths = "(0.1),(0.1),(0.1),(0.1),(0.1),(0.1),(0.1),(0.1),(0.1),(0.1)";
    // Adding 1.0 to 1e100 changes nothing in a double, so only a compensated sum still has the 1
    // once 1e100 is taken away. 9007199254740993 is 2^53 + 1, which no double holds; with 0.5
    // added, the nearest double is 2^53 + 2. The blob x'3132' holds the characters "12" and counts
    // as 12.0, hence REAL 13.
    const std::vector<SumCase> cases = {
        {tenths, "REAL 1", "REAL 1"},                    // 3.40: 0.9999999999999999
        {"(1e100),(1.0),(-1e100)", "REAL 1", "REAL 1"},  // 3.40: 0
        {"(9007199254740993),(0.5)", "REAL 9007199254740994",
         "REAL 9007199254740994"},  // 3.40: 2^53
        {"(1),(2),(3)", "INTEGER 6", "REAL 6"},
        {"(NULL),(NULL)", "NULL", "REAL 0"},
        {"(NULL),(4),(NULL)", "INTEGER 4", "REAL 4"},
        // Numeric affinity: integer-looking text counts as an INTEGER, other text and blobs as
        // their reading as a REAL ('abc' as 0.0).
        {"('12'),('3')", "INTEGER 15", "REAL 15"},
        {"('12'),('1.5')", "REAL 13.5", "REAL 13.5"},
        {"('abc'),(1)", "REAL 1", "REAL 1"},
        {"(x'3132'),(1)", "REAL 13", "REAL 13"},
        // Integer overflow: an error for sum, unless a REAL value comes after it.
        {"(9223372036854775807),(1)", "error: integer overflow", "REAL 9223372036854775808"},
        {"(-9223372036854775808),(-1)", "error: integer overflow", "REAL -9223372036854775808"},
        {"(9223372036854775807),(1),(-1)", "error: integer overflow", "REAL 9223372036854775808"},
        {"(9223372036854775807),(1),(0.5)", "REAL 9223372036854775808",
         "REAL 9223372036854775808"},  // 3.40: integer overflow
        {"(0.5),(9223372036854775807),(1)", "REAL 9223372036854775808", "REAL 9223372036854775808"},
        {"(9223372036854775807),(1),(-9223372036854775807)", "error: integer overflow",
         "REAL 1"},  // 3.40's total: 0
        // Infinities: an infinite compensation is left out; +inf with -inf is NaN, hence NULL.
        {"(1e308),(1e308)", "REAL inf", "REAL inf"},
        {"(1e308),(1e308),(-1e308)", "REAL inf", "REAL inf"},
        {"(9e999),(1.0)", "REAL inf", "REAL inf"},
        {"(9e999),(-9e999)", "NULL", "NULL"},
    };
    const auto conn = open_with_sums();
    for (const auto& c : cases) {
        // SQLite names the first column of a VALUES clause column1. The queries use no tables, so
        // one connection serves all the cases.
        EXPECT_EQ(typed_rows(conn.get(), "SELECT sum(column1) FROM (VALUES " + c.values + ")"),
                  c.sum)
            << "sum of " << c.values;
        EXPECT_EQ(typed_rows(conn.get(), "SELECT total(column1) FROM (VALUES " + c.values + ")"),
                  c.total)
            << "total of " << c.values;
    }
}

TEST(SumAggregates, no_rows_give_null_and_zero) {
    const auto conn = open_with_sums();
    // WHERE 0 lets no row through, so the results come from aggregates that were never given a
    // value. SQLite ignores case in function names, so SUM has to reach the same function as sum.
    EXPECT_EQ(
        typed_rows(conn.get(), "SELECT sum(x), total(x), SUM(x) FROM (SELECT 1 AS x WHERE 0)"),
        "NULL, REAL 0, NULL");
}

TEST(SumAggregates, group_by_keeps_one_sum_per_group) {
    const auto conn = open_with_sums();
    // The rows of the two groups alternate, so a state shared between them would mix the sums.
    // Group 2 also stays INTEGER although group 1 is REAL.
    EXPECT_EQ(typed_rows(conn.get(),
                         "WITH v(g, x) AS (VALUES (1, 0.1), (2, 5), (1, 0.2), (2, 7)) "
                         "SELECT g, SUM(x) FROM v GROUP BY g ORDER BY g"),
              "INTEGER 1, REAL 0.30000000000000004 | INTEGER 2, INTEGER 12");
}

struct WindowCase {
    std::string sql;
    std::string rows;
};

TEST(SumAggregates, work_as_window_functions) {
    // With a frame of two rows the sums are 5, 5 + 7, 7 - 2 and -2 with the NULL left out. In the
    // frames of one following row, the third holds only the NULL and the fourth is empty. Both
    // must give NULL for sum and 0 for total, even after other values have passed through.
    const std::string ints = "WITH v(i, x) AS (VALUES (1, 5), (2, 7), (3, -2), (4, NULL)) ";
    // Eleven rows under a frame of ten: the last frame has dropped the first 0.1 and must still
    // give exactly 1.
    const std::string tenths =
        "WITH v(i, x) AS (VALUES (1, 0.1), (2, 0.1), (3, 0.1), (4, 0.1), (5, 0.1), (6, 0.1), "
        "(7, 0.1), (8, 0.1), (9, 0.1), (10, 0.1), (11, 0.1)) ";
    // The frame of the third row holds MIN, MAX and 2 (sum 1); dropping MIN leaves MAX + 2,
    // which overflows. SQLite 3.46 wraps it to -9223372036854775807.
    const std::string wrap =
        "WITH v(i, x) AS (VALUES (1, -9223372036854775808), (2, 9223372036854775807), (3, 2), "
        "(4, 0)) ";
    // The spaces at both ends let it be pasted between the function call and FROM.
    const std::string frame = " OVER (ORDER BY i ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) ";
    // In the last case total meets the same frames without failing: MIN, MIN + MAX = -1, then 1,
    // and finally MAX + 2, which as a REAL rounds to 9223372036854775808.
    const std::vector<WindowCase> cases = {
        {ints + "SELECT sum(x)" + frame + "FROM v ORDER BY i",
         "INTEGER 5 | INTEGER 12 | INTEGER 5 | INTEGER -2"},
        {ints + "SELECT sum(x) OVER (ORDER BY i ROWS BETWEEN 1 FOLLOWING AND 1 FOLLOWING) FROM v",
         "INTEGER 7 | INTEGER -2 | NULL | NULL"},
        {ints + "SELECT total(x) OVER (ORDER BY i ROWS BETWEEN 1 FOLLOWING AND 1 FOLLOWING) FROM v",
         "REAL 7 | REAL -2 | REAL 0 | REAL 0"},
        {tenths + "SELECT i, sum(x) OVER (ORDER BY i ROWS BETWEEN 9 PRECEDING AND CURRENT ROW) "
                  "FROM v ORDER BY i DESC LIMIT 2",
         "INTEGER 11, REAL 1 | INTEGER 10, REAL 1"},
        {wrap + "SELECT sum(x) OVER (ORDER BY i ROWS BETWEEN 2 PRECEDING AND CURRENT ROW) FROM v",
         "error: integer overflow"},
        {wrap + "SELECT total(x) OVER (ORDER BY i ROWS BETWEEN 2 PRECEDING AND CURRENT ROW) FROM v",
         "REAL -9223372036854775808 | REAL -1 | REAL 1 | REAL 9223372036854775808"},
    };
    const auto conn = open_with_sums();
    for (const auto& c : cases) EXPECT_EQ(typed_rows(conn.get(), c.sql), c.rows) << c.sql;
}

}  // namespace
