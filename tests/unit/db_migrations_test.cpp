/*
 * Tests how an SQLite archive is brought up to date, on real files in temporary folders: the
 * schema script, the numbered migrations, and the two upkeep stages that maintain the normalised
 * price codes and the search index of the analyses. Tests of the finished state start from
 * open_prepared, then change data or marks and run one stage again; tests of a single stage open
 * the file without preparing it. Each upkeep stage leaves a mark in app_meta that decides whether
 * a later run does its work again. Failures that do not stop the start go to standard error, so
 * some tests capture it.
 */
#include "db/migrations.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "db/app_meta.h"
#include "db/connection.h"
#include "db/schema.h"
#include "db_test_support.h"

namespace {

using dbtest::column_names;
using dbtest::exec_or_throw;
using dbtest::object_exists;
using dbtest::query_int;
using dbtest::query_real;
using dbtest::query_rows;
using dbtest::query_text;

// Throws because the ASSERT macros of GoogleTest can only be used in functions returning void; the
// exception fails the calling test with the cause in its message.
db::Connection open_prepared(const std::filesystem::path& file) {
    auto conn = db::open_and_prepare_database(file);
    if (!conn) throw std::runtime_error("prepare failed: " + conn.error().cause);
    return std::move(*conn);
}

// An open connection with the old archive written and nothing run on it yet.
db::Connection open_old(const dbtest::TempDir& dir) {
    dbtest::write_old_archive(dir / "old.sqlite");
    auto conn = db::open_database(dir / "old.sqlite");
    if (!conn) throw std::runtime_error("open failed: " + conn.error().cause);
    return std::move(*conn);
}

// Numbers run without gaps from 1, so migration Mn sits at index n - 1: index 21 is M22 and index
// 35, used further down, is M36. Inserting one in the middle would shift these lookups.
TEST(Migrations, list_holds_m1_to_m91_in_order) {
    auto list = db::migrations();
    ASSERT_EQ(list.size(), 91u);
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].number, static_cast<int>(i + 1));
    EXPECT_EQ(list[8].sql,
              "CREATE INDEX IF NOT EXISTS idx_analisi_prezzario ON analisi(prezzario_id)");
    EXPECT_EQ(list[21].sql, "ALTER TABLE projects ADD COLUMN ente TEXT");  // pattern A
    EXPECT_EQ(list[51].sql,
              "ALTER TABLE dl_atti ADD COLUMN sin_stato TEXT NOT NULL DEFAULT ''");  // B
    EXPECT_EQ(list[69].sql,
              "ALTER TABLE dl_atti ADD COLUMN ria_altro REAL NOT NULL DEFAULT 0");  // C
}

