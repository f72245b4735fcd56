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
void seed_chapter_rows(Backend& b, const std::string& rows) {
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
        seed_chapter_rows(b, c.rows);
        EXPECT_EQ(b.ok("move_riga", Json{{"id", c.id}, {"up", c.up}}.dump()), "null");
        EXPECT_EQ(order(b), c.after) << c.rows << " " << c.id << (c.up ? " up" : " down");
    }
    Backend b;
    seed_chapter_rows(b, "A1:0:A");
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
        seed_chapter_rows(b, c.rows);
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
    seed_chapter_rows(b, "a:0:A b:1:A c:2:A");
    b.exec("INSERT INTO misure (id, riga_id, posizione) VALUES ('m1','b',0), ('m2','b',1)");
    EXPECT_EQ(b.ok("delete_riga", R"({"id":"b"})"), "null");
    EXPECT_EQ(b.ok("delete_riga", R"({"id":"b"})"), "null");
    EXPECT_EQ(order(b), "a:0 c:2");
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM misure"), 0);
}

// A bill of three rows in one chapter, Scavo 1,000 €, Rinterro 3,000 €, Muratura 5,000 €, with
// delivery on 11 January 2027 and 90 days of contract time: the proposal chains them 10, 30
// and 50 days long.
void seed_catena(Backend& b) {
    b.exec(R"SQL(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');
        INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C'), ('c2','p','Altro');
        INSERT INTO righe_computo (id, computo_id, descrizione, qty, prezzo_unitario, posizione,
                                   capitolo) VALUES
            ('scavo','c','Scavo',1,1000,1,'A'),
            ('rinterro','c','Rinterro',1,3000,2,'A'),
            ('muratura','c','Muratura',1,5000,3,'A'),
            ('altrove','c2','Altrove',1,1,1,NULL);
    )SQL");
    b.ok("crono_testata",
         R"({"computoId":"c","consegna":"2027-01-11","tempoUtileGg":90,"scala":"auto"})");
    b.ok("crono_proponi", R"({"computoId":"c"})");
}

// "id first..last" of every dated row of the bill's schedule, "id -" for a row without dates.
std::string date_crono(Backend& b) {
    const Json j = b.ok_json("crono_leggi", R"({"computoId":"c"})");
    std::string out;
    for (const Json& r : j["righe"]) {
        if (r["capitolo"].get<bool>()) continue;
        out += (out.empty() ? "" : " ") + r["id"].get<std::string>() + " ";
        out += r["inizio"].is_null() ? "-"
                                     : r["inizio"].get<std::string>().substr(5) + ".." +
                                           r["fine"].get<std::string>().substr(5);
    }
    return out + " senza " + std::to_string(j["senzaDurata"].get<int>());
}

TEST(Capitoli, DeleteRigaHandsItsStartToTheRowsLinkedToIt) {
    {
        Backend b;
        seed_catena(b);
        ASSERT_EQ(date_crono(b),
                  "scavo 01-11..01-20 rinterro 01-21..02-19 muratura 02-20..04-10 senza 0");
    }
    struct Case {
        const char* tolta;
        std::string dopo;
    };
    const std::vector<Case> cases = {
        // The first row: the next one starts on the delivery date, the chain follows.
        {"scavo", "rinterro 01-11..02-09 muratura 02-10..03-31 senza 0"},
        // A middle row: the next one starts after the row before it.
        {"rinterro", "scavo 01-11..01-20 muratura 01-21..03-11 senza 0"},
        // The last row: nothing is linked to it.
        {"muratura", "scavo 01-11..01-20 rinterro 01-21..02-19 senza 0"},
    };
    for (const Case& c : cases) {
        Backend b;
        seed_catena(b);
        EXPECT_EQ(b.ok("delete_riga", Json{{"id", c.tolta}}.dump()), "null");
        EXPECT_EQ(date_crono(b), c.dopo) << c.tolta;
        // The durations stay as they were.
        EXPECT_EQ(b.query_text("SELECT group_concat(riga_id || ':' || durata_gg, ' ') FROM "
                               "(SELECT * FROM crono_righe ORDER BY durata_gg)"),
                  std::string(c.tolta) == "scavo"      ? "rinterro:30 muratura:50"
                  : std::string(c.tolta) == "rinterro" ? "scavo:10 muratura:50"
                                                       : "scavo:10 rinterro:30")
            << c.tolta;
    }
}

TEST(Capitoli, DeleteRigaPassesOnEveryKindOfStart) {
    // The time data of one row, as the schedule tab sends them.
    const auto tempi = [](const char* riga, int durata, const char* tipo, Json data, Json verso,
                          Json genere, int scarto) {
        return Json{{"computoId", "c"},   {"rigaId", riga},     {"durataGg", durata},
                    {"inizioTipo", tipo}, {"inizioData", data}, {"verso", verso},
                    {"genere", genere},   {"scartoGg", scarto}}
            .dump();
    };
    const std::string memo =
        "SELECT riga_id || ' ' || durata_gg || ' ' || inizio_tipo || ' ' || "
        "COALESCE(inizio_data,'-') || ' ' || COALESCE(verso,'-') || ' ' || COALESCE(genere,'-') "
        "|| ' ' || scarto_gg FROM crono_righe WHERE riga_id='muratura'";
    struct Case {
        const char* nome;
        std::string scavo;  // the time data of the row deleted, none when empty
        std::string muratura;
    };
    const std::vector<Case> cases = {
        {"a given date", tempi("scavo", 10, "data", "2027-02-01", nullptr, nullptr, 0),
         "muratura 50 data 2027-02-01 - - 0"},
        {"a link with its kind and lag",
         tempi("scavo", 10, "legame", nullptr, "rinterro", "SS", -3),
         "muratura 50 legame - rinterro SS -3"},
        {"no time data", "", "muratura 50 consegna - - - 0"},
        // Muratura after Scavo after Muratura: Muratura is not left after itself.
        {"a link back", tempi("scavo", 10, "legame", nullptr, "muratura", "FS", 2),
         "muratura 50 consegna - - - 0"},
    };
    for (const Case& c : cases) {
        Backend b;
        seed_catena(b);
        b.exec("DELETE FROM crono_righe");
        if (!c.scavo.empty()) b.ok("crono_riga", c.scavo);
        b.ok("crono_riga", tempi("muratura", 50, "legame", nullptr, "scavo", "FS", 4));
        // A row of another bill naming the row keeps what it has.
        b.exec(
            "INSERT INTO crono_righe (riga_id, computo_id, durata_gg, inizio_tipo, verso, "
            "genere) VALUES ('altrove','c2',5,'legame','scavo','FS')");
        b.ok("delete_riga", R"({"id":"scavo"})");
        EXPECT_EQ(b.query_text(memo), c.muratura) << c.nome;
        EXPECT_EQ(b.query_text("SELECT verso FROM crono_righe WHERE riga_id='altrove'"), "scavo")
            << c.nome;
    }
}

}  // namespace
