/*
 * Imports an XPWE file as a new bill of a project. The file is read and all its figures are
 * checked before the database is locked; the bill, its rows and their measurement lines are then
 * inserted in one transaction. The check and the insert both take a row's quantity from
 * `calc_quantita_voce_xpwe`, so the stored quantity is the one that passed the limits. Progress
 * goes out during the writing, and the file's warnings are handed over with the result.
 */
#include "xpwe/import_computo.h"

#include <charconv>
#include <cmath>

#include "db/load.h"
#include "db/rows.h"
#include "db/transaction.h"
#include "db/uuid.h"
#include "importi/importi.h"
#include "text/white_space.h"

namespace {

constexpr std::size_t kPassoScrittura = 5000;
constexpr double kIvaPredefinita = 22.0;
// A bill's total sums rows that may each reach the bound of numbers from files, so it gets its
// own bound: 2^53, the largest amount whose whole euros a double still counts exactly. Every
// figure printed from it (VAT included) stays far below the amount formatter's ceiling.
constexpr double kLimiteTotaleComputo = 9007199254740992.0;

// The project's default VAT rate; 22 when the column holds no number. A failing query fails.
Result<double> iva_default(sqlite3* conn, std::string_view project_id) {
    db::Statement stmt =
        TRY(db::Statement::prepare(conn, "SELECT iva_default FROM projects WHERE id=?1"));
    return db::query_first(stmt, {project_id}, [](const db::Row& row) -> Result<double> {
        const int type = sqlite3_column_type(row.stmt(), 0);
        // The column type is tested first because SQLite would convert a NULL or a non-numeric
        // text to 0, which would pass for a real rate.
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return kIvaPredefinita;
        return TRY(db::get_f64(row, 0));
    });
}

// A figure in the refusal as printf's %g writes it ("1e+45", "2e+15", "inf").
std::string numero_breve(double value) {
    // Six significant digits with sign and exponent, as in "-1.23457e+308", take 13 characters, so
    // the buffer always suffices and `res.ec` needs no test.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, res.ptr);
}

// `indice` counts from zero and is printed from one, so index 0 reads "(riga 1)". `voce.elenco`
// must not be null.
AppError fuori_limiti(const XpweVoce& voce, std::size_t indice, std::string_view cosa,
                      double value) {
    const std::optional<std::string>& codice = voce.elenco->codice;
    const std::string nome = codice ? *codice + " " : std::string("senza codice ");
    return AppError::other("il file XPWE non è importabile: la voce " + nome + "(riga " +
                           std::to_string(indice + 1) + ") ha " + std::string(cosa) +
                           " fuori dai limiti (" + numero_breve(value) + ")");
}

}  // namespace

// Checks from the inside out: each measurement line, then the row's quantity, then its amount, and
// the sum at the end. The first figure out of bounds ends the import with a message naming its
// row, and testing each stage makes that message show the figure where the trouble starts.
Result<double> totale_computo_xpwe(const XpweDocumento& doc) {
    constexpr std::string_view kQuantita = "una quantità calcolata";
    double totale = 0.0;
    for (std::size_t i = 0; i < doc.voci.size(); ++i) {
        const XpweVoce& voce = doc.voci[i];
        for (const XpweMisura& m : voce.misure) {
            const double q = calc_quantita_misura_xpwe(m);
            if (!numero_da_file_valido(q)) return fail(fuori_limiti(voce, i, kQuantita, q));
        }
        const double qty = calc_quantita_voce_xpwe(voce);
        if (!numero_da_file_valido(qty)) return fail(fuori_limiti(voce, i, kQuantita, qty));
        const double importo = calc_importo_quantita(qty, voce.elenco->prezzo);
        if (!numero_da_file_valido(importo))
            return fail(fuori_limiti(voce, i, "un importo calcolato", importo));
        totale += importo;
    }
    // Written as a negated `<=` so that a NaN total is refused too; a plain `>` is false for NaN
    // and would let it through.
    if (!(std::fabs(totale) <= kLimiteTotaleComputo))
        return fail(AppError::other(
            "il file XPWE non è importabile: il totale del computo è fuori dai limiti (" +
            numero_breve(totale) + ")"));
    return totale;
}

// With measurement lines, the quantity is their sum and the declared `voce.quantita` is ignored.
// The declared figure, rounded, counts only for a row without lines.
double calc_quantita_voce_xpwe(const XpweVoce& voce) {
    if (voce.misure.empty()) return arrotonda_quantita(voce.quantita);
    double somma = 0.0;
    for (const XpweMisura& m : voce.misure)
        somma = somma_quantita(somma, calc_quantita_misura_xpwe(m));
    return somma;
}