// SQLite has no IF NOT EXISTS for ADD COLUMN, so a migration run again on a current file fails
// with "duplicate column name". Errors of this kind mean the work is already done; a lock, a disk
// error or a missing table means it is not, and must be shown.
TEST(Migrations, only_existing_column_or_object_errors_are_silent) {
    struct Case {
        std::string message;
        bool silent;
    };
    const std::vector<Case> cases = {
        {"duplicate column name: capitolo", true},
        {"index idx_x already exists", true},
        {"trigger voci_norm_ai already exists", true},
        {"database is locked", false},
        {"disk I/O error", false},
        {"no such table: righe_computo", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::is_already_there(c.message), c.silent) << "message: " << c.message;
}

// open_prepared has already run each stage once, so this is the second round that an ordinary
// start makes. The added columns now fail as duplicates, and none of those errors may reach the
// user.
TEST(Migrations, an_up_to_date_file_writes_nothing_to_standard_error) {
    dbtest::TempDir dir;
    auto conn = open_prepared(dir / "a.sqlite");
    testing::internal::CaptureStderr();
    db::run_migrations(conn.get());
    EXPECT_TRUE(db::codice_norm_upkeep(conn.get()));
    EXPECT_TRUE(db::analisi_fts_upkeep(conn.get()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Migrations, any_other_error_is_written_to_standard_error_and_the_next_one_runs) {
    dbtest::TempDir dir;
    auto conn = db::open_database(dir / "empty.sqlite");
    ASSERT_TRUE(conn);
    // Only `projects` exists: the migrations of every other table fail for a missing table.
    exec_or_throw(conn->get(), "CREATE TABLE projects (id TEXT PRIMARY KEY, name TEXT NOT NULL)");
    // Capture starts after the set-up and ends at GetCapturedStderr, so the text holds only what
    // the migrations wrote.
    testing::internal::CaptureStderr();
    db::run_migrations(conn->get());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        err.find("migrazione M1 non applicata: errore database: no such table: righe_computo\n"),
        std::string::npos)
        << err;
    // M22 adds a column to projects, the one table present, so it succeeds and must not be
    // reported among the failures around it.
    EXPECT_EQ(err.find("migrazione M22 "), std::string::npos) << err;
    // The migrations after the failing ones still ran.
    EXPECT_TRUE(column_names(conn->get(), "projects").contains("pnrr"));
}

// A fresh file gets its shape mostly from the schema script, an old one from the migrations.
// Comparing the two catches a column added to one and forgotten in the other.
TEST(Migrations, an_old_archive_gets_every_column_of_a_fresh_one) {
    dbtest::TempDir dir;
    auto fresh = open_prepared(dir / "fresh.sqlite");
    dbtest::write_old_archive(dir / "old.sqlite");
    auto old = open_prepared(dir / "old.sqlite");
    // Walking kSchemaTables brings a table newly added to the schema under this check without a
    // change here.
    for (std::string_view table : db::kSchemaTables) {
        std::string name(table);
        EXPECT_EQ(column_names(old.get(), name), column_names(fresh.get(), name))
            << "table " << name;
    }
    // Besides the columns, the indexes, triggers and search table of a fresh file.
    const std::string objects =
        "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite%' "
        "AND name NOT LIKE 'voci_fts%' AND name NOT IN ('voci_ai', 'voci_ad', 'voci_au') "
        "ORDER BY type, name";
    EXPECT_EQ(query_rows(old.get(), objects), query_rows(fresh.get(), objects))
        << "the old file keeps only voci_fts, which the index thread removes";
}

// A file whose book was indexed by row and day alone gets the index that sums the lines.
TEST(Migrations, the_book_gets_the_index_its_sums_are_read_from) {
    dbtest::TempDir dir;
    {
        // The inner block closes the connection before the file is opened again, so the second
        // opening meets the older index as a new start would.
        auto fresh = open_prepared(dir / "book.sqlite");
        exec_or_throw(fresh.get(),
                      "DROP INDEX idx_libretto_misure_somme; CREATE INDEX "
                      "idx_libretto_misure_riga ON libretto_misure(riga_id, data)");
    }
    auto again = open_prepared(dir / "book.sqlite");
    // Both halves count: the older index must go as well as the new one appear, or each write to
    // the book would maintain two.
    EXPECT_FALSE(object_exists(again.get(), "index", "idx_libretto_misure_riga"));
    EXPECT_TRUE(object_exists(again.get(), "index", "idx_libretto_misure_somme"));
}

TEST(Migrations, old_rows_get_the_defaults_of_the_added_columns) {
    dbtest::TempDir dir;
    dbtest::write_old_archive(dir / "old.sqlite");
    auto conn = open_prepared(dir / "old.sqlite");
    sqlite3* c = conn.get();
    // query_rows joins the columns of a row with "|", writes NULL as a word and an empty text as
    // nothing. So "|NULL|0|0.0|0.0" below starts with an empty sosp_stato, which differs from the
    // NULL after it.
    EXPECT_EQ(query_rows(c, "SELECT nel_qe, a_corpo, semplificata FROM computi"),
              std::vector<std::string>{"1|0|0"});
    EXPECT_EQ(query_rows(c,
                         "SELECT profilo, metodologia_revisione, split_payment, pnrr, "
                         "anticipazione_pct, doc_lang, ritenuta_pct, ritenuta_rif FROM projects"),
              std::vector<std::string>{"it|B|0|0|0.0|NULL|NULL|NULL"});
    EXPECT_EQ(
        query_rows(c, "SELECT capitolo, sicurezza, incidenza_mdo, iva, tol FROM righe_computo"),
        std::vector<std::string>{"NULL|0|0.0|22.0|NULL"});
    EXPECT_EQ(query_rows(c, "SELECT partite, recupero_sospeso FROM sal"),
              std::vector<std::string>{"1|0"});
    EXPECT_EQ(query_rows(c,
                         "SELECT sosp_stato, sin_denuncia, pro_giorni_chiesti, ria_danni, importo "
                         "FROM dl_atti"),
              std::vector<std::string>{"|NULL|0|0.0|0.0"});
    EXPECT_EQ(query_rows(c, "SELECT fonte FROM indici_tol"), std::vector<std::string>{"istat"});
    EXPECT_EQ(query_rows(c, "SELECT editable, listino_id FROM prezzari WHERE nome='Regione 2023'"),
              std::vector<std::string>{"0|NULL"});
    EXPECT_EQ(query_rows(c, "SELECT ordine FROM project_prezzari"), std::vector<std::string>{"0"});
    EXPECT_EQ(query_rows(c, "SELECT penale_mille FROM certificati"),
              std::vector<std::string>{"0.0"});
    EXPECT_EQ(query_rows(c, "SELECT sede_conclusione, inizio_anticipato FROM preventivi"),
              std::vector<std::string>{"|0"});
    EXPECT_EQ(query_rows(c, "SELECT voce FROM allegati"), std::vector<std::string>{""});
    // The old price list is not editable, so a personal one is made.
    EXPECT_EQ(
        query_int(c, "SELECT COUNT(*) FROM prezzari WHERE nome='Prezzario utente' AND editable=1"),
        1);
}

// The whole description must read as "IVA", a number, "%" and "sui lavori". Extra blanks are
// allowed, and the number may have one comma or point with digits on both sides: "5,5" gives 5.5,
// while "4,", ",5" and "1.2.3" leave the rate NULL. A wrong rate would alter amounts unnoticed,
// whereas NULL stays visibly unset.
TEST(Migrations, m36_fills_the_vat_rate_only_from_a_plain_number) {
    struct Case {
        std::string descrizione;
        std::optional<double> before;  // iva_pct already stored
        std::optional<double> after;
    };
    const std::vector<Case> cases = {
        {"IVA 22% sui lavori", std::nullopt, 22.0},
        {"IVA 10% sui lavori", std::nullopt, 10.0},
        {"IVA 5,5 % sui lavori", std::nullopt, 5.5},
        {"IVA 4.5% sui lavori", std::nullopt, 4.5},
        {"iva 10% SUI LAVORI", std::nullopt, 10.0},  // LIKE ignores the case of ASCII letters
        {"IVA  22 %  sui lavori", std::nullopt, 22.0},
        {"IVA 22% sui lavori", 10.0, 10.0},  // a stored rate is never touched
        {"Spese tecniche", std::nullopt, std::nullopt},
        {"IVA abc% sui lavori", std::nullopt, std::nullopt},  // CAST would give 0
        {"IVA 5x% sui lavori", std::nullopt, std::nullopt},   // CAST would give 5
        {"IVA 1.2.3% sui lavori", std::nullopt, std::nullopt},
        {"IVA 4,% sui lavori", std::nullopt, std::nullopt},
        {"IVA ,5% sui lavori", std::nullopt, std::nullopt},
        {"IVA -5% sui lavori", std::nullopt, std::nullopt},
        {"IVA %sui lavori", std::nullopt,
         std::nullopt},  // the "%" is not after the fifth character
        {"IVA 22% sui lavori extra", std::nullopt, std::nullopt},
    };
    dbtest::TempDir dir;
    auto conn = open_prepared(dir / "a.sqlite");
    sqlite3* c = conn.get();
    exec_or_throw(
        c, "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','p','t','t')");
    auto insert = db::Statement::prepare(
        c, "INSERT INTO qe_somme (id, project_id, descrizione, iva_pct) VALUES (?1, 'p', ?2, ?3)");
    ASSERT_TRUE(insert);
    // The index serves as the id, so each result can be matched with its case. The statement is
    // reset after each run, since SQLite refuses new bindings on one that has not been reset.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        insert->bind(1, std::to_string(i)).bind(2, cases[i].descrizione).bind(3, cases[i].before);
        ASSERT_TRUE(insert->run());
        ASSERT_TRUE(insert->reset());
    }
    // M36 already ran when the file was prepared, but on an empty table. Its SQL is run again by
    // hand now that the rows exist.
    ASSERT_TRUE(db::exec(c, db::migrations()[35].sql));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto got =
            query_real(c, "SELECT iva_pct FROM qe_somme WHERE id='" + std::to_string(i) + "'");
        EXPECT_EQ(got, cases[i].after) << "descrizione \"" << cases[i].descrizione << "\": got "
                                       << (got ? std::to_string(*got) : "NULL");
    }
}

