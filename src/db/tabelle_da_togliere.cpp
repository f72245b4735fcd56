#include "db/tabelle_da_togliere.h"

#include <atomic>
#include <string_view>
#include <vector>

#include "db/rows.h"
#include "db/sqlite.h"
#include "db/transaction.h"

namespace db {
namespace {

constexpr std::string_view kPrefisso = "pvia_";
// The rows one statement deletes: a few pages' worth, so that the time is read often.
constexpr std::int64_t kRighePerIstruzione = 256;

// A name of its own for a table set aside: the clock's count and a counter, digits only, so that
// the shadow tables of a virtual table ("NAME_data") are told from the tables set aside.
std::string nuovo_nome() {
    static std::atomic<std::uint64_t> contatore{0};
    return std::string(kPrefisso) +
           std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) +
           std::to_string(++contatore);
}

Result<std::vector<std::string>> nomi(sqlite3* conn, std::string_view sql, std::string_view arg) {
    return query_all(conn, sql, {std::string(arg)},
                     [](const Row& row) { return get_text(row, 0); });
}

// Deletes up to `kRighePerIstruzione` rows of `table` that `condizione` selects; answers how
// many went. A table without rowid is deleted by its primary key.
Result<std::int64_t> cancella_righe(sqlite3* conn, const std::string& table,
                                    std::string_view condizione) {
    const std::string quoted = "\"" + table + "\"";
    const std::string scelta = " FROM " + quoted + " WHERE " + std::string(condizione) + " LIMIT " +
                               std::to_string(kRighePerIstruzione) + ")";
    Result<Statement> by_rowid = Statement::prepare(
        conn, "DELETE FROM " + quoted + " WHERE rowid IN (SELECT rowid" + scelta);
    if (!by_rowid) {
        const std::vector<std::string> chiave =
            TRY(query_all(conn, "SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk",
                          {table}, [](const Row& row) { return get_text(row, 0); }));
        if (chiave.empty()) return fail(std::move(by_rowid).error());
        std::string colonne;
        for (const std::string& c : chiave) colonne += (colonne.empty() ? "\"" : ", \"") + c + "\"";
        Statement by_key =
            TRY(Statement::prepare(conn, "DELETE FROM " + quoted + " WHERE (" + colonne +
                                             ") IN (SELECT " + colonne + scelta));
        TRY(by_key.run());
    } else {
        TRY(by_rowid->run());
    }
    return static_cast<std::int64_t>(sqlite3_changes(conn));
}

}  // namespace

Status metti_da_parte(sqlite3* conn, const std::string& table) {
    // The triggers first, whether or not the table is there: a rename would carry them to the
    // new name, and the items' changes with them; and the triggers of a table dropped without
    // them make every change of an item fail, and every rename of any table too (SQLite checks
    // the whole schema at a rename). The index of code lengths would keep its name and stand in
    // the way of the table made after.
    TRY(exec(conn, "DROP TRIGGER IF EXISTS " + table + "_ai;\nDROP TRIGGER IF EXISTS " + table +
                       "_ad;\nDROP TRIGGER IF EXISTS " + table + "_au;\nDROP INDEX IF EXISTS " +
                       table + "_lung;"));
    Statement exists =
        TRY(Statement::prepare(conn, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1"));
    exists.bind(1, table);
    if (!TRY(exists.step())) return {};
    exists = Statement();
    TRY(exec(conn, "ALTER TABLE " + table + " RENAME TO " + nuovo_nome()));
    return {};
}

Result<bool> passo_tabelle_da_togliere(sqlite3* conn, std::chrono::steady_clock::duration tempo) {
    const auto start = std::chrono::steady_clock::now();
    // The tables set aside, without their shadow tables (whose names hold a second "_").
    const std::vector<std::string> da_togliere =
        TRY(nomi(conn,
                 "SELECT name FROM sqlite_master WHERE type='table' AND substr(name, 1, 5) = ?1 "
                 "AND instr(substr(name, 6), '_') = 0 ORDER BY name",
                 kPrefisso));
    if (da_togliere.empty()) return true;
    const std::string& table = da_togliere.front();
    // A virtual table's rows are in its shadow tables; its settings stay for the drop to read.
    std::vector<std::string> con_righe =
        TRY(nomi(conn,
                 "SELECT name FROM sqlite_master WHERE type='table' AND substr(name, 1, length(?1) "
                 "+ 1) = ?1 || '_' AND name NOT LIKE '%\\_config' ESCAPE '\\' ORDER BY name",
                 table));
    Statement virtuale = TRY(Statement::prepare(
        conn, "SELECT 1 FROM sqlite_master WHERE name=?1 AND sql LIKE 'CREATE VIRTUAL TABLE%'"));
    virtuale.bind(1, table);
    if (!TRY(virtuale.step())) con_righe.push_back(table);
    virtuale = Statement();

    Transaction tx = TRY(Transaction::begin(conn));
    bool vuota = true;
    for (const std::string& t : con_righe) {
        // A full-text table's records of the whole (its averages and its structure, rowids 1 and
        // 10 of its pages) stay: the drop opens the table, which reads them.
        const bool pagine = t.ends_with("_data") && t != table;
        while (true) {
            const std::int64_t tolte = TRY(cancella_righe(conn, t, pagine ? "rowid > 10" : "1"));
            if (tolte < kRighePerIstruzione) break;
            if (std::chrono::steady_clock::now() - start >= tempo) {
                vuota = false;
                break;
            }
        }
        if (!vuota) break;
    }
    if (vuota) TRY(exec(conn, "DROP TABLE \"" + table + "\""));
    TRY(tx.commit());
    return vuota && da_togliere.size() == 1;
}

}  // namespace db
