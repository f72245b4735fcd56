/*
 * Turns database rows into records. Loaders by identifier pass their SQL and a row mapper to one
 * shared helper, while list loaders run a whole query or drain a cursor the caller has already
 * started. Each step goes through `TRY`, so the first failure leaves the function with its error.
 * Nothing is kept between calls: the connection or cursor passed in carries all the state.
 * `recalc_qty_riga` is the one with an UPDATE, and it has to run after the measurement lines it
 * sums have been changed.
 */
#include "db/load.h"

#include <cmath>

#include "core/json.h"
#include "db/readers.h"
#include "importi/importi.h"

namespace {

// Runs `sql` with `id` as ?1 and maps the first row with `read`; no row is NotFound with
// `entity` and the identifier unchanged.
template <class Read>
auto load_by_id(sqlite3* conn, std::string_view sql, std::string_view id, std::string_view entity,
                Read read) -> decltype(read(std::declval<const db::Row&>())) {
    // The statement is declared before the cursor and the row, so it is destroyed after them.
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    db::Rows rows = TRY(db::bind_one_param(stmt, id));
    // One row is fetched and a second match would go unnoticed, so the SQL has to select on a
    // unique key.
    std::optional<db::Row> row = TRY(rows.next());
    // The id comes from the page: a long one is cut in the message.
    if (!row) return fail(AppError::not_found(entity, id));
    // The mapper runs while the statement is still open; what it returns must own its text,
    // because SQLite's column pointers do not outlive the statement.
    return read(*row);
}

// Table and column names go into the SQL text, so only plain identifiers are let through.
bool is_plain_identifier(std::string_view name) {
    // Turning the empty name away here also keeps the read of `name[0]` below valid.
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    // A name such as `2a` passes the loop but stops here: SQL does not accept an unquoted
    // identifier that begins with a digit.
    return !(name[0] >= '0' && name[0] <= '9');
}

// Columns are read by position, so the order in the query is the contract: `prezzo_unitario` and
// `qty` swapped would both still read as numbers and give no error.
Result<RigaPerSal> read_riga_per_sal(const db::Row& row) {
    RigaPerSal r;
    r.id = TRY(db::get_text(row, 0));
    r.codice = TRY(db::get_opt_text(row, 1));
    r.descrizione = TRY(db::get_text(row, 2));
    r.um = TRY(db::get_opt_text(row, 3));
    r.prezzo_unitario = TRY(db::get_f64(row, 4));
    r.qty = TRY(db::get_f64(row, 5));
    r.posizione = TRY(db::get_i64(row, 6));
    return r;
}

Result<QuotaVoce> read_quota_voce(const db::Row& row) {
    QuotaVoce q;
    q.riga_id = TRY(db::get_text(row, 0));
    q.quota_pct = TRY(db::get_f64(row, 1));
    return q;
}

// The rate is passed on unrounded, so it stays the exact value the query grouped by; only the
// amount is rounded.
Result<ImponibileAliquota> read_imponibile_aliquota(const db::Row& row) {
    const double aliquota = TRY(db::get_f64(row, 0));
    // The sum of amounts already rounded to cents can still carry binary noise (0.1 + 0.2);
    // rounding again gives the amount as it is written on paper.
    const double imponibile = round_importo(TRY(db::get_f64(row, 1)), 2);
    return ImponibileAliquota{aliquota, imponibile};
}

}  // namespace

Result<Project> load_project(sqlite3* conn, std::string_view id) {
    return load_by_id(conn, "SELECT * FROM projects WHERE id = ?1", id, "progetto",
                      db::read_project);
}

Result<Computo> load_computo(sqlite3* conn, std::string_view id) {
    return load_by_id(conn, "SELECT * FROM computi WHERE id=?1", id, "computo", db::read_computo);
}

// A missing row is reported as "computo", since the bill is what was looked up, not its project.
Result<std::string> project_id_of_computo(sqlite3* conn, std::string_view computo_id) {
    return load_by_id(conn, "SELECT project_id FROM computi WHERE id=?1", computo_id, "computo",
                      [](const db::Row& row) { return db::get_text(row, 0); });
}

Result<Analisi> load_analisi(sqlite3* conn, std::string_view id) {
    return load_by_id(conn, "SELECT * FROM analisi WHERE id=?1", id, "analisi", db::read_analisi);
}

Result<Allegato> load_allegato(sqlite3* conn, std::string_view id) {
    return load_by_id(conn, "SELECT * FROM allegati WHERE id=?1", id, "allegato",
                      db::read_allegato);
}