// Here nothing is run by hand: q1 and q2 get their rates from the ordinary opening of the file,
// and q3 and q4 stay NULL.
TEST(Migrations, m36_runs_on_an_old_archive_at_start) {
    dbtest::TempDir dir;
    dbtest::write_old_archive(dir / "old.sqlite");
    auto conn = open_prepared(dir / "old.sqlite");
    EXPECT_EQ(
        query_rows(conn.get(), "SELECT id, iva_pct, importo FROM qe_somme ORDER BY id"),
        (std::vector<std::string>{"q1|22.0|5.5", "q2|5.5|1.0", "q3|NULL|100.0", "q4|NULL|7.0"}));
}

// When SQLite must sort, its query plan has a step that mentions a TEMP B-TREE. Without one, the
// index delivers the codes of a price list already in order, and LIMIT 10 can stop after ten rows
// instead of reading and sorting the whole list.
TEST(Migrations, a_list_is_read_in_code_order_without_a_sort_on_old_and_fresh_files) {
    dbtest::TempDir dir;
    dbtest::write_old_archive(dir / "old.sqlite");
    for (const char* file : {"old.sqlite", "fresh.sqlite"}) {
        auto conn = open_prepared(dir / file);
        sqlite3* c = conn.get();
        EXPECT_FALSE(object_exists(c, "index", "idx_voci_prezzario")) << file;
        EXPECT_TRUE(object_exists(c, "index", "idx_voci_prezzario_codice")) << file;
        const std::vector<std::string> plan =
            query_rows(c,
                       "EXPLAIN QUERY PLAN SELECT v.id FROM voci_prezzo v JOIN prezzari p "
                       "ON p.id=v.prezzario_id WHERE v.prezzario_id='L' ORDER BY v.codice "
                       "LIMIT 10");
        // An empty plan would let the loop below pass without checking anything.
        ASSERT_FALSE(plan.empty()) << file;
        for (const std::string& step : plan)
            EXPECT_EQ(step.find("TEMP B-TREE"), std::string::npos) << file << ": " << step;
    }
}

