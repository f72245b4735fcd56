/*
 * Starts the back end on throwaway folders and then inspects the SQLite file it leaves behind. A
 * typical test runs start_once, opens the database with a connection of its own to read it or
 * plant something in it, closes that, and starts again to see what changed. The folders and the
 * database carry state between the starts of one test, while the print header lives in the process
 * and is loaded again at each start. The later tests leave setup aside and exercise the metadata
 * table, transactions and the database lock on bare files.
 */
#include "app/setup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "db/app_meta.h"
#include "db/db.h"
#include "db/migrations.h"
#include "db/schema.h"
#include "db/transaction.h"
#include "db_test_support.h"
#include "export/print_header.h"
#include "ipc/app.h"

namespace {

using dbtest::column_names;
using dbtest::exec_or_throw;
using dbtest::object_exists;
using dbtest::query_int;
using dbtest::query_rows;
using dbtest::query_text;

namespace fs = std::filesystem;

// The folders of one installation inside a temporary folder, as TARVOMELIN_DATA_DIR and
// TARVOMELIN_RESOURCE_DIR would give them.
struct Install {
    // The functions below only join paths under this folder and create nothing. A test that needs
    // a seed, or a data folder before the first start, makes the directories itself.
    dbtest::TempDir root;
    fs::path data() const { return root / "data"; }
    fs::path resources() const { return root / "res"; }
    fs::path database() const { return data() / "tarvomelin.sqlite"; }
    fs::path seed() const { return resources() / "seed" / "tarvomelin.seed.sqlite"; }

    // Sets the paths and leaves install_menu alone, so a test can supply a recording hook, a
    // failing one or none.
    void make_app(App& app) const {
        app.paths.data_dir = data();
        app.paths.documents_dir = root / "docs";
        app.paths.resource_dir = resources();
    }
};

// Starts the program's back end on `install` and shuts it down again (the pool, with the index
// work, is joined before the Db goes). Returns what install_menu received.
std::optional<Lingua> start_once(const Install& install, Status* result = nullptr) {
    // app is local, so its connection and threads are gone when the function returns, and the
    // caller can open the file or start again.
    App app;
    install.make_app(app);
    std::optional<Lingua> menu;
    // Writes into the local menu, which stays empty if the setup fails before it reaches the hook.
    app.install_menu = [&](Lingua l) -> Status {
        menu = l;
        return {};
    };
    // Without a result pointer a failed start is recorded and the test goes on. ADD_FAILURE is
    // used because the ASSERT macros need a function that returns void.
    Status done = setup_app(app);
    if (result)
        *result = done;
    else if (!done)
        ADD_FAILURE() << "setup_app failed: " << format_app_error(done.error());
    return menu;
}

// Opens the file without running the setup. It throws on failure, which GoogleTest reports as a
// failed test, so callers need no check of their own.
db::Connection open_plain(const fs::path& file) {
    auto conn = db::open_connection(file.string());
    if (!conn) throw std::runtime_error(conn.error().cause);
    return std::move(*conn);
}

// Every "ALTER TABLE t ADD COLUMN c ..." of the migration list, as (t, c).
std::vector<std::pair<std::string, std::string>> migration_columns() {
    // Reads the expected columns out of the migrations themselves, so the check of the schema
    // needs no second list. It relies on each such statement starting with the ALTER TABLE text
    // and adding one column.
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& m : db::migrations()) {
        std::string_view sql = m.sql;
        constexpr std::string_view kAlter = "ALTER TABLE ";
        if (!sql.starts_with(kAlter)) continue;
        sql.remove_prefix(kAlter.size());
        std::string table(sql.substr(0, sql.find(' ')));
        // 11 is the length of "ADD COLUMN ". With "ALTER TABLE t ADD COLUMN c TEXT" the prefix is
        // already gone, the table is the text up to the first space, "t", and the column runs from
        // here to the next space, "c".
        auto at = sql.find("ADD COLUMN ") + 11;
        std::string column(sql.substr(at, sql.find(' ', at) - at));
        out.emplace_back(table, column);
    }
    return out;
}

