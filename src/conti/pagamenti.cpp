/*
 * Keeps the ledger table `pagamenti_emessi`: one path writes it, several queries read it.
 * `annota_pagamento` takes a statement with no row yet, finds its earliest registered certificate,
 * computes the figures by that certificate's kind, resolves the contract key and hands the record
 * to `inserisci`; `annota_pagamenti_mancanti` runs the same path over the statements that lack a
 * row. The readers that return whole payments share `kColonne` and `read_pagamento`, so the column
 * list, the row reader and the insert must change together.
 */
#include "conti/pagamenti.h"

#include <unordered_set>

#include "conti/dati_sal.h"
#include "conti/tipi_certificato.h"
#include "db/rows.h"
#include "db/uuid.h"
#include "importi/importi.h"

namespace {

// The order here is binding: `read_pagamento` reads by position from 0 and `inserisci` binds by
// position from 1, so `id` is column 0 and parameter ?1, and `acconto` is column 22 and parameter
// ?23. A new column needs a change in both and one more placeholder.
constexpr std::string_view kColonne =
    "id, project_id, contratto_id, sal_id, sal_numero, sal_data, privato, nome_file, emesso_il, "
    "lavori, ribasso, maturato, ritenuta_pct, ritenute, netto, precedente, acconti_precedenti, "
    "anticipazione, recupero, recuperato, residuo, sospeso, acconto";

Result<PagamentoRegistrato> read_pagamento(const db::Row& row) {
    PagamentoRegistrato p;
    p.id = TRY(db::get_text(row, 0));
    p.project_id = TRY(db::get_text(row, 1));
    p.contratto_id = TRY(db::get_opt_text(row, 2));
    p.sal_id = TRY(db::get_opt_text(row, 3));
    p.sal_numero = TRY(db::get_i64(row, 4));
    p.sal_data = TRY(db::get_opt_text(row, 5));
    p.privato = TRY(db::get_flag(row, 6));
    p.nome_file = TRY(db::get_text(row, 7));
    p.emesso_il = TRY(db::get_text(row, 8));
    // The twelve figures fill columns 9 to 20 in the order of `kColonne`, which leaves 21 for
    // `sospeso` and 22 for `acconto`. They are all doubles, so two entries swapped here would
    // still compile and would exchange amounts silently.
    double* const cifre[] = {&p.lavori,        &p.ribasso,  &p.maturato,   &p.ritenuta_pct,
                             &p.ritenute,      &p.netto,    &p.precedente, &p.acconti_precedenti,
                             &p.anticipazione, &p.recupero, &p.recuperato, &p.residuo};
    int col = 9;
    for (double* c : cifre) *c = TRY(db::get_f64(row, col++));
    p.sospeso = TRY(db::get_flag(row, col++));
    p.acconto = TRY(db::get_f64(row, col));
    return p;
}

// `where` is pasted into the SQL as it is: callers pass fixed text and bind their values as
// parameters.
std::string select_pagamenti(std::string_view where) {
    return "SELECT " + std::string(kColonne) + " FROM pagamenti_emessi " + std::string(where);
}

// The first registered certificate of a statement: its file, time and kind.
struct PrimoCertificato {
    std::string nome_file;
    std::string emesso_il;
    bool privato = false;
};

Status inserisci(sqlite3* conn, const PagamentoRegistrato& p) {
    db::Statement insert = TRY(db::Statement::prepare(
        conn, "INSERT INTO pagamenti_emessi (" + std::string(kColonne) +
                  ") VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,"
                  "?20,?21,?22,?23)"));
    insert.bind(1, p.id)
        .bind(2, p.project_id)
        .bind(3, p.contratto_id)
        .bind(4, p.sal_id)
        .bind(5, p.sal_numero)
        .bind(6, p.sal_data)
        .bind(7, p.privato)
        .bind(8, p.nome_file)
        .bind(9, p.emesso_il);
    // Must match the pointer list in `read_pagamento` entry by entry, or a stored figure comes
    // back under another name.
    const double cifre[] = {p.lavori,        p.ribasso,  p.maturato,   p.ritenuta_pct,
                            p.ritenute,      p.netto,    p.precedente, p.acconti_precedenti,
                            p.anticipazione, p.recupero, p.recuperato, p.residuo};
    int col = 10;  // the figures, up to the 21st column
    for (double c : cifre) insert.bind(col++, c);
    insert.bind(22, p.sospeso).bind(23, p.acconto);
    return insert.run();
}

}  // namespace

