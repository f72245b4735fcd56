/*
 * Sums the works, safety and labour of a project's counted bills in SQL, brings its VAT sums up to
 * date and adds everything up. It reads like a query but may write: VAT amounts that moved are
 * corrected in memory first, then stored, and the grand total is taken from the corrected list.
 * The totals must therefore stay after the VAT loop.
 */
#include "conti/quadro_economico.h"

#include <cmath>
#include <optional>

#include "conti/ribasso.h"
#include "db/load.h"
#include "db/readers.h"
#include "db/rows.h"
#include "db/transaction.h"
#include "importi/importi.h"

namespace {

// Ends inside the WHERE clause so that a caller can append a further condition, as the safety sum
// does. COALESCE gives 0 when no row counts.
constexpr std::string_view kImportoRighe =
    "SELECT COALESCE(SUM(imp(r.qty, r.prezzo_unitario)),0) FROM righe_computo r\n"
    "         JOIN computi c ON c.id=r.computo_id WHERE c.project_id=?1 AND c.nel_qe=1";

Result<double> somma_importi(sqlite3* conn, std::string_view sql, std::string_view project_id) {
    db::Statement stmt = TRY(db::Statement::prepare(conn, sql));
    const double sum = TRY(db::query_first(stmt, {project_id},
                                           [](const db::Row& row) { return db::get_f64(row, 0); }));
    return round_importo(sum, 2);
}

// The taxable amount of the rates within 0.001 of `iva_pct`, added in list order from 0 and
// rounded to cents: the VAT is the percentage of the amount as written, as a bill's is.
double imponibile_per(const std::vector<ImponibileAliquota>& aliquote, double iva_pct) {
    double base = 0.0;
    for (const auto& [aliquota, imponibile] : aliquote)
        if (std::fabs(aliquota - iva_pct) < 0.001) base += imponibile;
    return round_importo(base, 2);
}

}  // namespace

Result<QuadroEconomico> compute_quadro_economico(sqlite3* conn, std::string_view project_id) {
    QuadroEconomico qe;
    qe.lavori = TRY(somma_importi(conn, kImportoRighe, project_id));
    qe.sicurezza =
        TRY(somma_importi(conn, std::string(kImportoRighe) + " AND r.sicurezza=1", project_id));
    // Takes the percentage of each row's rounded amount: a row of 1000.00 with 30 per cent labour
    // adds 300.00.
    qe.manodopera = TRY(somma_importi(
        conn,
        "SELECT COALESCE(SUM(imp_pct(imp(r.qty, r.prezzo_unitario), r.incidenza_mdo)),0) FROM "
        "righe_computo r\n"
        "         JOIN computi c ON c.id=r.computo_id WHERE c.project_id=?1 AND c.nel_qe=1 AND "
        "r.sicurezza=0",
        project_id));
    qe.base_gara = round_importo(qe.lavori - qe.sicurezza, 2);
    qe.somme =
        TRY(db::query_all(conn, "SELECT * FROM qe_somme WHERE project_id=?1 ORDER BY posizione",
                          {project_id}, db::read_qe_somma));
    // VAT is due on the contract as awarded: under a tender discount, on the works net of it.
    Result<std::vector<ImponibileAliquota>> imponibili =
        load_imponibili_contratto(conn, project_id);
    // A project that is not found goes on with no taxable amounts, while any other error leaves
    // before a sum is touched.
    if (!imponibili && imponibili.error().kind != ErrorKind::NotFound)
        return fail(std::move(imponibili).error());
    const std::vector<ImponibileAliquota> aliquote =
        imponibili ? std::move(*imponibili) : std::vector<ImponibileAliquota>{};

    // Points into `qe.somme`, which must not grow or be reordered until the write-back is done.
    std::vector<const QeSomma*> cambiate;
    for (QeSomma& somma : qe.somme) {
        if (!somma.iva_pct) continue;
        const double iva =
            calc_importo_pct(imponibile_per(aliquote, *somma.iva_pct), *somma.iva_pct);
        // Half a cent separates a real change from binary residue: 220.00 against 220.01 is
        // written, 220.00 against 220.000001 is not.
        if (std::fabs(iva - somma.importo) > 0.005) {
            somma.importo = iva;
            cambiate.push_back(&somma);
        }
    }
    if (!cambiate.empty()) {
        // Inside a caller's transaction the write-backs share its fate; otherwise they are one
        // transaction of their own.
        std::optional<db::Transaction> tx;
        // SQLite refuses a BEGIN inside an open transaction, and autocommit is off exactly while
        // one is open.
        if (sqlite3_get_autocommit(conn) != 0) tx.emplace(TRY(db::Transaction::begin(conn)));
        db::Statement update =
            TRY(db::Statement::prepare(conn, "UPDATE qe_somme SET importo=?2 WHERE id=?1"));
        for (const QeSomma* somma : cambiate) {
            update.bind(1, somma->id).bind(2, somma->importo);
            TRY(update.run());
            // The statement has been stepped and must be reset before the next round can bind it
            // again.
            TRY(update.reset());
        }
        if (tx) TRY(tx->commit());
    }

    double totale_somme = 0.0;
    for (const QeSomma& somma : qe.somme) totale_somme += somma.importo;
    qe.totale_somme = round_importo(totale_somme, 2);
    // Safety is already part of `lavori`, so it is not added again.
    qe.totale = round_importo(qe.lavori + qe.totale_somme, 2);
    return qe;
}
