/*
 * Reads and edits the archive table with small SQL statements, passing each database error up
 * through TRY. A month counts as complete when its rows with categories 1 to 20 number twenty, a
 * test made both for the whole archive and for one month's view. Saving by hand checks month,
 * category and value in turn, looks up the archive's base, upserts the row and answers with a
 * freshly computed summary, all under one lock.
 */
#include "istat/indici_tol.h"

#include <cmath>

#include "core/json.h"
#include "db/db.h"
#include "db/rows.h"
#include "i18n/i18n.h"
#include "text/citazione.h"

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Expects digits only, and few enough to fit an int; is_mese_valido checks both before calling.
int digits_value(std::string_view text) {
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

}  // namespace

bool is_mese_valido(std::string_view mese) {
    // The length test comes first, so the fifth byte exists when it is read.
    if (mese.size() != 7 || mese[4] != '-') return false;
    for (std::size_t i = 0; i < mese.size(); ++i)
        if (i != 4 && !is_digit(mese[i])) return false;
    const int anno = digits_value(mese.substr(0, 4));
    const int mese_n = digits_value(mese.substr(5, 2));
    return anno >= 2000 && anno <= 2100 && mese_n >= 1 && mese_n <= 12;
}

Result<std::vector<IndiceTol>> load_indici_mese(sqlite3* conn, std::string_view mese) {
    return db::query_all(conn,
                         "SELECT tol, valore, fonte FROM indici_tol WHERE mese=?1 ORDER BY tol",
                         {mese}, [](const db::Row& row) -> Result<IndiceTol> {
                             IndiceTol v;
                             // NOT NULL in the schema; a value past 0..255 is a read error.
                             v.tol = TRY(db::get_opt_u8(row, 0)).value_or(0);
                             v.valore = TRY(db::get_f64(row, 1));
                             v.fonte = TRY(db::get_text(row, 2));
                             return v;
                         });
}

Result<std::optional<std::string>> load_base_indici_tol(sqlite3* conn) {
    // Reading a list limited to one row makes "no base" an empty list, distinct from a failed
    // query.
    auto found = TRY(db::query_all(conn, "SELECT base FROM indici_tol WHERE base <> '' LIMIT 1", {},
                                   [](const db::Row& row) { return db::get_text(row, 0); }));
    if (found.empty()) return std::optional<std::string>{};
    return std::optional<std::string>{std::move(found.front())};
}

Result<IndiciTolStato> load_stato_indici_tol(sqlite3* conn) {
    IndiciTolStato s;
    db::Statement count = TRY(db::Statement::prepare(conn, "SELECT count(*) FROM indici_tol"));
    s.righe = TRY(db::query_int_no_params(count));
    // An aggregate over an empty table still returns one row, but with NULLs; COALESCE turns them
    // into empty texts. Comparing months as text works because the year comes first with fixed
    // width.
    db::Statement range = TRY(db::Statement::prepare(
        conn,
        "SELECT COALESCE(min(mese),''), COALESCE(max(mese),''), COALESCE(max(preso_il),'') "
        "FROM indici_tol"));
    TRY(db::query_first(range, {}, [&s](const db::Row& row) -> Status {
        s.dal = TRY(db::get_text(row, 0));
        s.al = TRY(db::get_text(row, 1));
        s.aggiornato_il = TRY(db::get_text(row, 2));
        return {};
    }));
    // The key (mese, tol) is unique, so twenty rows within 1 to 20 can only be twenty different
    // categories. A month with nineteen of them is not counted.
    db::Statement complete = TRY(db::Statement::prepare(
        conn,
        "SELECT count(*) FROM (SELECT mese FROM indici_tol WHERE tol BETWEEN 1 AND ?1 "
        "GROUP BY mese HAVING count(*) = ?1)"));
    s.mesi_completi = TRY(db::query_first(complete, {kTipologieTol},
                                          [](const db::Row& row) { return db::get_i64(row, 0); }));
    s.base = TRY(load_base_indici_tol(conn)).value_or("");
    return s;
}

