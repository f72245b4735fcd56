// Replaced search tables set aside at once and dropped in steps: out of every search's way and of
// the items' changes from the start, gone whole at the end, their names free for the new tables.
#include "db/tabelle_da_togliere.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "command_test_support.h"
#include "db/index_upkeep.h"
#include "db/indice_prezzario.h"

namespace {

using cmdtest::Backend;

constexpr const char* kLista = "abcd-0001";
constexpr const char* kTutti = "SELECT count(*) FROM sqlite_master WHERE name LIKE 'pvia%'";
constexpr const char* kVecchio =
    "SELECT count(*) FROM sqlite_master WHERE name IN ('voci_fts', 'voci_ai', 'voci_ad', "
    "'voci_au')";

// An editable list of a few thousand items (its tables with triggers) and its search tables.
struct ListaIndicizzata {
    Backend b;

    ListaIndicizzata() {
        b.exec(std::string("INSERT INTO prezzari (id, nome, editable, created_at) VALUES ('") +
               kLista + "', 'Lista', 1, 't')");
        b.exec(std::string("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < 2999) INSERT INTO voci_prezzo (id, prezzario_id, codice, "
                           "descrizione) SELECT 'v' || i, '") +
               kLista +
               "', 'A.' || i, 'Muratura in blocchi di laterizio, spessore ' || i || ' cm' FROM n");
        DbLock lock(*b.app.db);
        EXPECT_TRUE(db::build_indice_prezzario(lock.conn(), kLista));
    }

    // Steps of one statement each (no time to spend) until none is left; answers their number.
    int passi_fino_alla_fine() {
        int passi = 0;
        for (bool fatto = false; !fatto && passi < 100000; ++passi) {
            DbLock lock(*b.app.db);
            fatto = db::passo_tabelle_da_togliere(lock.conn(), std::chrono::seconds(0)).value();
        }
        return passi;
    }
};

TEST(TabelleDaTogliere, set_aside_tables_leave_the_searches_and_go_in_many_steps) {
    ListaIndicizzata f;
    // A plain table without rowid too, as a read-only list's table of words is.
    f.b.exec(
        "CREATE TABLE pvoc_prova (parola TEXT PRIMARY KEY, righe INTEGER NOT NULL) WITHOUT "
        "ROWID;\nWITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) "
        "INSERT INTO pvoc_prova SELECT 'parola' || i, i FROM n");
    {
        DbLock lock(*f.b.app.db);
        for (const auto& nome : {db::nome_indice_prezzario(kLista), db::nome_indice_codici(kLista)})
            ASSERT_TRUE(db::metti_da_parte(lock.conn(), nome.value()));
        ASSERT_TRUE(db::metti_da_parte(lock.conn(), "pvoc_prova"));
        // A table that is not there is no fault.
        ASSERT_TRUE(db::metti_da_parte(lock.conn(), "pvoc_nessuna"));
    }
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM sqlite_master WHERE name LIKE 'pfts_abcd%' OR "
                            "name LIKE 'pcod_abcd%' OR name = 'pvoc_prova'"),
              0);
    EXPECT_GT(f.b.query_int(kTutti), 0);
    // The triggers went with the rename: an item changed or deleted reaches no table set aside.
    f.b.exec("UPDATE voci_prezzo SET descrizione = 'Intonaco', codice = 'B.1' WHERE id = 'v1'");
    f.b.exec("DELETE FROM voci_prezzo WHERE id = 'v2'");
    // The names are free: the tables are built again beside those set aside.
    {
        DbLock lock(*f.b.app.db);
        ASSERT_TRUE(db::build_indice_prezzario(lock.conn(), kLista));
    }
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM pfts_abcd0001 WHERE pfts_abcd0001 MATCH "
                            "'intonaco'"),
              1);

    // Many steps, each of one statement's rows, then nothing is left of them.
    EXPECT_GT(f.passi_fino_alla_fine(), 10);
    EXPECT_EQ(f.b.query_int(kTutti), 0);
    EXPECT_EQ(f.b.query_text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM pcod_abcd0001"), 2999);
}