TEST(CodiceNormUpkeep, replaces_a_generated_column_by_a_plain_filled_one) {
    dbtest::TempDir dir;
    auto conn = open_old(dir);
    sqlite3* c = conn.get();
    // In table_xinfo a hidden value of 2 marks a virtual generated column and 0 an ordinary one.
    // Asserting 2 first proves that the old archive really starts from the form to be replaced.
    ASSERT_EQ(
        query_int(c,
                  "SELECT hidden FROM pragma_table_xinfo('voci_prezzo') WHERE name='codice_norm'"),
        2);
    ASSERT_TRUE(db::codice_norm_upkeep(c));
    EXPECT_EQ(
        query_int(c,
                  "SELECT hidden FROM pragma_table_xinfo('voci_prezzo') WHERE name='codice_norm'"),
        0);
    // codice_norm_nz is codice_norm without its leading zeros: 01a023 becomes 1a023. For v2 both
    // are empty texts, not NULL, which query_rows would spell out.
    EXPECT_EQ(query_rows(c, "SELECT id, codice_norm, codice_norm_nz FROM voci_prezzo ORDER BY id"),
              (std::vector<std::string>{"v1|01a023|1a023", "v2||"}));
    for (const char* index : {"idx_voci_codice_norm", "idx_voci_codice_norm_nz"})
        EXPECT_TRUE(object_exists(c, "index", index)) << index;
    // SQLite computes a generated column by itself; once the column is plain, these triggers have
    // to keep it in step with the code.
    for (const char* trigger : {"voci_norm_ai", "voci_norm_au"})
        EXPECT_TRUE(object_exists(c, "trigger", trigger)) << trigger;
    EXPECT_EQ(query_text(c, "SELECT value FROM app_meta WHERE key='codice_norm_version'"), "5");
}