Result<EsitoImportXpwe> insert_computo_xpwe(Db& db, std::string_view project_id,
                                            const std::filesystem::path& path,
                                            const std::optional<std::string>& titolo,
                                            ProgressoImport* progresso) {
    // Reading and checking come before `DbLock`, so a long or refused file does not hold the
    // database.
    XpweDocumento doc = TRY(read_xpwe(path, progresso));
    EsitoImportXpwe esito;
    esito.importo = TRY(totale_computo_xpwe(doc));
    const std::string_view dato = titolo ? trim_white_space(*titolo) : std::string_view();
    // The caller's title wins once trimmed, so "  Tetto " is stored as "Tetto". A missing or blank
    // one falls back to the document's title.
    esito.titolo = dato.empty() ? doc.titolo : std::string(dato);

    DbLock lock(db);
    sqlite3* conn = lock.conn();
    db::Statement exists =
        TRY(db::Statement::prepare(conn, "SELECT EXISTS(SELECT 1 FROM projects WHERE id=?1)"));
    const bool found = TRY(db::query_first(
        exists, {project_id}, [](const db::Row& row) { return db::get_flag(row, 0); }));
    // Tested before the transaction begins, so an unknown project gets a NotFound error and not a
    // failure from one of the inserts.
    if (!found) return fail(AppError::not_found("progetto", project_id));
    const double iva = TRY(iva_default(conn, project_id));

    esito.computo_id = db::new_uuid_v4();
    // Every insert below belongs to this transaction. A failing `TRY` returns before
    // `tx.commit()`, so a bill with only part of its rows is never committed.
    db::Transaction tx = TRY(db::Transaction::begin(lock));
    const std::int64_t posizione = TRY(next_posizione(conn, "computi", "project_id", project_id));
    db::Statement insert_computo = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO computi (id, project_id, titolo, fase, posizione) VALUES (?1,?2,?3,NULL,?4)"));
    insert_computo.bind(1, esito.computo_id)
        .bind(2, project_id)
        .bind(3, esito.titolo)
        .bind(4, posizione);
    TRY(insert_computo.run());

    // Prepared once and reused for every row. The link to a price item is fixed to NULL and
    // `sicurezza` to 0, while every row takes the project's default VAT rate.
    db::Statement insert_riga = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO righe_computo\n"
        "(id, computo_id, codice, descrizione, um, qty, prezzo_unitario, voce_prezzo_id,\n"
        "capitolo, sicurezza, incidenza_mdo, iva, posizione)\n"
        "VALUES (?1,?2,?3,?4,?5,?6,?7,NULL,?8,0,?9,?10,?11)"));
    db::Statement insert_misura = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO misure (id, riga_id, descrizione, parti, lung, larg, hpeso, negativo, "
        "posizione) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)"));

    // Progress needs a receiver that is present, active and has a callback set; `invia` is not
    // called otherwise.
    const bool avanzamento = progresso != nullptr && progresso->attivo && progresso->invia;
    const std::uint64_t totale = doc.voci.size();
    if (avanzamento) progresso->invia("scrittura", 0, totale);
    for (std::size_t i = 0; i < doc.voci.size(); ++i) {
        const XpweVoce& voce = doc.voci[i];
        const XpweVoceElenco& ep = *voce.elenco;
        const std::string riga_id = db::new_uuid_v4();
        const double qty = calc_quantita_voce_xpwe(voce);
        // The loop index becomes `posizione`, so the rows keep the order of the file, counted from
        // zero. The lines below are numbered the same way within their row.
        insert_riga.bind(1, riga_id)
            .bind(2, esito.computo_id)
            .bind(3, ep.codice)
            .bind(4, ep.descrizione.str())
            .bind(5, ep.um)
            .bind(6, qty)
            .bind(7, ep.prezzo)
            .bind(8, ep.capitolo)
            .bind(9, ep.incidenza_mdo)
            .bind(10, iva)
            .bind(11, static_cast<std::int64_t>(i));
        TRY(insert_riga.run());
        // SQLite refuses new bindings on a statement that has run and has not been reset.
        TRY(insert_riga.reset());
        ++esito.righe;
        for (std::size_t j = 0; j < voce.misure.size(); ++j) {
            const XpweMisura& m = voce.misure[j];
            insert_misura.bind(1, db::new_uuid_v4())
                .bind(2, riga_id)
                .bind(3, m.descrizione)
                .bind(4, m.parti)
                .bind(5, m.lung)
                .bind(6, m.larg)
                .bind(7, m.hpeso)
                .bind(8, m.negativo ? 1 : 0)
                .bind(9, static_cast<std::int64_t>(j));
            TRY(insert_misura.run());
            TRY(insert_misura.reset());
            ++esito.misure;
        }
        // With 12000 rows this reports 5000 and 10000. With exactly 10000 the last step is
        // skipped, because the full count is sent only after the commit.
        if (avanzamento && (i + 1) % kPassoScrittura == 0 && i + 1 < doc.voci.size())
            progresso->invia("scrittura", i + 1, totale);
    }
    TRY(tx.commit());
    if (avanzamento) progresso->invia("scrittura", totale, totale);
    esito.avvisi = std::move(doc.avvisi);
    return esito;
}
