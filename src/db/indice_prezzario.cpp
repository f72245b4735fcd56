#include "db/indice_prezzario.h"

#include <vector>

#include "db/rows.h"
#include "db/sqlite.h"
#include "db/transaction.h"

namespace db {
namespace {

// `pattern` with every "{t}" replaced by the table name and every "{id}" by the list id (both
// checked by `nome_indice_prezzario`).
std::string with_names(std::string_view pattern, std::string_view table, std::string_view id) {
    std::string out;
    out.reserve(pattern.size() + 8 * table.size());
    for (std::size_t at = 0; at < pattern.size();) {
        if (pattern.substr(at, 3) == "{t}") {
            out += table;
            at += 3;
        } else if (pattern.substr(at, 4) == "{id}") {
            out += id;
            at += 4;
        } else {
            out += pattern[at++];
        }
    }
    return out;
}

constexpr std::string_view kDrop =
    "DROP TRIGGER IF EXISTS {t}_ai;\n"
    "         DROP TRIGGER IF EXISTS {t}_ad;\n"
    "         DROP TRIGGER IF EXISTS {t}_au;\n"
    "         DROP TABLE IF EXISTS {t};";

// The one-character prefix index serves the one-letter terms a code or a word like "a" gives
// ("a"* would otherwise merge the postings of every word that starts with it): the same answers,
// at a fraction of the time on real descriptions, for a bigger and slower-to-build table.
constexpr std::string_view kPrefisso = "prefix='1'";

constexpr std::string_view kCreate =
    "\n         CREATE VIRTUAL TABLE {t} USING fts5(\n"
    "             codice, descrizione,\n"
    "             content='voci_prezzo', content_rowid='rowid',\n"
    "             tokenize='unicode61 remove_diacritics 2', prefix='1'\n"
    "         );";

constexpr std::string_view kFill =
    "INSERT INTO {t}(rowid, codice, descrizione)\n"
    "             SELECT rowid, codice, descrizione FROM voci_prezzo WHERE prezzario_id=?1";

constexpr std::string_view kTriggers =
    "CREATE TRIGGER {t}_ai AFTER INSERT ON voci_prezzo\n"
    "               WHEN new.prezzario_id = '{id}' BEGIN\n"
    "                 INSERT INTO {t}(rowid, codice, descrizione)\n"
    "                 VALUES (new.rowid, new.codice, new.descrizione);\n"
    "               END;\n"
    "             CREATE TRIGGER {t}_ad AFTER DELETE ON voci_prezzo\n"
    "               WHEN old.prezzario_id = '{id}' BEGIN\n"
    "                 INSERT INTO {t}({t}, rowid, codice, descrizione)\n"
    "                 VALUES ('delete', old.rowid, old.codice, old.descrizione);\n"
    "               END;\n"
    "             CREATE TRIGGER {t}_au AFTER UPDATE ON voci_prezzo\n"
    "               WHEN old.prezzario_id = '{id}' BEGIN\n"
    "                 INSERT INTO {t}({t}, rowid, codice, descrizione)\n"
    "                 VALUES ('delete', old.rowid, old.codice, old.descrizione);\n"
    "                 INSERT INTO {t}(rowid, codice, descrizione)\n"
    "                 VALUES (new.rowid, new.codice, new.descrizione);\n"
    "               END;";

bool is_ascii_alnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

Result<std::string> nome_indice_prezzario(std::string_view id) {
    std::string name = "pfts_";
    for (char c : id) {
        if (c == '-') continue;
        if (!is_ascii_alnum(c) || name.size() == 5 + 64) {
            name.clear();
            break;
        }
        name += c;
    }
    if (name.size() <= 5)
        return fail(
            AppError::other("identificativo di prezzario non utilizzabile per un indice: «" +
                            std::string(id) + "»"));
    return name;
}

Result<std::int64_t> build_indice_prezzario(sqlite3* conn, std::string_view id) {
    const std::string t = TRY(nome_indice_prezzario(id));
    Transaction tx = TRY(Transaction::begin(conn));
    TRY(exec(conn, with_names(std::string(kDrop) + std::string(kCreate), t, id)));
    {
        Statement insert = TRY(Statement::prepare(conn, with_names(kFill, t, id)));
        insert.bind(1, id);
        TRY(insert.run());
    }
    // A failed read of the flag makes no triggers, as for a read-only list: the table is still
    // a correct index of the items as they are now.
    bool editable = false;
    if (auto stmt =
            Statement::prepare(conn, "SELECT COALESCE(editable,0) FROM prezzari WHERE id=?1")) {
        stmt->bind(1, id);
        if (auto row = stmt->step(); row && *row)
            editable = sqlite3_column_int64(stmt->get(), 0) != 0;
    }
    if (editable) TRY(exec(conn, with_names(kTriggers, t, id)));
    Statement count =
        TRY(Statement::prepare(conn, "SELECT count(*) FROM voci_prezzo WHERE prezzario_id=?1"));
    const std::int64_t items =
        TRY(query_first(count, {id}, [](const Row& row) { return get_i64(row, 0); }));
    TRY(tx.commit());
    return items;
}

Result<bool> indice_prezzario_exists(sqlite3* conn, std::string_view id) {
    const std::string t = TRY(nome_indice_prezzario(id));
    Statement stmt =
        TRY(Statement::prepare(conn, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1"));
    stmt.bind(1, t);
    return TRY(stmt.step());
}

Result<bool> indice_prezzario_superato(sqlite3* conn, std::string_view id) {
    const std::string t = TRY(nome_indice_prezzario(id));
    Statement stmt = TRY(
        Statement::prepare(conn, "SELECT sql FROM sqlite_master WHERE type='table' AND name=?1"));
    stmt.bind(1, t);
    if (!TRY(stmt.step())) return false;
    const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    return sql == nullptr || std::string_view(sql).find(kPrefisso) == std::string_view::npos;
}

Status drop_indice_prezzario(sqlite3* conn, std::string_view id) {
    const std::string t = TRY(nome_indice_prezzario(id));
    return exec(conn, with_names(kDrop, t, id));
}

namespace {

Result<std::vector<std::string>> list_ids(sqlite3* conn, std::string_view sql) {
    return query_all(conn, sql, {}, [](const Row& row) { return get_text(row, 0); });
}

}  // namespace

Result<StatoIndici> read_stato_indici(sqlite3* conn) {
    StatoIndici stato;
    Statement count = TRY(Statement::prepare(conn, "SELECT count(*) FROM prezzari"));
    stato.prezzari = TRY(query_int_no_params(count));
    for (const std::string& id : TRY(list_ids(conn, "SELECT id FROM prezzari ORDER BY nome")))
        if (const Result<bool> exists = indice_prezzario_exists(conn, id); exists && *exists)
            ++stato.con_indice;
    return stato;
}

Result<StatoIndici> rebuild_indici_prezzari(sqlite3* conn) {
    for (const std::string& id : TRY(list_ids(conn, "SELECT id FROM prezzari")))
        (void)build_indice_prezzario(conn, id);
    return read_stato_indici(conn);
}

}  // namespace db
