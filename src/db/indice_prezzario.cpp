#include "db/indice_prezzario.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <limits>
#include <optional>
#include <vector>

#include "db/app_meta.h"
#include "db/copia_tabelle.h"
#include "db/fusioni_fts.h"
#include "db/istantanea.h"
#include "db/ordine_codici.h"
#include "db/rows.h"
#include "db/sqlite.h"
#include "db/tabelle_da_togliere.h"
#include "db/transaction.h"
#include "text/citazione.h"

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
        } else if (pattern.substr(at, 5) == "{fin}") {
            out +=
                "coalesce((SELECT CAST(value AS INTEGER) FROM app_meta WHERE key = "
                "'indice_testo_in_corso:";
            out += id;
            out += "'), 9223372036854775807)";
            at += 5;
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

// While the table is filled in batches (the mark of `chiave_testo_in_corso`, whose value is the
// last item rowid in), a change reaches it only for an item already in: the batch that reaches
// an item later reads it as it is then, and the table, which reads deleted values back from
// the items, must never be told to delete what it does not hold.
constexpr std::string_view kTriggers =
    "CREATE TRIGGER {t}_ai AFTER INSERT ON voci_prezzo\n"
    "               WHEN new.prezzario_id = '{id}' AND new.rowid <= {fin} BEGIN\n"
    "                 INSERT INTO {t}(rowid, codice, descrizione)\n"
    "                 VALUES (new.rowid, new.codice, new.descrizione);\n"
    "               END;\n"
    "             CREATE TRIGGER {t}_ad AFTER DELETE ON voci_prezzo\n"
    "               WHEN old.prezzario_id = '{id}' AND old.rowid <= {fin} BEGIN\n"
    "                 INSERT INTO {t}({t}, rowid, codice, descrizione)\n"
    "                 VALUES ('delete', old.rowid, old.codice, old.descrizione);\n"
    "               END;\n"
    "             CREATE TRIGGER {t}_au AFTER UPDATE ON voci_prezzo\n"
    "               WHEN old.prezzario_id = '{id}' AND old.rowid <= {fin} BEGIN\n"
    "                 INSERT INTO {t}({t}, rowid, codice, descrizione)\n"
    "                 VALUES ('delete', old.rowid, old.codice, old.descrizione);\n"
    "                 INSERT INTO {t}(rowid, codice, descrizione)\n"
    "                 VALUES (new.rowid, new.codice, new.descrizione);\n"
    "               END;";

// The table of the codes' pieces: every three characters of each normalised code, so that a
// fragment from the middle of a code is found without reading every item. It keeps its own copy
// of the codes, and its triggers delete by rowid and copy what the item holds once the statement
// is done: the normalised code is filled by a trigger of its own, and the order in which SQLite
// runs the triggers of one change is no rule to build on.
constexpr std::string_view kDropCodici =
    "DROP TRIGGER IF EXISTS {t}_ai;\n"
    "         DROP TRIGGER IF EXISTS {t}_ad;\n"
    "         DROP TRIGGER IF EXISTS {t}_au;\n"
    "         DROP TABLE IF EXISTS {t};";

// The index on the lengths of the codes the table keeps (FTS5 keeps them in its "_content" table,
// column "c0") gives the longest code of the list at once, exact after every change: a fragment
// longer than it is found in no code.
constexpr std::string_view kCreateCodiciTabella =
    "\n         CREATE VIRTUAL TABLE {t} USING fts5(\n"
    "             codice_norm, tokenize='trigram', columnsize=0\n"
    "         );";
constexpr std::string_view kIndiceLunghezze =
    "\n         CREATE INDEX {t}_lung ON {t}_content(length(c0));";

constexpr std::string_view kFillCodici =
    "INSERT INTO {t}(rowid, codice_norm)\n"
    "             SELECT rowid, codice_norm FROM voci_prezzo WHERE prezzario_id=?1";

constexpr std::string_view kTriggersCodici =
    "CREATE TRIGGER {t}_ai AFTER INSERT ON voci_prezzo\n"
    "               WHEN new.prezzario_id = '{id}' BEGIN\n"
    "                 DELETE FROM {t} WHERE rowid = new.rowid;\n"
    "                 INSERT INTO {t}(rowid, codice_norm)\n"
    "                 SELECT rowid, codice_norm FROM voci_prezzo WHERE rowid = new.rowid;\n"
    "               END;\n"
    "             CREATE TRIGGER {t}_ad AFTER DELETE ON voci_prezzo\n"
    "               WHEN old.prezzario_id = '{id}' BEGIN\n"
    "                 DELETE FROM {t} WHERE rowid = old.rowid;\n"
    "               END;\n"
    "             CREATE TRIGGER {t}_au AFTER UPDATE OF codice_norm, prezzario_id ON voci_prezzo\n"
    "               WHEN old.prezzario_id = '{id}' OR new.prezzario_id = '{id}' BEGIN\n"
    "                 DELETE FROM {t} WHERE rowid IN (old.rowid, new.rowid);\n"
    "                 INSERT INTO {t}(rowid, codice_norm)\n"
    "                 SELECT rowid, codice_norm FROM voci_prezzo\n"
    "                 WHERE rowid = new.rowid AND prezzario_id = '{id}';\n"
    "               END;";

// The mark of a table of code pieces still being built: its value is the last item rowid whose
// pieces are in. Searches do not use the table while it is there.
std::string chiave_in_corso(std::string_view id) {
    return "indice_codici_in_corso:" + std::string(id);
}

// The mark of a table of words still being read: its value is the last word in. Searches do
// not use the table while it is there.
std::string chiave_parole_in_corso(std::string_view id) {
    return "indice_parole_in_corso:" + std::string(id);
}

// The mark of a search table still being filled in batches (a read-only list whose items came
// in without it, as a restore brings them): its value is the last item rowid in. Searches do not
// use the table while it is there.
std::string chiave_testo_in_corso(std::string_view id) {
    return "indice_testo_in_corso:" + std::string(id);
}

Status togli_testo_in_corso(sqlite3* conn, std::string_view id) {
    Statement del = TRY(Statement::prepare(conn, "DELETE FROM app_meta WHERE key=?1"));
    del.bind(1, chiave_testo_in_corso(id));
    return del.run();
}

// The last item rowid in of a build in batches marked under `key`; none without the mark (a
// value that is no number counts as none in yet).
Result<std::optional<std::int64_t>> ultimo_in(sqlite3* conn, const std::string& key) {
    const std::optional<std::string> mark = TRY(get_meta(conn, key));
    if (!mark) return std::optional<std::int64_t>();
    std::int64_t last = 0;
    if (std::from_chars(mark->data(), mark->data() + mark->size(), last).ec != std::errc())
        last = 0;
    return std::optional<std::int64_t>(last);
}

Status togli_parole_in_corso(sqlite3* conn, std::string_view id) {
    Statement del = TRY(Statement::prepare(conn, "DELETE FROM app_meta WHERE key=?1"));
    del.bind(1, chiave_parole_in_corso(id));
    return del.run();
}

Status togli_in_corso(sqlite3* conn, std::string_view id) {
    Statement del = TRY(Statement::prepare(conn, "DELETE FROM app_meta WHERE key=?1"));
    del.bind(1, chiave_in_corso(id));
    return del.run();
}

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
        return fail(AppError::other(
            "identificativo di prezzario non utilizzabile per un indice: «" + cita(id) + "»"));
    return name;
}

