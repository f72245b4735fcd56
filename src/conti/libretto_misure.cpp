/*
 * Reads the lines of the measurements book from SQLite and works out the quantities, pages and
 * line counts that each statement row takes from them. Two links between records steer the
 * queries: the chain of bills, walked up to find the book and down to gather its lines, and
 * `origine_id`, followed from a copied bill row back to its sources. Dates are compared as ISO
 * text, so a later day is also the greater string. A caller normally resolves the book with
 * `libro_del_computo` before reading its lines, and gets the statement's day from `data_contabile`
 * before asking for quantities up to it.
 */
#include "conti/libretto_misure.h"

#include <algorithm>

#include "conti/catena.h"
#include "db/rows.h"

namespace {

// The order here is the order of the indexes in `read_misura_libretto`, so a column added or moved
// must change in both places. The prefix obliges each query that uses the list to name the table
// `l`.
constexpr std::string_view kColonne =
    "l.id, l.riga_id, l.data, l.descrizione, l.parti, l.lung, l.larg, l.hpeso, "
    "l.quantita_diretta, l.negativo, l.assistente, l.numero, l.pagina, l.created_at";

Result<LibrettoMisura> read_misura_libretto(const db::Row& row) {
    LibrettoMisura m;
    m.id = TRY(db::get_text(row, 0));
    m.riga_id = TRY(db::get_text(row, 1));
    m.data = TRY(db::get_text(row, 2));
    m.descrizione = TRY(db::get_opt_text(row, 3));
    m.parti = TRY(db::get_opt_f64(row, 4));
    m.lung = TRY(db::get_opt_f64(row, 5));
    m.larg = TRY(db::get_opt_f64(row, 6));
    m.hpeso = TRY(db::get_opt_f64(row, 7));
    m.quantita_diretta = TRY(db::get_opt_f64(row, 8));
    m.negativo = TRY(db::get_i64(row, 9)) != 0;
    m.assistente = TRY(db::get_opt_text(row, 10));
    m.numero = TRY(db::get_i64(row, 11));
    m.pagina = TRY(db::get_i64(row, 12));
    m.created_at = TRY(db::get_text(row, 13));
    return m;
}

}  // namespace

// The sign is already in the result, so callers add it up as it is and must not negate a deduction
// again.
double quantita_libretto(const LibrettoMisura& m) {
    return calc_quantita_libretto({m.parti, m.lung, m.larg, m.hpeso, m.negativo},
                                  m.quantita_diretta);
}

// A bill whose `computo_variato_id` points to a bill that no longer exists also counts as the
// head, so a broken link ends the chain there.
Result<std::string> libro_del_computo(sqlite3* conn, std::string_view computo_id) {
    // The last bill of the chain up from `computo_id` is the one that varies nothing.
    const std::vector<std::string> testa = TRY(db::query_all(
        conn,
        std::string(kCatenaSql) +
            "SELECT k.id FROM catena k JOIN computi c ON c.id = k.id WHERE c.computo_variato_id "
            "IS NULL OR NOT EXISTS (SELECT 1 FROM computi v WHERE v.id = c.computo_variato_id) "
            "LIMIT 1",
        {computo_id}, [](const db::Row& row) { return db::get_text(row, 0); }));
    // With no head found, as for an id that is not in `computi`, the id comes back unchanged and
    // not as a NotFound error.
    return testa.empty() ? std::string(computo_id) : testa.front();
}

// The query is still open while `fai` runs, so `fai` should not change the tables being read:
// SQLite leaves undefined whether later rows would show it. `created_at` settles the order of
// lines with the same number.
Status per_misura_libro(sqlite3* conn, std::string_view libro,
                        const std::function<Status(LibrettoMisura&)>& fai) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn, std::string(kSeguitoSql) + "SELECT " + std::string(kColonne) +
                  " FROM libretto_misure l JOIN righe_computo r ON r.id = l.riga_id "
                  "WHERE r.computo_id IN seguito ORDER BY l.numero, l.created_at"));
    db::Rows rows = TRY(db::bind_one_param(stmt, libro));
    while (std::optional<db::Row> row = TRY(rows.next())) {
        Result<LibrettoMisura> m = read_misura_libretto(*row);
        if (!m) return fail(std::move(m).error());
        TRY(fai(*m));
    }
    return {};
}

