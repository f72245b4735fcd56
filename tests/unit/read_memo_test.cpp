// The memo of values read: what makes a stamp move (a change by this connection, a commit by
// another), no stamp while changes are uncommitted, and values found only under their stamp.
#include "db/read_memo.h"

#include <gtest/gtest.h>

#include <string>

#include "db_test_support.h"

namespace {

struct MemoFile {
    dbtest::TempDir dir;
    db::Connection conn;
    db::StatementCache statements;
    MemoFile() {
        conn = db::open_connection(path()).value();
        dbtest::exec_or_throw(conn.get(),
                              "PRAGMA journal_mode=WAL; CREATE TABLE t (v INTEGER);"
                              "INSERT INTO t VALUES (1);");
    }
    std::string path() const { return (dir / "m.sqlite").string(); }
    std::optional<db::DataStamp> stamp() { return db::data_stamp(conn.get(), statements).value(); }
};

TEST(DataStamp, MovesWithEveryChangeAndIsAbsentOverUncommittedOnes) {
    MemoFile f;
    const auto first = f.stamp();
    ASSERT_TRUE(first);
    EXPECT_EQ(f.stamp(), first);  // reading changes nothing
    dbtest::exec_or_throw(f.conn.get(), "SELECT v FROM t");
    EXPECT_EQ(f.stamp(), first);

    dbtest::exec_or_throw(f.conn.get(), "UPDATE t SET v = 2");
    const auto own = f.stamp();
    ASSERT_TRUE(own);
    EXPECT_NE(own, first);

    // A commit by another connection to the same file, as another program would make.
    {
        db::Connection other = db::open_connection(f.path()).value();
        dbtest::exec_or_throw(other.get(), "UPDATE t SET v = 3");
    }
    const auto theirs = f.stamp();
    ASSERT_TRUE(theirs);
    EXPECT_NE(theirs, own);

    // Inside a transaction: a stamp while nothing is written yet, none once a row is changed
    // (a rollback could undo it), and a new one after the rollback, which undid a counted change.
    dbtest::exec_or_throw(f.conn.get(), "BEGIN");
    EXPECT_EQ(f.stamp(), theirs);
    dbtest::exec_or_throw(f.conn.get(), "UPDATE t SET v = 4");
    EXPECT_FALSE(f.stamp());
    dbtest::exec_or_throw(f.conn.get(), "ROLLBACK");
    const auto after = f.stamp();
    ASSERT_TRUE(after);
    EXPECT_NE(after, theirs);
    EXPECT_EQ(dbtest::query_int(f.conn.get(), "SELECT v FROM t"), 3);
}

TEST(ReadMemo, FindsAValueOnlyUnderItsStampAndType) {
    const db::DataStamp s1{nullptr, 1, 1}, s2{nullptr, 2, 1};
    db::ReadMemo memo;
    EXPECT_EQ(memo.find<int>(s1, "a"), nullptr);
    EXPECT_EQ(memo.keep(s1, "a", 7), 7);
    memo.keep(s1, "b", std::string("x"));
    ASSERT_NE(memo.find<int>(s1, "a"), nullptr);
    EXPECT_EQ(*memo.find<int>(s1, "a"), 7);
    EXPECT_EQ(memo.find<std::string>(s1, "a"), nullptr);  // another type: not this value
    memo.keep(s1, "a", 8);                                // kept again: replaces
    EXPECT_EQ(*memo.find<int>(s1, "a"), 8);
    EXPECT_EQ(memo.size(), 2u);

    // A look under another stamp drops everything, and the old stamp does not bring it back.
    EXPECT_EQ(memo.find<int>(s2, "a"), nullptr);
    EXPECT_EQ(memo.size(), 0u);
    EXPECT_EQ(memo.find<int>(s1, "a"), nullptr);

    // Kept under another stamp than the memo's: the older values go.
    memo.keep(s1, "a", 1);
    memo.keep(s2, "b", 2);
    EXPECT_EQ(memo.size(), 1u);
    EXPECT_EQ(memo.find<int>(s2, "a"), nullptr);

    // Bounded: the oldest value goes first.
    for (int i = 0; i < static_cast<int>(db::ReadMemo::kCapacity) + 1; ++i)
        memo.keep(s2, "k" + std::to_string(i), i);
    EXPECT_EQ(memo.size(), db::ReadMemo::kCapacity);
    EXPECT_EQ(memo.find<int>(s2, "b"), nullptr);
    EXPECT_EQ(memo.find<int>(s2, "k0"), nullptr);
    EXPECT_NE(memo.find<int>(s2, "k1"), nullptr);
}

}  // namespace