TEST(CodiceNormUpkeep, triggers_keep_the_normalised_columns) {
    dbtest::TempDir dir;
    auto conn = open_prepared(dir / "a.sqlite");
    sqlite3* c = conn.get();
    exec_or_throw(
        c,
        "INSERT INTO prezzari (id, nome, created_at) VALUES ('L', 'L', 't');"
        "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) VALUES "
        "  ('a', 'L', '01.A/02-3', 'x'), ('b', 'L', NULL, 'x'), ('d', 'L', 'Ab_C 9', 'x');"
        "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, codice_norm) VALUES "
        "  ('c', 'L', '99', 'x', '00own');");
    // Normalising drops separators and lowers the case: "01.A/02-3" becomes 01a023 and "Ab_C 9"
    // becomes abc9; a NULL code gives empty texts. Row c brings its own codice_norm, which is
    // kept, and its second column is derived from that value, not from the code 99.
    EXPECT_EQ(query_rows(c, "SELECT id, codice_norm, codice_norm_nz FROM voci_prezzo ORDER BY id"),
              (std::vector<std::string>{"a|01a023|1a023", "b||", "c|00own|own", "d|abc9|abc9"}));
    // A description alone leaves them; a new code recomputes both, even over a value set with it.
    exec_or_throw(c,
                  "UPDATE voci_prezzo SET codice_norm='zz', codice_norm_nz='zz' WHERE id='a';"
                  "UPDATE voci_prezzo SET descrizione='y' WHERE id='a'");
    EXPECT_EQ(query_rows(c, "SELECT codice_norm, codice_norm_nz FROM voci_prezzo WHERE id='a'"),
              std::vector<std::string>{"zz|zz"});
    // The code is part of this update, so the trigger overwrites "mine": 0-0-7.B gives 007b, then
    // 7b without the zeros.
    exec_or_throw(c, "UPDATE voci_prezzo SET codice='0-0-7.B', codice_norm='mine' WHERE id='a'");
    EXPECT_EQ(query_rows(c, "SELECT codice_norm, codice_norm_nz FROM voci_prezzo WHERE id='a'"),
              std::vector<std::string>{"007b|7b"});
}