TEST(TabelleDaTogliere, an_earlier_versions_table_is_replaced_and_its_rows_dropped_by_the_upkeep) {
    ListaIndicizzata f;
    // A search table made without the one-character prefix index, as an earlier version made it.
    f.b.exec(
        "DROP TABLE pfts_abcd0001;\nCREATE VIRTUAL TABLE pfts_abcd0001 USING fts5(codice, "
        "descrizione, content='voci_prezzo', content_rowid='rowid', tokenize='unicode61 "
        "remove_diacritics 2');\nINSERT INTO pfts_abcd0001(pfts_abcd0001) VALUES ('rebuild')");
    {
        DbLock lock(*f.b.app.db);
        ASSERT_TRUE(db::indice_prezzario_superato(lock.conn(), kLista).value());
        // The step that starts the new build sets the old table aside.
        ASSERT_TRUE(db::upkeep_price_list_index(lock.conn(), kLista));
    }
    EXPECT_GT(f.b.query_int(kTutti), 0);
    // A restart stops nothing for good: the start-up work drops what is left, and builds.
    db::run_index_upkeep(*f.b.app.db);
    EXPECT_EQ(f.b.query_int(kTutti), 0);
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM pfts_abcd0001 WHERE pfts_abcd0001 MATCH "
                            "'laterizio'"),
              3000);
    EXPECT_EQ(f.b.query_text("PRAGMA integrity_check"), "ok");
}

// Tables dropped while their triggers on the items stayed (the list's search table, the single
// item index of earlier versions): every new item fails, and every table set aside with them,
// until the start-up work drops the triggers, builds the list's table again and removes the rest.
TEST(TabelleDaTogliere, triggers_that_outlived_their_table_go_at_start_and_the_table_comes_back) {
    ListaIndicizzata f;
    f.b.exec(
        "DROP TABLE pfts_abcd0001;\n"
        "CREATE TABLE voci_fts (codice, descrizione);\n"
        "CREATE TRIGGER voci_ai AFTER INSERT ON voci_prezzo BEGIN\n"
        "  INSERT INTO voci_fts VALUES (new.codice, new.descrizione);\nEND;\n"
        "CREATE TRIGGER voci_ad AFTER DELETE ON voci_prezzo BEGIN\n"
        "  DELETE FROM voci_fts WHERE codice = old.codice;\nEND;\n"
        "DROP TABLE voci_fts;");
    const std::string nuova = std::string(R"({"prezzarioId":")") + kLista +
                              R"(","input":{"codice":"N.1","descrizione":"Intonaco civile"}})";
    EXPECT_NE(f.b.error("create_voce", nuova).find("no such table"), std::string::npos);

    testing::internal::CaptureStderr();
    db::run_index_upkeep(*f.b.app.db);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "vecchio indice di ricerca rimosso\n");
    EXPECT_EQ(f.b.query_int(kVecchio), 0);
    EXPECT_EQ(f.b.query_int(kTutti), 0);
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM pfts_abcd0001 WHERE pfts_abcd0001 MATCH "
                            "'laterizio'"),
              3000);
    // The list's triggers are back: a new item is found at once.
    f.b.ok("create_voce", nuova);
    EXPECT_EQ(f.b.query_int("SELECT count(*) FROM pfts_abcd0001 WHERE pfts_abcd0001 MATCH "
                            "'intonaco'"),
              1);

    // The old index whole, table and triggers, goes the same way.
    f.b.exec(
        "CREATE VIRTUAL TABLE voci_fts USING fts5(codice, descrizione);\n"
        "CREATE TRIGGER voci_au AFTER UPDATE ON voci_prezzo BEGIN\n"
        "  INSERT INTO voci_fts VALUES (new.codice, new.descrizione);\nEND;");
    testing::internal::CaptureStderr();
    db::run_index_upkeep(*f.b.app.db);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vecchio indice di ricerca rimosso\n");
    EXPECT_EQ(f.b.query_int(kVecchio), 0);
    EXPECT_EQ(f.b.query_int(kTutti), 0);
    EXPECT_EQ(f.b.query_text("PRAGMA integrity_check"), "ok");
}

}  // namespace