// Climbs one link per query. The join gives no row when the bill varies none or the varied bill is
// gone, and the climb ends at the current id; an id unknown to the table therefore comes back
// unchanged. With C varying B and B varying A, C gives A.
Result<std::string> contratto_del_computo(sqlite3* conn, std::string_view computo_id) {
    db::Statement padre = TRY(db::Statement::prepare(
        conn,
        "SELECT v.id FROM computi c JOIN computi v ON v.id = c.computo_variato_id WHERE c.id=?1"));
    std::string corrente(computo_id);
    std::unordered_set<std::string> visti{corrente};
    for (;;) {
        const std::vector<std::string> su = TRY(db::query_all(
            padre, {corrente}, [](const db::Row& row) { return db::get_text(row, 0); }));
        // The insert both records the bill and detects a loop, and it runs only when a row was
        // found. If A and B vary each other, a climb from A reaches B, meets A again and returns
        // B.
        if (su.empty() || !visti.insert(su.front()).second) return corrente;
        corrente = su.front();
    }
}

Status annota_pagamento(sqlite3* conn, std::string_view sal_id) {
    // An existing row ends the call with success before anything is computed, so repeated calls
    // add nothing and later edits of the statement do not reach the recorded figures.
    if (TRY(pagamento_del_sal(conn, sal_id))) return {};
    // The earliest paper decides, with `rowid` settling equal times. The third column is 1 for the
    // private kind, and the join drops papers whose statement is gone.
    const std::vector<PrimoCertificato> primi = TRY(db::query_all(
        conn,
        "SELECT d.nome_file, d.created_at, d.tipo = ?3 FROM documenti_emessi d JOIN sal s ON s.id "
        "= d.sal_id WHERE d.sal_id=?1 AND d.tipo IN (?2, ?3) ORDER BY d.created_at, d.rowid "
        "LIMIT 1",
        {sal_id, kTipoCertificatoSal, kTipoCertificatoSalPrivato},
        [](const db::Row& row) -> Result<PrimoCertificato> {
            return PrimoCertificato{TRY(db::get_text(row, 0)), TRY(db::get_text(row, 1)),
                                    TRY(db::get_flag(row, 2))};
        }));
    if (primi.empty()) return {};
    const PrimoCertificato& primo = primi.front();
    const DatiSal dati = TRY(load_dati_sal(conn, sal_id));
    const ImportiCertificato c =
        primo.privato ? calc_importi_privato(dati) : calc_importi_certificato(dati);

    PagamentoRegistrato p;
    p.id = db::new_uuid_v4();
    p.project_id = dati.project_id;
    // The key is stored as the chain stands now. `netto_stato_precedente` resolves its bill with
    // the same function to find these rows again.
    p.contratto_id = TRY(contratto_del_computo(conn, dati.computo_id));
    p.sal_id = dati.sal_id;
    p.sal_numero = dati.numero;
    p.sal_data = dati.data;
    p.privato = primo.privato;
    p.nome_file = primo.nome_file;
    p.emesso_il = primo.emesso_il;
    p.lavori = c.lavori.lavori;
    p.ribasso = c.lavori.ribasso;
    p.maturato = c.maturato;
    p.ritenuta_pct = c.ritenuta_pct;
    p.ritenute = c.ritenute;
    p.netto = c.netto;
    p.precedente = dati.totale_precedente;
    p.acconti_precedenti = c.acconti_precedenti;
    p.anticipazione = dati.anticipazione;
    p.recupero = c.recupero;
    // Running total including this payment: 1000.00 recovered before and 250.50 now give 1250.50.
    p.recuperato = round_importo(dati.recuperato_prima + c.recupero, 2);
    p.residuo = dati.residuo;
    p.sospeso = dati.sospeso;
    p.acconto = c.acconto;
    return inserisci(conn, p);
}