// With no stored language the menu gets Italian, and the archive must hold every table and every
// migrated column after a single start.
TEST(SetupApp, first_start_on_an_empty_folder_makes_a_complete_archive) {
    Install install;
    auto menu = start_once(install);
    EXPECT_EQ(menu, Lingua::It);
    EXPECT_TRUE(fs::is_directory(install.data() / "images"));
    auto conn = open_plain(install.database());
    sqlite3* c = conn.get();
    for (std::string_view table : db::kSchemaTables)
        EXPECT_TRUE(object_exists(c, "table", std::string(table))) << table;
    auto columns = migration_columns();
    // The exact count guards the text search above: a column migration written in another form
    // would be skipped silently and show up only here. Each new column migration has to raise this
    // number.
    EXPECT_EQ(columns.size(), 85u);  // M9 and M83 make indexes, M36, M79 and M85 fill values
    for (const auto& [table, column] : columns)
        EXPECT_TRUE(column_names(c, table).contains(column)) << table << "." << column;
    EXPECT_TRUE(column_names(c, "voci_prezzo").contains("codice_norm"));
    EXPECT_TRUE(column_names(c, "voci_prezzo").contains("codice_norm_nz"));
    EXPECT_TRUE(object_exists(c, "index", "idx_analisi_prezzario"));
    EXPECT_TRUE(object_exists(c, "table", "analisi_fts"));
    EXPECT_EQ(query_text(c, "SELECT value FROM app_meta WHERE key='codice_norm_version'"), "5");
    EXPECT_EQ(query_text(c, "SELECT value FROM app_meta WHERE key='indice_analisi'"), "1");
    // SQL substr counts from 1, so position 15 of the 36-character id is the version digit of a
    // UUID, and 4 marks a random one. Checking the form avoids depending on the value, which
    // differs at each run.
    EXPECT_EQ(query_rows(c,
                         "SELECT nome, fonte, valuta, editable, length(id), substr(id, 15, 1) "
                         "FROM prezzari"),
              std::vector<std::string>{"Prezzario utente|utente|EUR|1|36|4"});
    EXPECT_EQ(query_text(c, "PRAGMA journal_mode"), "wal");
    // The App is already destroyed, so this reads state kept outside it. A missing text is loaded
    // as an empty string, not as no value.
    auto header = lock_print_header();
    EXPECT_FALSE(header->enabled);
    EXPECT_EQ(header->text, std::optional<std::string>(""));
}

TEST(SetupApp, second_start_changes_nothing) {
    Install install;
    start_once(install);
    // Sorted by name, so the dump does not depend on the order in which the objects were created.
    const std::string dump = "SELECT type, name, sql FROM sqlite_master ORDER BY name";
    std::vector<std::string> schema, meta, lists;
    {
        // The block closes this connection before the next start; the rows to compare with are
        // kept outside it.
        auto conn = open_plain(install.database());
        sqlite3* c = conn.get();
        schema = query_rows(c, dump);
        meta = query_rows(c, "SELECT key, value FROM app_meta ORDER BY key");
        lists = query_rows(c, "SELECT id, nome, created_at FROM prezzari");
        // Traps that only a rerun of an upkeep would clear: an emptied code column (refilled by
        // stage 2) and an analysis the full-text index does not know (found after a rebuild).
        exec_or_throw(c,
                      "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione) "
                      "SELECT 'v', id, 'A.1', 'x' FROM prezzari;"
                      "UPDATE voci_prezzo SET codice_norm=NULL;"
                      "DROP TRIGGER analisi_fts_ai;"
                      "INSERT INTO analisi (id, nome, created_at) VALUES ('a', 'Scavo', 't')");
    }
    start_once(install);
    auto conn = open_plain(install.database());
    sqlite3* c = conn.get();
    // The dump was taken before analisi_fts_ai was dropped. Equality therefore also requires the
    // second start to put the trigger back, while the analysis inserted in between stays out of
    // the index.
    EXPECT_EQ(query_rows(c, dump), schema);
    EXPECT_EQ(query_rows(c, "SELECT key, value FROM app_meta ORDER BY key"), meta);
    EXPECT_EQ(query_rows(c, "SELECT id, nome, created_at FROM prezzari"), lists);
    EXPECT_EQ(query_text(c, "SELECT codice_norm FROM voci_prezzo"), std::nullopt);
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM analisi_fts WHERE analisi_fts MATCH 'scavo'"), 0);
}

TEST(SetupApp, a_user_who_deleted_every_editable_list_gets_one_back) {
    Install install;
    start_once(install);
    // The temporary connection lives until the end of this statement, so it is closed before the
    // next start.
    exec_or_throw(open_plain(install.database()).get(), "DELETE FROM prezzari");
    start_once(install);
    auto conn = open_plain(install.database());
    EXPECT_EQ(query_rows(conn.get(), "SELECT nome FROM prezzari"),
              std::vector<std::string>{"Prezzario utente"});
}

