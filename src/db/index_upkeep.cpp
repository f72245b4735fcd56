#include "db/index_upkeep.h"

#include <cstdio>
#include <vector>

#include "db/db.h"
#include "db/indice_prezzario.h"
#include "db/sqlite.h"

namespace db {
namespace {

Result<std::vector<std::string>> list_prezzari(sqlite3* conn) {
    auto stmt = TRY(Statement::prepare(conn, "SELECT id FROM prezzari"));
    std::vector<std::string> ids;
    while (TRY(stmt.step())) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        if (text == nullptr)
            return fail(AppError::db("Invalid column type Null at index: 0, name: id"));
        ids.emplace_back(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), 0)));
    }
    return ids;
}

}  // namespace

void upkeep_price_list_index(sqlite3* conn, const std::string& prezzario_id) {
    // The ids were read under an earlier hold of the lock: a list deleted since then must not
    // get a table that nothing would ever remove.
    {
        auto still = Statement::prepare(conn, "SELECT 1 FROM prezzari WHERE id=?1");
        if (!still) return;
        still->bind(1, prezzario_id);
        if (auto row = still->step(); !row || !*row) return;
    }
    const Result<bool> exists = indice_prezzario_exists(conn, prezzario_id);
    if (!exists) return;
    bool whole = !*exists;
    if (*exists) {
        const Result<bool> superato = indice_prezzario_superato(conn, prezzario_id);
        if (!superato) return;
        whole = *superato;
    }
    Status built;
    if (whole) {
        if (auto items = build_indice_prezzario(conn, prezzario_id); !items)
            built = fail(items.error());
    } else {
        // A file made before the table of code pieces gets it alone: the word table is sound.
        const Result<bool> codici = indice_codici_exists(conn, prezzario_id);
        if (!codici || *codici) return;
        built = build_indice_codici(conn, prezzario_id);
    }
    if (!built)
        std::fprintf(stderr, "indice non costruito per %s: %s\n", prezzario_id.c_str(),
                     format_app_error(built.error()).c_str());
}

void remove_obsolete_item_index(sqlite3* conn) {
    auto stmt = Statement::prepare(
        conn, "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type='table' AND name='voci_fts')");
    if (!stmt) return;
    auto row = stmt->step();
    if (!row || !*row || sqlite3_column_int64(stmt->get(), 0) != 1) return;
    *stmt = Statement();
    auto done = exec(conn,
                     "DROP TRIGGER IF EXISTS voci_ai;\n"
                     "         DROP TRIGGER IF EXISTS voci_ad;\n"
                     "         DROP TRIGGER IF EXISTS voci_au;\n"
                     "         DROP TABLE IF EXISTS voci_fts;");
    if (done)
        std::fputs("vecchio indice di ricerca rimosso\n", stderr);
    else
        std::fprintf(stderr, "vecchio indice non rimosso: %s\n",
                     format_app_error(done.error()).c_str());
}

void run_index_upkeep(Db& db) {
    std::vector<std::string> ids;
    {
        DbLock lock(db);
        auto listed = list_prezzari(lock.conn());
        if (!listed) return;
        ids = std::move(*listed);
    }
    for (const std::string& id : ids) {
        DbLock lock(db);
        upkeep_price_list_index(lock.conn(), id);
    }
    DbLock lock(db);
    remove_obsolete_item_index(lock.conn());
}

}  // namespace db