// DISTINCT folds several papers of one statement into one id. The list is complete before the
// first insert, so the query is not affected by the rows being added.
Status annota_pagamenti_mancanti(sqlite3* conn) {
    // By number within each bill, so a statement finds the rows of those before it.
    const std::vector<std::string> mancanti = TRY(db::query_all(
        conn,
        "SELECT DISTINCT s.id, s.computo_id, s.numero FROM documenti_emessi d JOIN sal s ON s.id = "
        "d.sal_id WHERE d.tipo IN (?1, ?2) AND NOT EXISTS (SELECT 1 FROM pagamenti_emessi p "
        "WHERE p.sal_id = s.id) ORDER BY s.numero, s.computo_id",
        {kTipoCertificatoSal, kTipoCertificatoSalPrivato},
        [](const db::Row& row) { return db::get_text(row, 0); }));
    // The first failure ends the loop. No transaction is opened here, so rows already added stay
    // unless the caller holds one; a new run takes up the rest.
    for (const std::string& sal_id : mancanti) TRY(annota_pagamento(conn, sal_id));
    return {};
}

// `netto_stato_precedente` relies on this ascending order to pick the latest payment. Rows with no
// contract never match.
Result<std::vector<PagamentoRegistrato>> pagamenti_del_contratto(sqlite3* conn,
                                                                 std::string_view contratto_id) {
    return db::query_all(
        conn, select_pagamenti("WHERE contratto_id=?1 ORDER BY sal_numero, emesso_il, rowid"),
        {contratto_id}, read_pagamento);
}

// Also returns the rows whose `contratto_id` is null, which the contract query cannot find.
Result<std::vector<PagamentoRegistrato>> pagamenti_del_progetto(sqlite3* conn,
                                                                std::string_view project_id) {
    return db::query_all(
        conn, select_pagamenti("WHERE project_id=?1 ORDER BY sal_numero, emesso_il, rowid"),
        {project_id}, read_pagamento);
}

Result<std::int64_t> ultimo_numero_pagato_progetto(sqlite3* conn, std::string_view project_id) {
    // MAX over no rows is NULL, and the aggregate still yields one row, so COALESCE gives 0.
    db::Statement stmt = TRY(db::Statement::prepare(
        conn, "SELECT COALESCE(MAX(sal_numero),0) FROM pagamenti_emessi WHERE project_id=?1"));
    return db::query_first(stmt, {project_id},
                           [](const db::Row& row) { return db::get_i64(row, 0); });
}

Result<std::optional<PagamentoRegistrato>> pagamento_del_sal(sqlite3* conn,
                                                             std::string_view sal_id) {
    // No ORDER BY is needed as long as a statement has one row, which the check in
    // `annota_pagamento` provides for.
    std::vector<PagamentoRegistrato> trovati =
        TRY(db::query_all(conn, select_pagamenti("WHERE sal_id=?1"), {sal_id}, read_pagamento));
    if (trovati.empty()) return std::optional<PagamentoRegistrato>();
    return std::optional<PagamentoRegistrato>(std::move(trovati.front()));
}

Result<std::int64_t> ultimo_numero_pagato(sqlite3* conn, std::string_view contratto_id) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn, "SELECT COALESCE(MAX(sal_numero),0) FROM pagamenti_emessi WHERE contratto_id=?1"));
    return db::query_first(stmt, {contratto_id},
                           [](const db::Row& row) { return db::get_i64(row, 0); });
}

Result<bool> anticipazione_altrove(sqlite3* conn, std::string_view project_id,
                                   std::string_view contratto_id) {
    // Times compare as text, and '9999' sorts after them, so a contract with no certificate yet
    // counts as later than every other. The comparison is strict: equal times do not count as
    // earlier.
    db::Statement stmt = TRY(db::Statement::prepare(
        conn,
        "SELECT EXISTS (SELECT 1 FROM pagamenti_emessi o WHERE o.project_id=?1 AND "
        "o.anticipazione > 0 AND o.contratto_id IS NOT NULL AND o.contratto_id <> ?2 AND "
        "o.emesso_il < COALESCE((SELECT MIN(emesso_il) FROM pagamenti_emessi WHERE "
        "contratto_id=?2), '9999'))"));
    return db::query_first(stmt, {project_id, contratto_id},
                           [](const db::Row& row) { return db::get_flag(row, 0); });
}