Result<std::string> nome_indice_codici(std::string_view id) {
    std::string name = TRY(nome_indice_prezzario(id));
    return name.replace(0, 5, "pcod_");
}

Result<std::string> nome_indice_parole(std::string_view id) {
    std::string name = TRY(nome_indice_prezzario(id));
    return name.replace(0, 5, "pvoc_");
}

namespace {

// A failed read of the flag makes no triggers, as for a read-only list: the tables are still
// a correct index of the items as they are now.
bool is_editable(sqlite3* conn, std::string_view id) {
    auto stmt = Statement::prepare(conn, "SELECT COALESCE(editable,0) FROM prezzari WHERE id=?1");
    if (!stmt) return false;
    stmt->bind(1, id);
    auto row = stmt->step();
    return row && *row && sqlite3_column_int64(stmt->get(), 0) != 0;
}

// Drops, makes and fills one of the list's tables (left empty without `fill`), with its triggers
// for an editable list; inside the caller's transaction.
Status make_table(sqlite3* conn, std::string_view table, std::string_view id,
                  std::string_view drop_create, std::string_view fill, std::string_view triggers,
                  bool editable) {
    TRY(exec(conn, with_names(drop_create, table, id)));
    if (!fill.empty()) {
        Statement insert = TRY(Statement::prepare(conn, with_names(fill, table, id)));
        insert.bind(1, id);
        TRY(insert.run());
    }
    if (editable) TRY(exec(conn, with_names(triggers, table, id)));
    return {};
}

// The table of code pieces made whole (`filled`) or empty, with no mark of a build in course.
Status make_indice_codici(sqlite3* conn, std::string_view id, bool editable, bool filled = true) {
    const std::string c = TRY(nome_indice_codici(id));
    TRY(togli_in_corso(conn, id));
    return make_table(conn, c, id,
                      std::string(kDropCodici) + std::string(kCreateCodiciTabella) +
                          std::string(kIndiceLunghezze),
                      filled ? kFillCodici : std::string_view(), kTriggersCodici, editable);
}

// Beside the words of a table of words `p` of the search table `t` (both named with their
// schema), under keys no word takes (see `nome_indice_parole`): the table's rows, and for each
// ASCII letter and digit the rows holding a word that starts with it, counted through the table's
// index of first characters.
Status conta_iniziali(sqlite3* conn, const std::string& p, const std::string& t) {
    TRY(exec(conn, "INSERT INTO " + p + " (parola, righe) SELECT '" + std::string(kChiaveRighe) +
                       "', count(*) FROM " + t + "_docsize"));
    Statement count = TRY(Statement::prepare(conn, "SELECT count(*) FROM " + t + "(?1)"));
    Statement insert =
        TRY(Statement::prepare(conn, "INSERT INTO " + p + " (parola, righe) VALUES (?1, ?2)"));
    for (const char c : std::string_view("0123456789abcdefghijklmnopqrstuvwxyz")) {
        count.bind(1, std::string("\"") + c + "\"*");
        const std::int64_t rows = TRY(count.step()) ? sqlite3_column_int64(count.get(), 0) : 0;
        sqlite3_reset(count.get());
        if (rows == 0) continue;
        insert.bind(1, std::string(kChiaveRighe) + c).bind(2, rows);
        TRY(insert.run());
        sqlite3_reset(insert.get());
    }
    return {};
}

constexpr std::string_view kCreateParole =
    " (parola TEXT PRIMARY KEY, righe INTEGER NOT NULL) WITHOUT ROWID";

// Fills the empty table of words `p` (named with its schema) from the vocabulary of the search
// table `t` of `schema`, read once, with the counts of `conta_iniziali`.
Status riempi_parole(sqlite3* conn, const std::string& p, std::string_view schema,
                     const std::string& t) {
    const std::string vocab = "temp." + t + "_vocabolario";
    TRY(exec(conn, "CREATE VIRTUAL TABLE " + vocab + " USING fts5vocab(" + std::string(schema) +
                       ", " + t + ", 'row');\nINSERT INTO " + p +
                       " (parola, righe) SELECT term, doc FROM " + vocab + ";\nDROP TABLE " +
                       vocab + ";"));
    return conta_iniziali(conn, p, std::string(schema) + "." + t);
}

// The table of the words of a read-only list's search table `t`, read from the table's own
// vocabulary once: nothing changes the search table of such a list afterwards. An editable list
// gets none (its words change with its items); an earlier one is dropped.
Status make_indice_parole(sqlite3* conn, std::string_view id, const std::string& t, bool editable) {
    const std::string p = TRY(nome_indice_parole(id));
    TRY(exec(conn, "DROP TABLE IF EXISTS " + p));
    TRY(togli_parole_in_corso(conn, id));
    if (editable) return {};
    TRY(exec(conn, "CREATE TABLE " + p + std::string(kCreateParole)));
    return riempi_parole(conn, p, "main", t);
}

}  // namespace