Result<IndiciTolMese> load_vista_mese(sqlite3* conn, std::string_view mese) {
    IndiciTolMese view;
    view.mese = std::string(mese);
    view.valori = TRY(load_indici_mese(conn, mese));
    db::Statement count = TRY(db::Statement::prepare(
        conn, "SELECT count(*) FROM indici_tol WHERE mese=?1 AND tol BETWEEN 1 AND ?2"));
    view.completo = TRY(db::query_int_two_params(count, mese, kTipologieTol)) == kTipologieTol;
    return view;
}

Result<IndiciTolStato> save_indice_a_mano(Db& db, std::string_view mese, std::uint8_t tol,
                                          double valore) {
    // Held until the return, so the base that is read, the row written and the summary returned
    // belong to the same state of the archive.
    DbLock lock(db);
    if (!is_mese_valido(mese))
        return fail(AppError::other("mese non utilizzabile: «" + cita(mese) + "»"));
    if (tol < 1 || tol > kTipologieTol)
        return fail(AppError::other("la Tabella A.1 prevede venti tipologie: «" +
                                    std::to_string(tol) + "» non è una di quelle"));
    // Above 0 at the tenth ISTAT publishes (5e-324 would show as 0,0) and below 100,000:
    // construction-cost indices are published on bases near 100. The field's own refusal.
    if (!std::isfinite(valore) || !(std::round(valore * 10) > 0) || !(valore < 100'000)) {
        // Builds the refused value as the message quotes it. 0.04 is refused because 0.4 rounds to
        // 0, while 0.05 passes because 0.5 rounds to 1. Whole numbers are written without
        // decimals, so -5 gives "-5"; the 1e15 bound keeps the cast to a 64-bit integer in range.
        // NaN and the infinities have no JSON form and are spelled out.
        std::string testo;
        if (std::isfinite(valore) && valore == std::trunc(valore) && std::fabs(valore) < 1e15)
            testo = std::to_string(static_cast<std::int64_t>(valore));
        else if (std::isfinite(valore))
            append_json_number(testo, valore);
        else
            testo = std::isnan(valore) ? "NaN" : (valore > 0 ? "inf" : "-inf");
        return fail(AppError::other(translate_fmt(Lingua::It, "com.numeroFuoriIntervallo",
                                                  {cita(testo), "> 0, < 100.000"})));
    }
    const std::string base = TRY(load_base_indici_tol(lock.conn())).value_or("");
    // The conflict branch leaves base out, so correcting an existing row changes its value, time
    // and source only. Marking it 'mano' is what later shields it from the download's upsert.
    TRY(db::execute(lock.conn(),
                    "INSERT INTO indici_tol (mese, tol, valore, base, preso_il, fonte) "
                    "VALUES (?1, ?2, ?3, ?4, strftime('%Y-%m-%dT%H:%M:%SZ','now'), 'mano') "
                    "ON CONFLICT(mese, tol) DO UPDATE SET valore = excluded.valore, "
                    "preso_il = strftime('%Y-%m-%dT%H:%M:%SZ','now'), fonte = 'mano'",
                    {mese, static_cast<int>(tol), valore, base}));
    return load_stato_indici_tol(lock.conn());
}

Status togli_indice_a_mano(sqlite3* conn, std::string_view mese, std::uint8_t tol) {
    // When the row is missing or came from a download, nothing matches and the call still
    // succeeds.
    TRY(db::execute(conn, "DELETE FROM indici_tol WHERE mese=?1 AND tol=?2 AND fonte='mano'",
                    {mese, static_cast<int>(tol)}));
    return {};
}

Status svuota_indici_tol(sqlite3* conn) {
    TRY(db::execute(conn, "DELETE FROM indici_tol", {}));
    return {};
}