Result<Relazione> load_relazione(sqlite3* conn, std::string_view id) {
    return load_by_id(conn, "SELECT * FROM relazioni WHERE id=?1", id, "relazione",
                      db::read_relazione);
}

// An unknown analysis gives an empty list, the same answer as an analysis without components.
Result<std::vector<AnalisiComponente>> load_componenti(sqlite3* conn, std::string_view analisi_id) {
    return db::query_all(conn,
                         "SELECT * FROM analisi_componenti WHERE analisi_id=?1 ORDER BY posizione",
                         {analisi_id}, db::read_analisi_componente);
}

Result<Prezzario> load_prezzario(sqlite3* conn, std::string_view id) {
    const std::string sql = std::string(db::PREZZARIO_SELECT) + " WHERE p.id=?1";
    return load_by_id(conn, sql, id, "prezzario", db::read_prezzario);
}

Result<std::vector<Prezzario>> collect_prezzari(sqlite3* conn, std::string_view query,
                                                std::initializer_list<db::Param> params) {
    return db::query_all(conn, query, params, db::read_prezzario);
}

// The shared select stops before its FROM, so the join is written here. Being an inner join, it
// also reports an item whose price list is missing as not found.
Result<VocePrezzo> load_voce_prezzo(sqlite3* conn, std::string_view id) {
    const std::string sql =
        std::string(db::VOCE_PREZZO_SELECT) +
        " FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id WHERE v.id=?1";
    return load_by_id(conn, sql, id, "voce", db::read_voce_prezzo);
}

Result<Sal> load_sal(sqlite3* conn, std::string_view id) {
    const std::string sql = std::string(db::SAL_SELECT) + " WHERE s.id=?1";
    return load_by_id(conn, sql, id, "sal", db::read_sal);
}

Result<std::string> load_sal_di_riga(sqlite3* conn, std::string_view id) {
    return load_by_id(conn, "SELECT sal_id FROM sal_righe WHERE id=?1", id, "riga sal",
                      [](const db::Row& row) { return db::get_text(row, 0); });
}

Result<QeSomma> load_qe_somma(sqlite3* conn, std::string_view id) {
    return load_by_id(conn, "SELECT * FROM qe_somme WHERE id=?1", id, "somma", db::read_qe_somma);
}

// The identifier it answers is the one `recalc_qty_riga` takes.
Result<std::string> load_riga_di_misura(sqlite3* conn, std::string_view id) {
    return load_by_id(conn, "SELECT riga_id FROM misure WHERE id=?1", id, "misura",
                      [](const db::Row& row) { return db::get_text(row, 0); });
}

Result<RigaComputo> load_riga_computo(sqlite3* conn, std::string_view id) {
    const std::string sql = std::string(db::RIGA_COMPUTO_SELECT) + " WHERE r.id=?1";
    return load_by_id(conn, sql, id, "riga", db::read_riga_computo);
}

// Runs two queries, a count and then the rows. The count matches the rows only while nothing
// writes between them. If the third row cannot be read, `start` and two calls of `each` have
// already happened, so the caller must discard what it gathered.
Status visit_righe_computo(sqlite3* conn, std::string_view computo_id,
                           const std::function<void(std::size_t count)>& start,
                           const std::function<void(RigaComputo&&)>& each) {
    db::Statement count =
        TRY(db::Statement::prepare(conn, "SELECT COUNT(*) FROM righe_computo WHERE computo_id=?1"));
    // COUNT(*) gives a row even when nothing matches, so an unknown bill counts 0 and `start` is
    // still called.
    const std::int64_t total = TRY(db::query_first(
        count, {computo_id}, [](const db::Row& row) { return db::get_i64(row, 0); }));
    start(static_cast<std::size_t>(total));
    const std::string sql =
        std::string(db::RIGA_COMPUTO_SELECT) + " WHERE r.computo_id=?1 ORDER BY r.posizione";
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    db::Rows rows = TRY(db::bind_one_param(stmt, computo_id));
    while (const std::optional<db::Row> row = TRY(rows.next()))
        each(TRY(db::read_riga_computo(*row)));
    return {};
}

Result<std::vector<RigaComputo>> load_righe_computo(sqlite3* conn, std::string_view computo_id) {
    // Counting first lets the list be allocated once: growing a vector of thousands of records
    // step by step costs more than reading them.
    std::vector<RigaComputo> out;
    // On failure `TRY` returns the error and the partly filled `out` is dropped, so no caller sees
    // a shortened bill.
    TRY(visit_righe_computo(
        conn, computo_id, [&](std::size_t count) { out.reserve(count); },
        [&](RigaComputo&& riga) { out.push_back(std::move(riga)); }));
    return out;
}