// The mark is compared as text, so "05" and " 5" run the stage again although they equal 5 as
// numbers. A needless run costs only time; a skipped one would leave stale codes behind.
TEST(CodiceNormUpkeep, runs_again_unless_the_mark_is_exactly_5) {
    struct Case {
        std::optional<std::string> mark;
        bool runs;
    };
    const std::vector<Case> cases = {
        {"5", false}, {"05", true}, {"4", true}, {" 5", true}, {"5 ", true}, {std::nullopt, true},
    };
    for (const auto& c : cases) {
        dbtest::TempDir dir;
        auto conn = open_prepared(dir / "a.sqlite");
        sqlite3* h = conn.get();
        // Preparing the file has set the mark to 5, so it is deleted here and each case then
        // writes its own, or none.
        exec_or_throw(h,
                      "INSERT INTO prezzari (id, nome, created_at) VALUES ('L', 'L', 't');"
                      "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) "
                      "VALUES ('a', 'L', 'A.1', 'x');"
                      // Emptied behind the triggers' back: only a run of the stage refills it.
                      "UPDATE voci_prezzo SET codice_norm=NULL, codice_norm_nz=NULL;"
                      "DELETE FROM app_meta WHERE key='codice_norm_version'");
        if (c.mark) {
            ASSERT_TRUE(db::set_meta(h, "codice_norm_version", *c.mark));
        }
        ASSERT_TRUE(db::codice_norm_upkeep(h));
        // The emptied column is the witness: "a1", from the code A.1, appears only if the stage
        // ran; otherwise it is still NULL.
        EXPECT_EQ(query_text(h, "SELECT codice_norm FROM voci_prezzo"),
                  c.runs ? std::optional<std::string>("a1") : std::nullopt)
            << "mark " << c.mark.value_or("(none)");
        EXPECT_EQ(query_text(h, "SELECT value FROM app_meta WHERE key='codice_norm_version'"),
                  c.runs ? "5" : *c.mark);
    }
}

TEST(CodiceNormUpkeep, a_failure_is_reported_and_leaves_the_mark_unset) {
    dbtest::TempDir dir;
    auto conn = db::open_database(dir / "a.sqlite");
    ASSERT_TRUE(conn);
    exec_or_throw(conn->get(), "CREATE TABLE app_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    testing::internal::CaptureStderr();
    // Unlike codice_norm_upkeep, whose result the caller can test, this form writes the failure to
    // standard error and carries on, so a start is not stopped by it.
    db::run_codice_norm_upkeep(conn->get());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("colonna codice_norm non disponibile, ricerca codici degradata: "
                       "no such table: voci_prezzo\n"),
              std::string::npos)
        << err;
    // With no mark stored, the next start tries the stage again.
    EXPECT_EQ(query_int(conn->get(), "SELECT COUNT(*) FROM app_meta"), 0);
}

TEST(AnalisiFtsUpkeep, rebuilds_the_index_of_an_old_archive_once) {
    dbtest::TempDir dir;
    dbtest::write_old_archive(dir / "old.sqlite");
    auto conn = open_prepared(dir / "old.sqlite");
    sqlite3* c = conn.get();
    // The mark shows that the rebuild ran during the opening. It is needed because triggers index
    // only later writes, and row a1 is older than they are.
    EXPECT_EQ(query_text(c, "SELECT value FROM app_meta WHERE key='indice_analisi'"), "1");
    // Written before the triggers existed, found thanks to the rebuild; accents are folded.
    EXPECT_EQ(query_rows(c,
                         "SELECT a.id FROM analisi_fts f JOIN analisi a ON a.rowid=f.rowid "
                         "WHERE analisi_fts MATCH 'perche'"),
              std::vector<std::string>{"a1"});
    // The triggers follow inserts, updates and deletions.
    exec_or_throw(
        c,
        "INSERT INTO analisi (id, nome, created_at) VALUES ('a2', 'Intonaco civile', 't');"
        "UPDATE analisi SET nome='Muratura in blocchi' WHERE id='a1'");
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM analisi_fts WHERE analisi_fts MATCH 'intonaco'"),
              1);
    // An update must also take the old words out of the index, otherwise a1 would still be found
    // under a name it no longer has.
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM analisi_fts WHERE analisi_fts MATCH 'mattoni'"),
              0);
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM analisi_fts WHERE analisi_fts MATCH 'blocchi'"),
              1);
    exec_or_throw(c, "DELETE FROM analisi WHERE id='a2'");
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM analisi_fts WHERE analisi_fts MATCH 'intonaco'"),
              0);
}