// The seed is an old archive that lacks columns such as profilo, so finding them filled in the
// database proves that the migrations ran on the copy and not only on a new file.
TEST(SetupApp, the_seed_becomes_the_database_and_is_brought_up_to_date) {
    Install install;
    fs::create_directories(install.seed().parent_path());
    dbtest::write_old_archive(install.seed());
    // The capture spans the whole start, including the join of the index thread, so a message
    // written by that thread is complete when it is read.
    testing::internal::CaptureStderr();
    start_once(install);
    std::string err = testing::internal::GetCapturedStderr();
    auto conn = open_plain(install.database());
    sqlite3* c = conn.get();
    EXPECT_EQ(query_text(c, "SELECT name FROM projects WHERE id='p1'"), "Scuola");
    EXPECT_EQ(query_text(c, "SELECT profilo FROM projects WHERE id='p1'"), "it");
    EXPECT_EQ(query_text(c, "SELECT codice_norm FROM voci_prezzo WHERE id='v1'"), "01a023");
    // The index thread removed the single item index of earlier versions.
    EXPECT_FALSE(object_exists(c, "table", "voci_fts"));
    for (const char* trigger : {"voci_ai", "voci_ad", "voci_au"})
        EXPECT_FALSE(object_exists(c, "trigger", trigger)) << trigger;
    EXPECT_NE(err.find("vecchio indice di ricerca rimosso\n"), std::string::npos) << err;
    // Only the database (and the folder's lock) is left beside the images folder: no temporary
    // copy.
    std::vector<std::string> names;
    // The prefix ends in a dash: it skips the side files SQLite may leave but keeps the database
    // itself, and a leftover such as "tarvomelin.sqlite.tmp" would still be listed and fail the
    // test.
    for (const auto& entry : fs::directory_iterator(install.data()))
        if (!entry.path().filename().string().starts_with("tarvomelin.sqlite-"))  // -wal, -shm
            names.push_back(entry.path().filename().string());
    // The iteration order of a directory is unspecified, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"images", "tarvomelin.lock", "tarvomelin.sqlite"}));
    // The seed itself is left as it was.
    EXPECT_EQ(query_int(open_plain(install.seed()).get(),
                        "SELECT COUNT(*) FROM pragma_table_info('projects') WHERE name='profilo'"),
              0);
}

// The seed is added after the first start, so the second one finds both files. The old archive
// brings a project "p1"; seeing only "mine" shows that it neither replaced the database nor was
// merged into it.
TEST(SetupApp, an_existing_database_is_never_replaced_by_the_seed) {
    Install install;
    start_once(install);
    exec_or_throw(
        open_plain(install.database()).get(),
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('mine', 'Mio', 't', 't')");
    fs::create_directories(install.seed().parent_path());
    dbtest::write_old_archive(install.seed());
    start_once(install);
    auto conn = open_plain(install.database());
    EXPECT_EQ(query_rows(conn.get(), "SELECT id FROM projects"), std::vector<std::string>{"mine"});
}

TEST(SetupApp, an_unusable_seed_leaves_no_file_and_an_empty_database_is_made) {
    Install install;
    fs::create_directories(install.seed());  // a folder where the seed file should be
    fs::create_directories(install.data());
    // Called directly first, to see the failure itself and that the data folder stays empty,
    // without even a partial copy. The full start below must then fall back to a new database with
    // one list.
    EXPECT_FALSE(copy_seed_database(install.seed(), install.database()));
    EXPECT_FALSE(fs::exists(install.database()));
    EXPECT_TRUE(fs::is_empty(install.data()));
    start_once(install);
    auto conn = open_plain(install.database());
    EXPECT_EQ(query_int(conn.get(), "SELECT COUNT(*) FROM prezzari"), 1);
}

TEST(SetupApp, copy_seed_database_never_writes_over_a_file) {
    Install install;
    fs::create_directories(install.data());
    fs::create_directories(install.seed().parent_path());
    // Each unnamed stream is closed at the end of its statement, so both files are complete on
    // disk before the copy is tried.
    std::ofstream(install.seed()) << "seed";
    std::ofstream(install.database()) << "mine";
    EXPECT_FALSE(copy_seed_database(install.seed(), install.database()));
    std::ifstream in(install.database());
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "mine");
    // Without the database the copy goes through, byte for byte.
    fs::remove(install.database());
    // The four bytes are no SQLite database and the copy still succeeds: it moves bytes and does
    // not check the content.
    EXPECT_TRUE(copy_seed_database(install.seed(), install.database()));
    std::ifstream again(install.database());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), "seed");
}

