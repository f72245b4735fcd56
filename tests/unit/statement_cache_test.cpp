// The statement cache on a real database file: reuse without stale rows or values, a second
// statement for a text that is lent already, the bound on idle statements, and a change of
// connection.
#include "db/statement_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/rows.h"
#include "db_test_support.h"

namespace {

// Checks what the cache lends and takes back by comparing raw statement pointers, the idle count
// and the rows read. Preparing a text lends out a handle; when the handle leaves its scope the
// statement returns to the cache, and the next request for the same text on the same connection
// gets it. The inner braces in the tests mark those returns. Each test declares its files before
// the cache and the cache before its handles, so destruction runs from handles to cache to
// connection.
struct CacheFile {
    dbtest::TempDir dir;
    db::Connection conn;
    explicit CacheFile(const char* name = "c.sqlite") {
        conn = db::open_connection((dir / name).string()).value();
        dbtest::exec_or_throw(conn.get(),
                              "CREATE TABLE t (k TEXT, v INTEGER);"
                              "INSERT INTO t VALUES ('a', 1), ('a', 2), ('b', 3);");
    }
};

constexpr const char* kSelect = "SELECT v FROM t WHERE k=?1 ORDER BY v";

std::vector<std::int64_t> values(db::Statement& stmt, const char* key) {
    return db::query_all(stmt, {key}, [](const db::Row& r) { return db::get_i64(r, 0); }).value();
}

TEST(StatementCache, ReusesTheStatementButReadsAfresh) {
    CacheFile f;
    db::StatementCache cache;
    sqlite3_stmt* first = nullptr;
    {
        db::CachedStatement s = cache.prepare(f.conn.get(), kSelect).value();
        first = s->get();
        EXPECT_EQ(values(*s, "a"), (std::vector<std::int64_t>{1, 2}));
    }
    EXPECT_EQ(cache.idle(), 1u);
    dbtest::exec_or_throw(f.conn.get(), "INSERT INTO t VALUES ('a', 0)");
    db::CachedStatement again = cache.prepare(f.conn.get(), kSelect).value();
    EXPECT_EQ(again->get(), first);
    EXPECT_EQ(cache.idle(), 0u);  // lent out, not shared
    EXPECT_EQ(values(*again, "a"), (std::vector<std::int64_t>{0, 1, 2}));
}

TEST(StatementCache, ComesBackResetWithItsValuesCleared) {
    CacheFile f;
    db::StatementCache cache;
    {
        // Dropped mid-way, one row read, a value bound by hand and a refused bind.
        db::CachedStatement s = cache.prepare(f.conn.get(), "SELECT ?1, v FROM t").value();
        // The text has only the parameter ?1, so index 5 is out of range and refused, while the 7
        // is a valid value that the next user must not see.
        s->bind(1, std::int64_t{7}).bind(5, std::int64_t{1});
        EXPECT_FALSE(s->step().has_value());  // the refused bind is reported at the step
    }
    {
        db::CachedStatement s = cache.prepare(f.conn.get(), "SELECT ?1, v FROM t").value();
        ASSERT_TRUE(s->step().value());  // the old refusal is forgotten
        // SQLite reads an unbound parameter as NULL; a 7 left over would show as an integer here.
        EXPECT_EQ(sqlite3_column_type(s->get(), 0), SQLITE_NULL);
        EXPECT_EQ(sqlite3_column_int64(s->get(), 1), 1);  // from the first row again
    }
    {
        db::CachedStatement s = cache.prepare(f.conn.get(), kSelect).value();
        db::Rows rows = db::bind_one_param(*s, "a").value();
        // Key a has two rows and only one is read, so the statement goes back in mid-result.
        // SQLite refuses new values on a statement in that state until it is reset.
        ASSERT_TRUE(rows.next().value().has_value());
    }
    db::CachedStatement s = cache.prepare(f.conn.get(), kSelect).value();
    EXPECT_EQ(values(*s, "a"), (std::vector<std::int64_t>{1, 2}));
}

TEST(StatementCache, ANestedUseGetsItsOwnStatement) {
    CacheFile f;
    db::StatementCache cache;
    db::CachedStatement outer = cache.prepare(f.conn.get(), kSelect).value();
    db::Rows rows = db::bind_one_param(*outer, "a").value();
    std::vector<std::string> seen;
    while (std::optional<db::Row> row = rows.next().value()) {
        db::CachedStatement inner = cache.prepare(f.conn.get(), kSelect).value();
        // Were the statement shared, binding b inside the loop would disturb the outer reading of
        // a.
        EXPECT_NE(inner->get(), outer->get());
        seen.push_back(std::to_string(db::get_i64(*row, 0).value()) + ":" +
                       std::to_string(values(*inner, "b").size()));
    }
    // Each entry is the outer value and the number of rows for b, which is one.
    EXPECT_EQ(seen, (std::vector<std::string>{"1:1", "2:1"}));
    EXPECT_EQ(cache.idle(), 1u);  // the inner one, given back after each row
}

TEST(StatementCache, FailsCleanlyAndStaysBounded) {
    CacheFile f;
    db::StatementCache cache;
    const auto bad = cache.prepare(f.conn.get(), "SELECT nope FROM t");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().cause, "no such column: nope");
    EXPECT_EQ(cache.idle(), 0u);

    // The loop includes kCapacity itself, so one text more than the cache keeps is given back and
    // the last return pushes one out.
    for (std::size_t i = 0; i <= db::StatementCache::kCapacity; ++i)
        (void)cache.prepare(f.conn.get(), "SELECT " + std::to_string(i)).value();
    EXPECT_EQ(cache.idle(), db::StatementCache::kCapacity);
    const std::string newest = "SELECT " + std::to_string(db::StatementCache::kCapacity);
    {
        db::CachedStatement s = cache.prepare(f.conn.get(), newest).value();
        EXPECT_EQ(cache.idle(), db::StatementCache::kCapacity - 1);  // found and lent
    }
    {
        db::CachedStatement s = cache.prepare(f.conn.get(), "SELECT 0").value();
        EXPECT_EQ(cache.idle(), db::StatementCache::kCapacity);  // the oldest went: prepared anew
    }
}

TEST(StatementCache, AnotherConnectionStartsAfresh) {
    CacheFile a("a.sqlite");
    CacheFile b("b.sqlite");
    dbtest::exec_or_throw(b.conn.get(), "INSERT INTO t VALUES ('a', 9)");
    db::StatementCache cache;
    { (void)cache.prepare(a.conn.get(), kSelect).value(); }
    db::CachedStatement s = cache.prepare(b.conn.get(), kSelect).value();
    EXPECT_EQ(sqlite3_db_handle(s->get()), b.conn.get());
    // The 9 exists only in the second file, so a statement still tied to the first would miss it.
    EXPECT_EQ(values(*s, "a"), (std::vector<std::int64_t>{1, 2, 9}));
    // The first connection's statement is gone, not kept idle beside the lent one.
    EXPECT_EQ(cache.idle(), 0u);
}

}  // namespace