// Making the table and filling it are separate steps, and only the second depends on the mark.
// With the mark still at 1, the table is created again but the row "Scavo" is not found until
// another mark forces a rebuild.
TEST(AnalisiFtsUpkeep, a_dropped_table_comes_back_empty_while_the_mark_holds) {
    dbtest::TempDir dir;
    auto conn = open_prepared(dir / "a.sqlite");
    sqlite3* c = conn.get();
    exec_or_throw(c,
                  "INSERT INTO analisi (id, nome, created_at) VALUES ('a1', 'Scavo', 't');"
                  "DROP TABLE analisi_fts");
    ASSERT_TRUE(db::analisi_fts_upkeep(c));
    EXPECT_TRUE(object_exists(c, "table", "analisi_fts"));
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM analisi_fts WHERE analisi_fts MATCH 'scavo'"), 0);
    // Any mark but exactly "1" rebuilds.
    ASSERT_TRUE(db::set_meta(c, "indice_analisi", "true"));
    ASSERT_TRUE(db::analisi_fts_upkeep(c));
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM analisi_fts WHERE analisi_fts MATCH 'scavo'"), 1);
    EXPECT_EQ(query_text(c, "SELECT value FROM app_meta WHERE key='indice_analisi'"), "1");
}

TEST(AnalisiFtsUpkeep, a_failure_is_reported_and_leaves_the_mark_unset) {
    dbtest::TempDir dir;
    auto conn = db::open_database(dir / "a.sqlite");
    ASSERT_TRUE(conn);
    exec_or_throw(conn->get(), "CREATE TABLE app_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    testing::internal::CaptureStderr();
    db::run_analisi_fts_upkeep(conn->get());
    std::string err = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message and leaves open the database's own words after it.
    EXPECT_EQ(
        err.rfind("indice delle analisi non disponibile, ricerca degradata: errore database: ", 0),
        0u)
        << err;
    EXPECT_EQ(query_int(conn->get(), "SELECT COUNT(*) FROM app_meta"), 0);
}

// The file has also been through the migrations and both upkeep stages, so the script must leave
// alone what those added. The dump includes the SQL text of each object, so a changed definition
// shows as well as a new or missing name.
TEST(SchemaScript, running_it_twice_changes_nothing) {
    dbtest::TempDir dir;
    auto conn = open_prepared(dir / "a.sqlite");
    const std::string dump = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name";
    auto before = query_rows(conn.get(), dump);
    ASSERT_TRUE(db::run_schema_script(conn.get()));
    EXPECT_EQ(query_rows(conn.get(), dump), before);
}

// Only the script runs here, so no table can come from a migration. Rows of sqlite_master are in
// order of creation, so sorting by rowid compares the order as well as the names.
TEST(SchemaScript, creates_the_42_tables_in_order) {
    dbtest::TempDir dir;
    auto conn = db::open_database(dir / "a.sqlite");
    ASSERT_TRUE(conn);
    ASSERT_TRUE(db::run_schema_script(conn->get()));
    auto tables =
        query_rows(conn->get(), "SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid");
    EXPECT_EQ(tables, std::vector<std::string>(db::kSchemaTables.begin(), db::kSchemaTables.end()));
}

// SQLite enforces foreign keys per connection, so this also depends on the opening having switched
// them on. The set-up puts one row in each dependent table, down to misure, which hangs from the
// project through righe_computo and computi; a single link without a cascade would leave a row
// behind or refuse the deletion.
TEST(SchemaScript, deleting_a_project_cascades_to_its_grandchildren) {
    dbtest::TempDir dir;
    auto conn = open_prepared(dir / "a.sqlite");
    sqlite3* c = conn.get();
    exec_or_throw(c, R"SQL(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p', 'P', 't', 't');
        INSERT INTO rubrica_anagrafiche (id, label, created_at) VALUES ('ru', 'Ente', 't');
        INSERT INTO computi (id, project_id, titolo) VALUES ('c', 'p', 'C');
        INSERT INTO righe_computo (id, computo_id, descrizione) VALUES ('r', 'c', 'R');
        INSERT INTO misure (id, riga_id) VALUES ('m', 'r');
        INSERT INTO sal (id, computo_id, numero, created_at) VALUES ('s', 'c', 1, 't');
        INSERT INTO sal_righe (id, sal_id, riga_id, descrizione) VALUES ('sr', 's', 'r', 'R');
        INSERT INTO crono_righe (riga_id, computo_id) VALUES ('r', 'c');
        INSERT INTO subappalti (id, project_id) VALUES ('sub', 'p');
        INSERT INTO subappalto_voci (id, subappalto_id, riga_id) VALUES ('sv', 'sub', 'r');
        INSERT INTO psc (project_id) VALUES ('p');
        INSERT INTO liste_settimanali (id, project_id, data_inizio, created_at) VALUES ('ls', 'p', 'd', 't');
        INSERT INTO liste_settimanali_righe (id, lista_id) VALUES ('lr', 'ls');
    )SQL");
    exec_or_throw(c, "DELETE FROM projects WHERE id='p'");
    for (const char* table :
         {"computi", "righe_computo", "misure", "sal", "sal_righe", "crono_righe", "subappalti",
          "subappalto_voci", "psc", "liste_settimanali", "liste_settimanali_righe"})
        EXPECT_EQ(query_int(c, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    // The address book entry belongs to no project and must survive.
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM rubrica_anagrafiche"), 1);
}

// The set-up uses exec_or_throw, so a mistake there cannot pass for a refusal; the attempts use
// db::exec, which reports failure in its result.
TEST(SchemaScript, keys_refuse_duplicates) {
    dbtest::TempDir dir;
    auto conn = open_prepared(dir / "a.sqlite");
    sqlite3* c = conn.get();
    exec_or_throw(c, R"SQL(
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p', 'P', 't', 't');
        INSERT INTO prezzari (id, nome, created_at) VALUES ('L', 'L', 't');
        INSERT INTO project_prezzari (project_id, prezzario_id) VALUES ('p', 'L');
        INSERT INTO condominio_unita (id, project_id) VALUES ('u', 'p');
        INSERT INTO riparti (id, project_id) VALUES ('rp', 'p');
        INSERT INTO riparto_unita (id, riparto_id, unita_id) VALUES ('x1', 'rp', 'u');
        INSERT INTO manutenzione_piani (project_id) VALUES ('p');
    )SQL");
    EXPECT_FALSE(
        db::exec(c, "INSERT INTO project_prezzari (project_id, prezzario_id) VALUES ('p', 'L')"));
    // The id x2 is new, so the refusal comes from the repeated pair of riparto and unit, not from
    // the primary key.
    EXPECT_FALSE(db::exec(
        c, "INSERT INTO riparto_unita (id, riparto_id, unita_id) VALUES ('x2', 'rp', 'u')"));
    EXPECT_FALSE(db::exec(c, "INSERT INTO manutenzione_piani (project_id) VALUES ('p')"));
    // A second diary sheet of the same day is allowed.
    EXPECT_TRUE(db::exec(c,
                         "INSERT INTO giornale_giorni (id, project_id, data, created_at) VALUES "
                         "('g1', 'p', '2024-01-01', 't'), ('g2', 'p', '2024-01-01', 't')"));
}

}  // namespace