Result<std::int64_t> build_indice_prezzario(sqlite3* conn, std::string_view id) {
    const std::string t = TRY(nome_indice_prezzario(id));
    Transaction tx = TRY(Transaction::begin(conn));
    const bool editable = is_editable(conn, id);
    TRY(togli_testo_in_corso(conn, id));
    TRY(make_table(conn, t, id, std::string(kDrop) + std::string(kCreate), kFill, kTriggers,
                   editable));
    TRY(make_indice_parole(conn, id, t, editable));
    TRY(make_indice_codici(conn, id, editable));
    // The list's items get their places in code order with their search tables.
    TRY(riempi_chiavi_codice(conn, id, std::numeric_limits<std::int64_t>::max()));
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

Status build_indice_codici(sqlite3* conn, std::string_view id) {
    Transaction tx = TRY(Transaction::begin(conn));
    TRY(make_indice_codici(conn, id, is_editable(conn, id)));
    return tx.commit();
}

Result<bool> indice_codici_exists(sqlite3* conn, std::string_view id) {
    const std::string c = TRY(nome_indice_codici(id));
    Statement stmt =
        TRY(Statement::prepare(conn, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1"));
    stmt.bind(1, c);
    return TRY(stmt.step());
}

Status drop_indice_prezzario(sqlite3* conn, std::string_view id) {
    const std::string t = TRY(nome_indice_prezzario(id));
    const std::string c = TRY(nome_indice_codici(id));
    TRY(exec(conn, "DROP TABLE IF EXISTS " + TRY(nome_indice_parole(id))));
    TRY(togli_parole_in_corso(conn, id));
    TRY(exec(conn, with_names(kDropCodici, c, id)));
    TRY(togli_in_corso(conn, id));
    TRY(togli_testo_in_corso(conn, id));
    return exec(conn, with_names(kDrop, t, id));
}

Result<bool> indice_codici_superato(sqlite3* conn, std::string_view id) {
    const std::string c = TRY(nome_indice_codici(id));
    Statement stmt =
        TRY(Statement::prepare(conn, "SELECT 1 FROM sqlite_master WHERE type='index' AND name=?1"));
    stmt.bind(1, c + "_lung");
    return !TRY(stmt.step());
}

Result<bool> indice_parole_pronto(sqlite3* conn, std::string_view id) {
    const std::string p = TRY(nome_indice_parole(id));
    Statement exists =
        TRY(Statement::prepare(conn, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1"));
    exists.bind(1, p);
    if (!TRY(exists.step())) return false;
    return !TRY(get_meta(conn, chiave_parole_in_corso(id))).has_value();
}

Result<bool> passo_indice_parole(sqlite3* conn, std::string_view id, std::int64_t parole,
                                 std::chrono::steady_clock::duration tempo) {
    const std::string t = TRY(nome_indice_prezzario(id));
    const std::string p = TRY(nome_indice_parole(id));
    const std::optional<std::string> mark = TRY(get_meta(conn, chiave_parole_in_corso(id)));
    Transaction tx = TRY(Transaction::begin(conn));
    if (!mark) {
        // Nothing to read: an editable list has no table of words, a list without its search
        // table gets both whole, and a table of words without a mark is complete.
        if (is_editable(conn, id) || !TRY(indice_prezzario_exists(conn, id)) ||
            TRY(indice_testo_in_corso(conn, id)) || TRY(indice_parole_pronto(conn, id)))
            return true;
        TRY(metti_da_parte(conn, p));
        TRY(exec(conn, "CREATE TABLE " + p + std::string(kCreateParole)));
        TRY(set_meta(conn, chiave_parole_in_corso(id), ""));
        TRY(tx.commit());
        return false;
    }
    // The vocabulary gives its words in order, and reads each one's postings to count its rows
    // as it steps to it: a batch is a run of words after the last one in, which stops at its
    // count of words or once its time is spent, whatever each word costs.
    TRY(exec(conn, "CREATE VIRTUAL TABLE IF NOT EXISTS temp." + p +
                       "_vocab USING fts5vocab(main, " + t + ", 'row')"));
    Statement select =
        TRY(Statement::prepare(conn, "SELECT term, doc FROM temp." + p + "_vocab WHERE term > ?1"));
    select.bind(1, *mark);
    Statement insert =
        TRY(Statement::prepare(conn, "INSERT INTO " + p + " (parola, righe) VALUES (?1, ?2)"));
    const auto start = std::chrono::steady_clock::now();
    std::string last;
    std::int64_t read = 0;
    bool over = false;
    while (true) {
        if (read >= parole || (read > 0 && std::chrono::steady_clock::now() - start >= tempo))
            break;
        if (!TRY(select.step())) {
            over = true;
            break;
        }
        const auto* term = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
        last.assign(term == nullptr ? "" : term,
                    static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 0)));
        insert.bind(1, last).bind(2,
                                  static_cast<std::int64_t>(sqlite3_column_int64(select.get(), 1)));
        TRY(insert.run());
        sqlite3_reset(insert.get());
        ++read;
    }
    select = Statement();
    if (over) {
        // The table's rows and the rows of each first letter or digit, as a whole build keeps
        // them: the search reads them in place of counting.
        TRY(conta_iniziali(conn, p, "main." + t));
        TRY(togli_parole_in_corso(conn, id));
        TRY(exec(conn, "DROP TABLE temp." + p + "_vocab"));
        TRY(tx.commit());
        return true;
    }
    if (read > 0) TRY(set_meta(conn, chiave_parole_in_corso(id), last));
    TRY(tx.commit());
    return false;
}

Result<bool> indice_codici_in_corso(sqlite3* conn, std::string_view id) {
    Statement stmt = TRY(Statement::prepare(conn, "SELECT 1 FROM app_meta WHERE key=?1"));
    stmt.bind(1, chiave_in_corso(id));
    return TRY(stmt.step());
}

Result<std::optional<std::int64_t>> indice_codici_pronto(sqlite3* conn, std::string_view id) {
    using Answer = std::optional<std::int64_t>;
    if (!TRY(indice_codici_exists(conn, id)) || TRY(indice_codici_superato(conn, id)) ||
        TRY(indice_codici_in_corso(conn, id)))
        return Answer();
    const std::string c = TRY(nome_indice_codici(id));
    Statement longest =
        TRY(Statement::prepare(conn, "SELECT coalesce(max(length(c0)), 0) FROM " + c + "_content"));
    return Answer(TRY(query_int_no_params(longest)));
}

Status avvia_indice_codici(sqlite3* conn, std::string_view id) {
    TRY(metti_da_parte(conn, TRY(nome_indice_codici(id))));
    Transaction tx = TRY(Transaction::begin(conn));
    TRY(make_indice_codici(conn, id, is_editable(conn, id), false));
    TRY(sospendi_fusioni(conn, TRY(nome_indice_codici(id))));
    TRY(set_meta(conn, chiave_in_corso(id), "0"));
    return tx.commit();
}

Result<bool> passo_indice_codici(sqlite3* conn, std::string_view id, std::int64_t voci,
                                 std::chrono::steady_clock::duration tempo) {
    const std::optional<std::int64_t> mark = TRY(ultimo_in(conn, chiave_in_corso(id)));
    if (!mark) return true;
    std::int64_t from = *mark;
    const std::string c = TRY(nome_indice_codici(id));
    Transaction tx = TRY(Transaction::begin(conn));
    // The items after the last rowid seen, whatever lists they belong to, one at a time: a
    // batch reads at most `voci` of them and stops at its time, however the list's items lie
    // among the others'.
    Statement select = TRY(Statement::prepare(
        conn,
        "SELECT rowid, codice_norm, prezzario_id=?2 FROM voci_prezzo WHERE rowid>?1 "
        "ORDER BY rowid"));
    select.bind(1, from).bind(2, id);
    // The triggers already carry changed items into the table: what a batch meets again is
    // replaced, never doubled.
    Statement del = TRY(Statement::prepare(conn, "DELETE FROM " + c + " WHERE rowid=?1"));
    Statement insert =
        TRY(Statement::prepare(conn, "INSERT INTO " + c + "(rowid, codice_norm) VALUES (?1, ?2)"));
    const auto start = std::chrono::steady_clock::now();
    bool over = false;
    for (std::int64_t seen = 0;; ++seen) {
        if (seen >= voci || (seen > 0 && std::chrono::steady_clock::now() - start >= tempo)) break;
        if (!TRY(select.step())) {
            over = true;
            break;
        }
        from = sqlite3_column_int64(select.get(), 0);
        if (sqlite3_column_int(select.get(), 2) == 0) continue;
        del.bind(1, from);
        TRY(del.run());
        TRY(del.reset());
        if (sqlite3_bind_int64(insert.get(), 1, from) != SQLITE_OK ||
            sqlite3_bind_value(insert.get(), 2, sqlite3_column_value(select.get(), 1)) != SQLITE_OK)
            return fail(last_error(conn));
        TRY(insert.run());
        TRY(insert.reset());
    }
    select = Statement();
    if (over)
        TRY(togli_in_corso(conn, id));
    else
        TRY(set_meta(conn, chiave_in_corso(id), std::to_string(from)));
    TRY(tx.commit());
    return over;
}

Result<bool> indice_testo_in_corso(sqlite3* conn, std::string_view id) {
    return TRY(get_meta(conn, chiave_testo_in_corso(id))).has_value();
}

Status avvia_indice_prezzario(sqlite3* conn, std::string_view id) {
    const std::string t = TRY(nome_indice_prezzario(id));
    const std::string c = TRY(nome_indice_codici(id));
    const bool editable = is_editable(conn, id);
    // The tables they replace (an earlier version's) go in steps of their own.
    TRY(metti_da_parte(conn, t));
    TRY(metti_da_parte(conn, c));
    TRY(metti_da_parte(conn, TRY(nome_indice_parole(id))));
    TRY(make_table(conn, t, id, std::string(kDrop) + std::string(kCreate), {}, kTriggers,
                   editable));
    // The table of words follows the search table, in batches of its own, once it is complete.
    TRY(togli_parole_in_corso(conn, id));
    TRY(set_meta(conn, chiave_testo_in_corso(id), "0"));
    TRY(make_indice_codici(conn, id, editable, false));
    // Both tables merge their segments in steps of their own while they are filled.
    TRY(sospendi_fusioni(conn, t));
    TRY(sospendi_fusioni(conn, TRY(nome_indice_codici(id))));
    return set_meta(conn, chiave_in_corso(id), "0");
}

Result<bool> passo_fusioni_prezzario(sqlite3* conn, std::string_view id,
                                     std::chrono::steady_clock::duration tempo) {
    const auto start = std::chrono::steady_clock::now();
    // A list whose id names no table has none to merge.
    if (!nome_indice_prezzario(id)) return true;
    const std::string t = TRY(nome_indice_prezzario(id));
    const std::string c = TRY(nome_indice_codici(id));
    auto left = tempo;
    if (TRY(fusioni_sospese(conn, t))) {
        if (!TRY(passo_fusioni(conn, t, !TRY(indice_testo_in_corso(conn, id)), tempo)))
            return false;
        // The table of code pieces has its turn at the next step when this one's time is spent.
        const auto spent = std::chrono::steady_clock::now() - start;
        if (spent >= tempo) return !TRY(fusioni_sospese(conn, c));
        left = tempo - spent;
    }
    return passo_fusioni(conn, c, !TRY(indice_codici_in_corso(conn, id)), left);
}

Result<bool> passo_indice_prezzario(sqlite3* conn, std::string_view id, std::int64_t voci,
                                    std::chrono::steady_clock::duration tempo) {
    const std::optional<std::int64_t> mark = TRY(ultimo_in(conn, chiave_testo_in_corso(id)));
    if (!mark) return true;
    std::int64_t from = *mark;
    const std::string t = TRY(nome_indice_prezzario(id));
    Transaction tx = TRY(Transaction::begin(conn));
    // The items after the last rowid seen, in rowid order, one at a time, the other lists'
    // among them: an item's cost grows with its description, and a list's items may lie among
    // many of other lists (or be none), so the batch stops at its time, whatever it meets.
    Statement select = TRY(Statement::prepare(
        conn,
        "SELECT rowid, codice, descrizione, prezzario_id=?2 FROM voci_prezzo WHERE rowid>?1 "
        "ORDER BY rowid"));
    select.bind(1, from).bind(2, id);
    Statement insert = TRY(Statement::prepare(
        conn, "INSERT INTO " + t + "(rowid, codice, descrizione) VALUES (?1, ?2, ?3)"));
    const auto start = std::chrono::steady_clock::now();
    std::int64_t read = 0;
    bool over = false;
    for (bool first = true;; first = false) {
        if (read >= voci || (!first && std::chrono::steady_clock::now() - start >= tempo)) break;
        if (!TRY(select.step())) {
            over = true;
            break;
        }
        from = sqlite3_column_int64(select.get(), 0);
        if (sqlite3_column_int(select.get(), 3) == 0) continue;
        for (int c = 0; c < 3; ++c)
            if (sqlite3_bind_value(insert.get(), c + 1, sqlite3_column_value(select.get(), c)) !=
                SQLITE_OK)
                return fail(last_error(conn));
        TRY(insert.run());
        sqlite3_reset(insert.get());
        ++read;
    }
    select = Statement();
    if (over)
        TRY(togli_testo_in_corso(conn, id));
    else
        TRY(set_meta(conn, chiave_testo_in_corso(id), std::to_string(from)));
    TRY(tx.commit());
    return over;
}

namespace {

// A value no build in place writes into a mark (those are rowids and words): the mark of a build
// apart, told from any other build's, this process's or an earlier one's.
std::string nuovo_segno() {
    static std::atomic<std::uint64_t> builds{0};
    return "a parte " +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "." +
           std::to_string(++builds);
}

// The tables of code pieces' shadow tables, then the search table's: the pages of each FTS5 table
// above its two records of the whole (averages and structure, rowids 1 and 10), its index of
// terms, the lengths of its rows or its copy of the codes. Those two records, and the settings,
// come last: until then the table in the database is the empty one it was made as.
constexpr std::string_view kPagine = "SELECT * FROM temp.{t}_data WHERE id > 10 ORDER BY id";
constexpr std::string_view kTermini = "SELECT * FROM temp.{t}_idx ORDER BY segid, term";
constexpr std::string_view kRecordInsieme = "SELECT * FROM temp.{t}_data WHERE id <= 10";
constexpr std::string_view kImpostazioni = "SELECT * FROM temp.{t}_config";

void aggiungi_copia(std::vector<std::pair<std::string, std::string>>& copie, std::string_view query,
                    const std::string& table, std::string_view suffix) {
    copie.emplace_back(with_names(query, table, ""), table + std::string(suffix));
}

// One of the list's FTS5 tables made in the view's temporary schema and filled from its moment of
// the items, merged into one segment (as no table built in the database is) with SQLite's own
// merging stated, as the merging in steps leaves it; its shadow tables then join the copy: the
// pages, the index of terms and the table of one row an item (`per_voce`: lengths or codes), and
// with the last batch its records of the whole and settings.
Status fai_in_vista(sqlite3* v, const std::string& id, const std::string& table,
                    std::string_view create, std::string_view fill, std::string_view per_voce,
                    std::vector<std::pair<std::string, std::string>>& copie,
                    std::vector<std::pair<std::string, std::string>>& finali) {
    const std::string in_vista = "temp." + table;
    TRY(exec(v, with_names(create, in_vista, id)));
    Statement insert = TRY(Statement::prepare(v, with_names(fill, in_vista, id)));
    insert.bind(1, id);
    TRY(insert.run());
    TRY(exec(v, "INSERT INTO " + in_vista + "(" + table + ") VALUES ('optimize');\nINSERT INTO " +
                    in_vista + "(" + table + ", rank) VALUES ('automerge', 4)"));
    aggiungi_copia(copie, kPagine, table, "_data");
    aggiungi_copia(copie, kTermini, table, "_idx");
    copie.emplace_back("SELECT * FROM " + in_vista + std::string(per_voce) + " ORDER BY id",
                       table + std::string(per_voce));
    aggiungi_copia(finali, kRecordInsieme, table, "_data");
    aggiungi_copia(finali, kImpostazioni, table, "_config");
    return {};
}

// Whether the list's complete table of words keeps its counts: one read in batches by an earlier
// version has none, and is made again apart.
Result<bool> parole_contate(sqlite3* conn, std::string_view id) {
    Statement rows = TRY(Statement::prepare(
        conn, "SELECT 1 FROM " + TRY(nome_indice_parole(id)) + " WHERE parola = ?1"));
    rows.bind(1, kChiaveRighe);
    return TRY(rows.step());
}

// Whether a mark still holds the value of this build.
Result<bool> segno_vale(sqlite3* conn, const CostruzioneAParte& c) {
    const std::optional<std::string> mark = TRY(get_meta(conn, c.chiave));
    return mark && *mark == c.segno;
}

}  // namespace

Result<std::optional<CostruzioneAParte>> reclama_costruzione_a_parte(sqlite3* conn,
                                                                     std::string_view id) {
    using Answer = std::optional<CostruzioneAParte>;
    if (!nome_indice_prezzario(id) || is_editable(conn, id)) return Answer();
    // A view of the file needs the file in WAL mode.
    const char* file = sqlite3_db_filename(conn, "main");
    if (file == nullptr || *file == '\0') return Answer();
    Statement mode = TRY(Statement::prepare(conn, "PRAGMA journal_mode"));
    if (!TRY(mode.step())) return Answer();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
    if (text == nullptr || std::string_view(text) != "wal") return Answer();
    mode = Statement();
    CostruzioneAParte c;
    c.id = std::string(id);
    c.file = file;
    if (TRY(indice_testo_in_corso(conn, id))) {
        c.parti = PartiAParte::tutte;
        c.chiave = chiave_testo_in_corso(id);
    } else if (TRY(indice_prezzario_exists(conn, id)) &&
               !TRY(indice_prezzario_superato(conn, id))) {
        if (TRY(indice_codici_in_corso(conn, id))) {
            c.parti = PartiAParte::codici;
            c.chiave = chiave_in_corso(id);
        } else if (!TRY(indice_parole_pronto(conn, id)) || !TRY(parole_contate(conn, id))) {
            c.parti = PartiAParte::parole;
            c.chiave = chiave_parole_in_corso(id);
        } else {
            return Answer();
        }
    } else {
        return Answer();
    }
    c.segno = nuovo_segno();
    TRY(set_meta(conn, c.chiave, c.segno));
    return Answer(std::move(c));
}

Status costruisci_a_parte(CostruzioneAParte& c) {
    const std::string t = TRY(nome_indice_prezzario(c.id));
    const std::string cod = TRY(nome_indice_codici(c.id));
    const std::string p = TRY(nome_indice_parole(c.id));
    std::optional<Connection> vista = TRY(apri_lettura(c.file));
    if (!vista)
        return fail(AppError::other("il file del database non consente una lettura a parte"));
    c.vista = std::move(*vista);
    sqlite3* v = c.vista.get();
    // The view's own tables are temporary (a file of its own, gone with the connection), with
    // room in memory for the pages the build goes back to.
    TRY(exec(v, "PRAGMA temp.cache_size = -32768"));
    // One moment of the items, read in one transaction whose end lets the shared connection's
    // log go back into the file while the tables are copied.
    TRY(exec(v, "BEGIN"));
    const bool tutte = c.parti == PartiAParte::tutte;
    std::vector<std::pair<std::string, std::string>> copie;
    std::vector<std::pair<std::string, std::string>> finali;
    if (tutte) TRY(fai_in_vista(v, c.id, t, kCreate, kFill, "_docsize", copie, finali));
    if (tutte || c.parti == PartiAParte::codici)
        TRY(fai_in_vista(v, c.id, cod, kCreateCodiciTabella, kFillCodici, "_content", copie,
                         finali));
    if (tutte || c.parti == PartiAParte::parole) {
        // Whole, with its counts, from the search table just made or the one in the database.
        TRY(exec(v, "CREATE TABLE temp." + p + std::string(kCreateParole)));
        TRY(riempi_parole(v, "temp." + p, tutte ? "temp" : "main", t));
        copie.emplace_back("SELECT * FROM temp." + p + " ORDER BY parola", p);
    }
    TRY(exec(v, "COMMIT"));
    c.copia = TRY(prepara_copia(v, copie));
    c.finali = TRY(prepara_copia(v, finali));
    return {};
}

Result<bool> passo_costruzione_a_parte(sqlite3* conn, CostruzioneAParte& c,
                                       std::chrono::steady_clock::duration tempo,
                                       std::int64_t byte) {
    Transaction tx = TRY(Transaction::begin(conn));
    // Another build took the list's tables over (a later restore, a whole build, a list
    // deleted): this one is given up.
    if (!TRY(segno_vale(conn, c))) return true;
    const bool tutte = c.parti == PartiAParte::tutte;
    if (!c.avviata) {
        // The tables made empty again (also what a build stopped midway left in them), their
        // marks kept: searches leave them aside until the last batch.
        // What they held goes in steps of its own.
        if (tutte) {
            const std::string t = TRY(nome_indice_prezzario(c.id));
            TRY(metti_da_parte(conn, t));
            TRY(make_table(conn, t, c.id, std::string(kDrop) + std::string(kCreate), {}, kTriggers,
                           false));
        }
        if (tutte || c.parti == PartiAParte::codici) {
            TRY(metti_da_parte(conn, TRY(nome_indice_codici(c.id))));
            TRY(make_indice_codici(conn, c.id, false, false));
            TRY(set_meta(conn, chiave_in_corso(c.id), c.segno));
        }
        if (tutte || c.parti == PartiAParte::parole) {
            const std::string p = TRY(nome_indice_parole(c.id));
            TRY(metti_da_parte(conn, p));
            TRY(exec(conn, "CREATE TABLE " + p + std::string(kCreateParole)));
            TRY(set_meta(conn, chiave_parole_in_corso(c.id), c.segno));
        }
        c.avviata = true;
    }
    const bool over = TRY(passo_copia(c.copia, conn, tempo, byte));
    if (over) {
        TRY(passo_copia(c.finali, conn));
        TRY(togli_testo_in_corso(conn, c.id));
        TRY(togli_in_corso(conn, c.id));
        TRY(togli_parole_in_corso(conn, c.id));
    }
    TRY(tx.commit());
    return over;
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
