// Row order, chapters and row deletion through the command table, on a real database file.
#include "commands/computi_capitoli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_support.h"

namespace {

using cmdtest::Backend;

// `rows` is "id:position:chapter" separated by blanks; "~" stands for a NULL chapter and "_"
// for a blank.
void seed(Backend& b, const std::string& rows) {
    b.exec(R"SQL(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');
        INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C');
    )SQL");
    std::size_t at = 0;
    while (at < rows.size()) {
        std::size_t end = rows.find(' ', at);
        if (end == std::string::npos) end = rows.size();
        const std::string item = rows.substr(at, end - at);
        const std::size_t c1 = item.find(':'), c2 = item.find(':', c1 + 1);
        std::string chapter = item.substr(c2 + 1);
        for (char& ch : chapter)
            if (ch == '_') ch = ' ';
        std::string sql_chapter = chapter == "~" ? "NULL" : "'" + chapter + "'";
        b.exec(
            "INSERT INTO righe_computo (id, computo_id, descrizione, posizione, capitolo) "
            "VALUES ('" +
            item.substr(0, c1) + "','c','d'," + item.substr(c1 + 1, c2 - c1 - 1) + "," +
            sql_chapter + ")");
        at = end + 1;
    }
}

// "id:position" of every row of the bill, by position then id.
std::string order(Backend& b) {
    return b
        .query_text(
            "SELECT group_concat(id || ':' || posizione, ' ') FROM (SELECT * FROM "
            "righe_computo ORDER BY posizione, id)")
        .value_or("");
}

TEST(Capitoli, MoveRigaSwapsWithTheNearestRowOfItsChapter) {
    struct Case {
        std::string rows;
        const char* id;
        bool up;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"A1:0:A B1:1:B A2:2:A", "A2", true, "A2:0 B1:1 A1:2"},
        {"A1:0:A B1:1:B A2:2:A", "A1", false, "A2:0 B1:1 A1:2"},
        {"A1:0:A B1:1:B A2:2:A", "A1", true, "A1:0 B1:1 A2:2"},           // first of its chapter
        {"A1:0:A B1:1:B A2:2:A", "A2", false, "A1:0 B1:1 A2:2"},          // last of its chapter
        {"A1:0:A B1:1:A_ A2:2:A\t", "A2", true, "A1:0 A2:1 B1:2"},        // "A", "A " and "A\t"
        {"N1:0:~ N2:3:_ X:4:X N3:9:", "N3", true, "N1:0 N3:3 X:4 N2:9"},  // no chapter, one group
        {"S1:2:A S2:2:A", "S2", true, "S1:2 S2:2"},  // a shared position is no neighbour
    };
    for (const Case& c : cases) {
        Backend b;
        seed(b, c.rows);
        EXPECT_EQ(b.ok("move_riga", Json{{"id", c.id}, {"up", c.up}}.dump()), "null");
        EXPECT_EQ(order(b), c.after) << c.rows << " " << c.id << (c.up ? " up" : " down");
    }
    Backend b;
    seed(b, "A1:0:A");
    EXPECT_EQ(b.error("move_riga", R"({"id":"x","up":true})"), "risorsa non trovata: riga x");
}

TEST(Capitoli, MoveCapitoloSwapsBlocksAndRenumbers) {
    struct Case {
        std::string rows;
        Json capitolo;
        bool up;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"a:0:A b:5:B c:9:C", "C", true, "a:0 c:1 b:2"},
        {"a:0:A b:5:B c:9:C", " C\t", true, "a:0 c:1 b:2"},
        {"a:0:A b:5:B c:9:C", "A", true, "a:0 b:5 c:9"},   // first chapter up: gaps stay
        {"a:0:A b:5:B c:9:C", "C", false, "a:0 b:5 c:9"},  // last chapter down
        {"a:0:A b:5:B c:9:C", "Z", true, "a:0 b:5 c:9"},   // no such chapter
        {"a1:0:A b:1:B a2:2:A", "B", true, "b:0 a1:1 a2:2"},
        {"a1:0:A b:1:B a2:2:A", "A", false, "b:0 a1:1 a2:2"},
        {"n:0:~ a:1:A m:2:_", nullptr, false, "a:0 n:1 m:2"},  // null: the rows without chapter
        {"a:0:A c1:1:C b:2:B c2:3:C", "B", true,
         "a:0 b:1 c1:2 c2:3"},  // C gathered at its first row
    };
    for (const Case& c : cases) {
        Backend b;
        seed(b, c.rows);
        Json args = {{"computoId", "c"}, {"up", c.up}};
        if (!c.capitolo.is_null()) args["capitolo"] = c.capitolo;
        EXPECT_EQ(b.ok("move_capitolo", args.dump()), "null");
        EXPECT_EQ(order(b), c.after) << c.rows << " " << c.capitolo.dump();
    }
    Backend b;
    EXPECT_EQ(b.ok("move_capitolo", R"({"computoId":"nessuno","capitolo":"A","up":true})"), "null");
}

TEST(Capitoli, DeleteRigaTakesItsLinesAndLeavesTheOthers) {
    Backend b;
    seed(b, "a:0:A b:1:A c:2:A");
    b.exec("INSERT INTO misure (id, riga_id, posizione) VALUES ('m1','b',0), ('m2','b',1)");
    EXPECT_EQ(b.ok("delete_riga", R"({"id":"b"})"), "null");
    EXPECT_EQ(b.ok("delete_riga", R"({"id":"b"})"), "null");
    EXPECT_EQ(order(b), "a:0 c:2");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM misure"), 0);
}

}  // namespace