// Each line is a fresh object made for one call, so it can be moved out. After a failure the lines
// gathered so far are dropped.
Result<std::vector<LibrettoMisura>> load_misure_libro(sqlite3* conn, std::string_view libro) {
    std::vector<LibrettoMisura> out;
    TRY(per_misura_libro(conn, libro, [&out](LibrettoMisura& m) -> Status {
        out.push_back(std::move(m));
        return {};
    }));
    return out;
}

Result<LibrettoMisura> load_libretto_misura(sqlite3* conn, std::string_view id) {
    const std::vector<LibrettoMisura> trovate = TRY(db::query_all(
        conn, "SELECT " + std::string(kColonne) + " FROM libretto_misure l WHERE l.id=?1", {id},
        read_misura_libretto));
    if (trovate.empty()) return fail(AppError::not_found("riga del libretto", id));
    return trovate.front();
}

// An empty date counts as missing. A `created_at` of "2024-03-05 10:20:00" gives "2024-03-05".
std::string data_contabile(const std::optional<std::string>& data, std::string_view created_at) {
    if (data && !data->empty()) return *data;
    return std::string(created_at.substr(0, 10));
}

Result<std::vector<SalDelLibro>> sal_del_libro(sqlite3* conn, std::string_view computo_id) {
    return db::query_all(
        conn,
        std::string(kSeguitoSql) +
            "SELECT id, computo_id, numero, data, created_at FROM sal WHERE computo_id IN seguito "
            // A statement of the contract books the lines of every contract bill.
            "OR (contratto <> 0 AND EXISTS (SELECT 1 FROM computi b JOIN computi a ON "
            "a.project_id = b.project_id WHERE b.id = ?1 AND b.contratto <> 0 AND a.id = "
            "sal.computo_id)) ORDER BY numero",
        {computo_id}, [](const db::Row& row) -> Result<SalDelLibro> {
            SalDelLibro s;
            s.id = TRY(db::get_text(row, 0));
            s.computo_id = TRY(db::get_text(row, 1));
            s.numero = TRY(db::get_i64(row, 2));
            s.data = data_contabile(TRY(db::get_opt_text(row, 3)), TRY(db::get_text(row, 4)));
            return s;
        });
}

// The order of `sal` decides, not the nearest date. With statement 1 dated 2024-03-31 and
// statement 2 dated 2024-06-30, a line of 2024-03-31 goes to 1, one of 2024-04-01 to 2, and one of
// 2024-07-01 to none. The pointer is into the caller's vector and lasts only while that is alive
// and unchanged.
const SalDelLibro* sal_della_misura(const std::vector<SalDelLibro>& sal, std::string_view data) {
    for (const SalDelLibro& s : sal)
        if (data <= s.data) return &s;
    return nullptr;
}