TEST(SetupApp, a_data_folder_that_cannot_be_made_ends_the_start) {
    Install install;
    // A regular file stands where a parent folder is needed. This makes creating the folder fail
    // for any user, which taking away permissions would not do for an administrator.
    std::ofstream(install.root / "file") << "x";
    App app;
    app.paths.data_dir = install.root / "file" / "data";
    app.paths.documents_dir = install.root / "docs";
    app.paths.resource_dir = install.resources();
    Status done = setup_app(app);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind, ErrorKind::Io);
    // The setup stops before a database is attached to the app.
    EXPECT_FALSE(app.db);
}

// The stored value is matched without regard to case or surrounding spaces, so "EN" and " de "
// work. Unknown, empty and missing values all give Italian.
TEST(SetupApp, the_menu_follows_the_stored_language) {
    struct Case {
        std::optional<std::string> ui_lang;
        Lingua menu;
    };
    const std::vector<Case> cases = {
        {std::nullopt, Lingua::It}, {"en", Lingua::En}, {"EN", Lingua::En}, {" de ", Lingua::De},
        {"sl", Lingua::Sl},         {"xx", Lingua::It}, {"", Lingua::It},
    };
    for (const auto& c : cases) {
        // A new installation for each case, so that no language is carried over. The first start
        // creates the app_meta table that set_meta writes to, and the second one reads the value.
        Install install;
        start_once(install);
        if (c.ui_lang) {
            auto conn = open_plain(install.database());
            ASSERT_TRUE(db::set_meta(conn.get(), "ui_lang", *c.ui_lang));
        }
        EXPECT_EQ(start_once(install), c.menu) << "ui_lang " << c.ui_lang.value_or("(none)");
    }
}

TEST(SetupApp, a_menu_that_cannot_be_built_ends_the_start) {
    Install install;
    App app;
    install.make_app(app);
    // The error of the hook must come back from setup_app with its cause unchanged.
    app.install_menu = [](Lingua) -> Status { return fail(AppError::other("menu")); };
    Status done = setup_app(app);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().cause, "menu");
}

// Calling an empty std::function throws std::bad_function_call, so the setup has to skip a hook
// that is not set.
TEST(SetupApp, a_start_without_a_menu_hook_works) {
    Install install;
    App app;
    install.make_app(app);
    ASSERT_TRUE(setup_app(app));
    ASSERT_TRUE(app.db);
    // The app is still running here, unlike after start_once, so the query uses its own connection
    // and has to hold the lock.
    DbLock lock(*app.db);
    EXPECT_EQ(query_int(lock.conn(), "SELECT COUNT(*) FROM prezzari"), 1);
}

// The switch is compared as text, so "true" and "01" leave it off. The text is loaded whether the
// switch is on or off, and a missing one becomes empty.
TEST(SetupApp, the_print_header_is_on_only_for_exactly_1) {
    struct Case {
        std::optional<std::string> enabled;
        std::optional<std::string> text;
        bool on;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"1", "Studio Rossi\nVia Roma 1", true, "Studio Rossi\nVia Roma 1"},
        {"1", std::nullopt, true, ""},
        {"true", "T", false, "T"},
        {"01", "T", false, "T"},
        {"", "T", false, "T"},
        {"0", "T", false, "T"},
        {std::nullopt, std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        Install install;
        start_once(install);
        {
            auto conn = open_plain(install.database());
            if (c.enabled) {
                ASSERT_TRUE(db::set_meta(conn.get(), "print_header_enabled", *c.enabled));
            }
            if (c.text) {
                ASSERT_TRUE(db::set_meta(conn.get(), "print_header_text", *c.text));
            }
        }
        start_once(install);
        // Held only to the end of this round, so it is released before the next start loads the
        // header again. That reload must also clear old values: the last case expects an empty
        // text after several rounds with "T".
        auto header = lock_print_header();
        EXPECT_EQ(header->enabled, c.on) << "enabled " << c.enabled.value_or("(none)");
        EXPECT_EQ(header->text, std::optional<std::string>(c.shown));
    }
}