Result<std::int64_t> next_posizione(sqlite3* conn, std::string_view table, std::string_view column,
                                    std::string_view parent_id) {
    if (!is_plain_identifier(table) || !is_plain_identifier(column))
        return fail(AppError::other("nome di tabella o di colonna non valido: " +
                                    std::string(table) + "." + std::string(column)));
    // SQL parameters can stand for values but not for names, hence the check above; the parent's
    // identifier is still bound. Positions 0, 1 and 4 give 5, and no records give -1 + 1 = 0.
    const std::string sql = "SELECT COALESCE(MAX(posizione), -1) + 1 FROM " + std::string(table) +
                            " WHERE " + std::string(column) + "=?1";
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    return db::query_first(stmt, {parent_id},
                           [](const db::Row& row) { return db::get_i64(row, 0); });
}

// Recomputes from all the stored lines instead of adjusting the old quantity, so repeating the
// call gives the same result. Partials of 1.250 and 2.500 store 3.750. An unknown row has no
// lines: the sum is 0 and the UPDATE matches nothing.
Result<double> recalc_qty_riga(sqlite3* conn, std::string_view riga_id) {
    const std::vector<Misura> misure = TRY(
        db::query_all(conn, "SELECT * FROM misure WHERE riga_id=?1", {riga_id}, db::read_misura));
    double qty = 0.0;
    for (const Misura& m : misure)
        qty = somma_quantita(qty, calc_quantita_misura(fattori_misura(m)));
    if (!std::isfinite(qty)) return fail(AppError::other(std::string(kQuantitaNonFinita)));
    db::Statement update =
        TRY(db::Statement::prepare(conn, "UPDATE righe_computo SET qty=?2 WHERE id=?1"));
    update.bind(1, riga_id).bind(2, qty);
    TRY(update.run());
    return qty;
}

Result<std::vector<ImponibileAliquota>> sum_importi_per_aliquota(sqlite3* conn,
                                                                 std::string_view project_id) {
    // A row's own rate wins over the project's default: with a default of 22, rows with NULL and
    // with 22 share one group, while a row with 10 forms another. Only a zero total is dropped; a
    // negative one stays.
    return db::query_all(conn,
                         "SELECT COALESCE(r.iva, p.iva_default) AS aliquota,\n"
                         "                COALESCE(SUM(imp(r.qty, r.prezzo_unitario)), 0) AS "
                         "imponibile\n"
                         "         FROM righe_computo r\n"
                         "         JOIN computi  c ON c.id = r.computo_id\n"
                         "         JOIN projects p ON p.id = c.project_id\n"
                         "         WHERE c.project_id = ?1 AND c.nel_qe = 1\n"
                         "         GROUP BY aliquota\n"
                         "         HAVING imponibile <> 0\n"
                         "         ORDER BY aliquota",
                         {project_id}, read_imponibile_aliquota);
}

// Reads on from where the caller's cursor stands, so the statement behind it must stay alive until
// this returns.
Result<std::vector<RigaPerSal>> load_righe_per_sal(db::Rows& rows) {
    return db::collect_rows(rows, read_riga_per_sal);
}

Result<std::optional<SalIds>> load_sal_ids(sqlite3* conn, std::string_view sal_id) {
    const std::vector<SalIds> found = TRY(
        db::query_all(conn,
                      "SELECT c.project_id, c.id FROM sal s JOIN computi c ON c.id = s.computo_id "
                      "WHERE s.id=?1",
                      {sal_id}, [](const db::Row& row) -> Result<SalIds> {
                          // Both fields are texts, so the select must keep the project first and
                          // the bill second; swapped, they would still compile and read.
                          return SalIds{TRY(db::get_text(row, 0)), TRY(db::get_text(row, 1))};
                      }));
    // An empty result is a success holding no value, which keeps it distinct from a failed query.
    if (found.empty()) return std::optional<SalIds>();
    return std::optional<SalIds>(found.front());
}

Result<std::vector<Subappalto>> load_subappalti(db::Rows& rows) {
    return db::collect_rows(rows, db::read_subappalto);
}

// Filtering by subcontract is left to the caller's query; nothing here checks which one the rows
// belong to.
Result<std::vector<QuotaVoce>> load_quote_subappalto(db::Rows& rows) {
    return db::collect_rows(rows, read_quota_voce);
}