// `orig` pairs each statement row with the ancestors of its bill row. Its UNION drops repeated
// pairs, which also ends a loop of origins, and the final IS NOT keeps such a loop from counting
// the row's own lines twice.
Result<std::unordered_map<std::string, QuantitaLibretto>> quantita_libretto_sal(
    sqlite3* conn, std::string_view sal_id, std::string_view fino_a) {
    // Each statement row with the lines of its bill row, then those of every row that one was
    // copied from (a variant's rows go on with the contract's book). The sum of three-decimal
    // quantities is exact in any order, and the pages are a set: the 100,000 lines of a large
    // book are read as the index gives them, not sorted.
    db::Statement stmt = TRY(db::Statement::prepare(
        conn,
        "WITH RECURSIVE orig(sr, riga) AS (SELECT r.id, rc.origine_id FROM sal_righe r JOIN "
        "righe_computo rc ON rc.id = r.riga_id WHERE r.sal_id=?1 AND rc.origine_id IS NOT NULL "
        "UNION SELECT o.sr, rc.origine_id FROM orig o JOIN righe_computo rc ON rc.id = o.riga "
        "WHERE rc.origine_id IS NOT NULL) "
        "SELECT r.id, l.data, l.parti, l.lung, l.larg, l.hpeso, l.quantita_diretta, l.negativo, "
        "l.pagina FROM sal_righe r JOIN libretto_misure l ON l.riga_id = r.riga_id WHERE "
        "r.sal_id=?1 UNION ALL SELECT o.sr, l.data, l.parti, l.lung, l.larg, l.hpeso, "
        "l.quantita_diretta, l.negativo, l.pagina FROM orig o JOIN libretto_misure l ON "
        "l.riga_id = o.riga WHERE o.riga IS NOT (SELECT riga_id FROM sal_righe WHERE id = "
        "o.sr)"));
    db::Rows rows = TRY(db::bind_one_param(stmt, sal_id));
    std::unordered_map<std::string, QuantitaLibretto> out;
    while (std::optional<db::Row> row = TRY(rows.next())) {
        // The entry is made before the date test, so a row with only later lines still gets its
        // zero entry.
        QuantitaLibretto& q = out[TRY(db::get_text(*row, 0))];
        const std::string data = TRY(db::get_text(*row, 1));
        if (data > fino_a) continue;
        LibrettoMisura m;
        m.parti = TRY(db::get_opt_f64(*row, 2));
        m.lung = TRY(db::get_opt_f64(*row, 3));
        m.larg = TRY(db::get_opt_f64(*row, 4));
        m.hpeso = TRY(db::get_opt_f64(*row, 5));
        m.quantita_diretta = TRY(db::get_opt_f64(*row, 6));
        m.negativo = TRY(db::get_i64(*row, 7)) != 0;
        // For example, a line of 12.5 and a deduction of 2.25, both on page 1 and in time, leave
        // 10.25, two lines and the single page 1.
        q.quantita = somma_quantita(q.quantita, quantita_libretto(m));
        ++q.righe;
        const std::int64_t pagina = TRY(db::get_i64(*row, 8));
        // The search relies on `pagine` staying sorted, so a new page goes in at its place and not
        // at the end.
        if (!std::binary_search(q.pagine.begin(), q.pagine.end(), pagina))
            q.pagine.insert(std::upper_bound(q.pagine.begin(), q.pagine.end(), pagina), pagina);
    }
    return out;
}

// The first count ignores the date and the second applies it. Three lines, two of them by
// `fino_a`, give 2; three later lines give 0; no lines give none. COALESCE is needed because SUM
// over no rows is NULL.
Result<std::optional<std::int64_t>> righe_libretto_riga_sal(sqlite3* conn,
                                                            std::string_view sal_riga_id,
                                                            std::string_view fino_a) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn,
        "WITH RECURSIVE orig(riga) AS (SELECT riga_id FROM sal_righe WHERE id=?1 AND riga_id IS "
        "NOT NULL UNION SELECT rc.origine_id FROM orig o JOIN righe_computo rc ON rc.id = o.riga "
        "WHERE rc.origine_id IS NOT NULL) SELECT COUNT(*), COALESCE(SUM(l.data <= ?2), 0) FROM "
        "libretto_misure l WHERE l.riga_id IN orig"));
    return db::query_first(stmt, {sal_riga_id, fino_a},
                           [](const db::Row& row) -> Result<std::optional<std::int64_t>> {
                               if (TRY(db::get_i64(row, 0)) == 0)
                                   return std::optional<std::int64_t>();
                               return std::optional<std::int64_t>(TRY(db::get_i64(row, 1)));
                           });
}