// The outer result tells whether the query worked and the inner optional whether the key exists,
// so an empty stored value differs from a missing key. Writing a key again replaces its row.
TEST(AppMeta, get_and_set_one_key) {
    Install install;
    start_once(install);
    auto conn = open_plain(install.database());
    sqlite3* c = conn.get();
    EXPECT_EQ(db::get_meta(c, "mai_scritta").value(), std::nullopt);
    ASSERT_TRUE(db::set_meta(c, "k", ""));
    EXPECT_EQ(db::get_meta(c, "k").value(), std::optional<std::string>(""));
    ASSERT_TRUE(db::set_meta(c, "k", "uno"));
    ASSERT_TRUE(db::set_meta(c, "k", "due"));
    EXPECT_EQ(db::get_meta(c, "k").value(), std::optional<std::string>("due"));
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM app_meta WHERE key='k'"), 1);
}

TEST(AppMeta, a_database_failure_is_an_error_not_a_missing_key) {
    dbtest::TempDir dir;
    // Opening creates a database without tables, so the read fails inside SQLite. If that came
    // back as a missing key, callers would take a default and hide the failure.
    auto conn = open_plain(dir / "empty.sqlite");
    auto got = db::get_meta(conn.get(), "ui_lang");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, ErrorKind::Db);
    EXPECT_EQ(got.error().cause, "no such table: app_meta");
    EXPECT_FALSE(db::set_meta(conn.get(), "ui_lang", "it"));
}

TEST(Transaction, rolls_back_on_every_exit_without_commit) {
    dbtest::TempDir dir;
    auto conn = open_plain(dir / "t.sqlite");
    sqlite3* c = conn.get();
    exec_or_throw(c, "CREATE TABLE t (x INTEGER)");
    // TRY returns from the lambda at the first error, which destroys tx without a commit. With
    // fail_midway the first insert has already succeeded, so a count of 0 can only come from the
    // rollback.
    auto body = [&](bool fail_midway) -> Status {
        auto tx = TRY(db::Transaction::begin(c));
        TRY(db::exec(c, "INSERT INTO t VALUES (1)"));
        if (fail_midway) TRY(db::exec(c, "INSERT INTO missing VALUES (2)"));
        return tx.commit();
    };
    EXPECT_FALSE(body(true));
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM t"), 0);
    // Nonzero means that no transaction is open on the connection.
    EXPECT_NE(sqlite3_get_autocommit(c), 0);
    EXPECT_TRUE(body(false));
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM t"), 1);
    EXPECT_NE(sqlite3_get_autocommit(c), 0);
}

TEST(Transaction, does_not_nest) {
    dbtest::TempDir dir;
    auto conn = open_plain(dir / "t.sqlite");
    auto outer = db::Transaction::begin(conn.get());
    ASSERT_TRUE(outer);
    // SQLite refuses a BEGIN inside a transaction. The failed attempt must not roll back on its
    // way out, since that would end the outer transaction, which shares the connection.
    auto inner = db::Transaction::begin(conn.get());
    ASSERT_FALSE(inner);
    EXPECT_EQ(inner.error().cause, "cannot start a transaction within a transaction");
    EXPECT_EQ(sqlite3_get_autocommit(conn.get()), 0);  // the outer one is still open
}

TEST(DbLock, rolls_back_a_transaction_left_open_by_a_failed_unit) {
    dbtest::TempDir dir;
    Db shared;
    shared.connection = open_plain(dir / "t.sqlite");
    {
        DbLock lock(shared);
        // The table is created before BEGIN, so it is already committed and survives the rollback;
        // only the row is lost. The block then ends with the transaction still open, as a failed
        // unit would leave it.
        exec_or_throw(lock.conn(), "CREATE TABLE t (x INTEGER); BEGIN; INSERT INTO t VALUES (1)");
    }
    testing::internal::CaptureStderr();
    {
        // The capture began after the first lock was released, and the state is checked while this
        // one is held, so the rollback and its message belong to taking the lock.
        DbLock lock(shared);
        EXPECT_NE(sqlite3_get_autocommit(lock.conn()), 0);
        EXPECT_EQ(query_int(lock.conn(), "SELECT COUNT(*) FROM t"), 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "transazione lasciata aperta da un'operazione fallita: annullata\n");
    // A third lock finds nothing open and must stay silent: the message appears once for each
    // abandoned transaction, not at every lock.
    testing::internal::CaptureStderr();
    { DbLock lock(shared); }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(IndexUpkeep, a_database_without_the_old_index_shows_nothing) {
    Install install;
    start_once(install);
    testing::internal::CaptureStderr();
    // Only this start is captured, and it ends after the index thread has been joined. Any text
    // that an ordinary start writes to stderr, not just the notice about the old index, makes this
    // test fail.
    start_once(install);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
