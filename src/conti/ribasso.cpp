/*
 * Applies the tender discount to sets of works rows, and everything here that needs a net amount
 * goes through `calc_importi_lavori`. The loaders differ in the rows they feed it: those of one
 * statement, those of the project's counted bills, or those bills split by VAT rate. Two functions
 * look back over earlier statements and prefer the figures in the payment ledger to a fresh
 * computation, so an issued certificate keeps its amounts after its statement is edited or
 * deleted.
 */
#include "conti/ribasso.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "conti/catena.h"
#include "conti/contratto.h"
#include "conti/pagamenti.h"
#include "db/load.h"
#include "importi/importi.h"

Ribasso ribasso_progetto(const Project& project) {
    return {project.ribasso_pct, project.manodopera_senza_ribasso};
}

// The discount falls on the works less safety and, when the project excludes it, less labour.
// Works of 1000.00 with 100.00 safety and 200.00 labour leave 700.00 subject; at 10 per cent the
// discount is 70.00 and the net 930.00. No rows give zeros throughout.
ImportiLavori calc_importi_lavori(std::span<const VoceLavori> voci, const Ribasso& ribasso) {
    double lavori = 0.0;
    double sicurezza = 0.0;
    double manodopera = 0.0;
    for (const VoceLavori& v : voci) {
        lavori += v.importo;
        // Safety is tested first, so a safety row that also carries a labour share is taken out of
        // the discount once, not twice.
        if (v.sicurezza)
            sicurezza += v.importo;
        else if (ribasso.manodopera_esclusa)
            // Each row's labour is a figure of its own on the tender's papers: rounded there.
            manodopera += calc_importo_pct(v.importo, v.incidenza_mdo);
    }
    ImportiLavori out;
    // Every term is in cents already; rounding the sums clears the binary residue.
    out.lavori = round_importo(lavori, 2);
    out.sicurezza = round_importo(sicurezza, 2);
    out.manodopera = round_importo(manodopera, 2);
    out.soggetto = round_importo(out.lavori - out.sicurezza - out.manodopera, 2);
    // A zero or negative percentage means no discount, so the net equals the works.
    out.ribasso = ribasso.pct > 0.0 ? calc_importo_pct(out.soggetto, ribasso.pct) : 0.0;
    out.netto = round_importo(out.lavori - out.ribasso, 2);
    return out;
}

namespace {

// One statement row with what the rule needs of it.
struct RigaStato {
    // The row's own kind, or its bill's when the row has none.
    bool a_corpo = false;
    double prezzo = 0.0;
    double qta_eseguita = 0.0;
    double qta_totale = 0.0;
    bool sicurezza = false;
    double incidenza_mdo = 0.0;
};

}  // namespace

// Values the same rows twice: by what was executed, following each row's kind, and by the full
// contract quantity. The LEFT JOIN keeps rows that have no bill row; they count as neither safety
// nor labour, so the discount applies to them in full.
Result<ImportiStato> load_importi_stato(sqlite3* conn, std::string_view sal_id) {
    const std::vector<std::string> progetti = TRY(db::query_all(
        conn, "SELECT c.project_id FROM sal s JOIN computi c ON c.id = s.computo_id WHERE s.id=?1",
        {sal_id}, [](const db::Row& row) { return db::get_text(row, 0); }));
    // Tells a missing statement, which is an error, from one without rows, which gives zeros.
    if (progetti.empty()) return fail(AppError::not_found("sal", sal_id));
    const Project project = TRY(load_project(conn, progetti.front()));
    const std::vector<RigaStato> righe = TRY(db::query_all(
        conn,
        "SELECT COALESCE(r.a_corpo, c.a_corpo), r.prezzo, r.qta_eseguita, "
        "r.qta_totale, COALESCE(rc.sicurezza, 0), "
        "COALESCE(rc.incidenza_mdo, 0) FROM sal_righe r JOIN sal s ON s.id = r.sal_id "
        "JOIN computi c ON c.id = s.computo_id LEFT JOIN righe_computo rc ON rc.id = r.riga_id "
        "WHERE r.sal_id=?1 ORDER BY r.posizione, r.rowid",
        {sal_id}, [](const db::Row& row) -> Result<RigaStato> {
            RigaStato r;
            r.a_corpo = TRY(db::get_flag(row, 0));
            r.prezzo = TRY(db::get_f64(row, 1));
            r.qta_eseguita = TRY(db::get_f64(row, 2));
            r.qta_totale = TRY(db::get_f64(row, 3));
            r.sicurezza = TRY(db::get_flag(row, 4));
            r.incidenza_mdo = TRY(db::get_f64(row, 5));
            return r;
        }));
    std::vector<VoceLavori> eseguito;
    std::vector<VoceLavori> contratto;
    eseguito.reserve(righe.size());
    contratto.reserve(righe.size());
    for (const RigaStato& r : righe) {
        eseguito.push_back({calc_importo_sal(r.a_corpo, r.qta_eseguita, r.qta_totale, r.prezzo),
                            r.sicurezza, r.incidenza_mdo});
        contratto.push_back(
            {calc_importo_quantita(r.qta_totale, r.prezzo), r.sicurezza, r.incidenza_mdo});
    }
    ImportiStato out;
    out.ribasso = ribasso_progetto(project);
    out.eseguito = calc_importi_lavori(eseguito, out.ribasso);
    out.contratto = calc_importi_lavori(contratto, out.ribasso);
    return out;
}

// Numbers may have gaps: before 5, with 1, 2 and 4 present, the answer is 4. The select itself
// uses only ?2; `computo_id` is bound as ?1 for the `kCatenaSql` prefix that defines `catena`.
Result<std::optional<std::string>> sal_precedente(sqlite3* conn, std::string_view computo_id,
                                                  std::int64_t numero) {
    // A variant's first statement follows its contract bill's last.
    const std::vector<std::string> ids = TRY(db::query_all(
        conn,
        std::string(kCatenaSql) +
            "SELECT id FROM sal WHERE computo_id IN catena AND numero<?2 ORDER BY numero DESC "
            "LIMIT 1",
        {computo_id, numero}, [](const db::Row& row) { return db::get_text(row, 0); }));
    if (ids.empty()) return std::optional<std::string>();
    return std::optional<std::string>(ids.front());
}

// Weighs the nearest existing statement against the nearest payment below `numero`. For statement
// 5, a payment 3 with an open statement 4 gives the computed net of 4; a payment 4 whose statement
// was deleted, with 3 still there, gives the ledger's figure for 4. With neither, the result is 0.
Result<double> netto_stato_precedente(sqlite3* conn, std::string_view computo_id,
                                      std::int64_t numero) {
    const std::vector<std::pair<std::string, std::int64_t>> esistenti = TRY(db::query_all(
        conn,
        std::string(kCatenaSql) +
            "SELECT id, numero FROM sal WHERE computo_id IN catena AND numero<?2 ORDER BY numero "
            "DESC LIMIT 1",
        {computo_id, numero},
        [](const db::Row& row) -> Result<std::pair<std::string, std::int64_t>> {
            return std::pair{TRY(db::get_text(row, 0)), TRY(db::get_i64(row, 1))};
        }));
    // What an issued certificate paid stays paid: the latest issued statement below this one
    // counts with its certificate's figures, there or not, unless a later one still open stands
    // between.
    const std::string contratto = TRY(contratto_del_computo(conn, computo_id));
    const PagamentoRegistrato* pagato = nullptr;
    const std::vector<PagamentoRegistrato> pagamenti =
        TRY(pagamenti_del_contratto(conn, contratto));
    // Keeps the last match, which is the highest number because `pagamenti_del_contratto` sorts by
    // it. The pointer is valid only while `pagamenti` lives.
    for (const PagamentoRegistrato& p : pagamenti)
        if (p.sal_numero < numero) pagato = &p;
    // On equal numbers the ledger wins, so edits made to a statement after its certificate do not
    // change what the next one deducts.
    if (pagato && (esistenti.empty() || pagato->sal_numero >= esistenti.front().second))
        return pagato->maturato;
    if (esistenti.empty()) return 0.0;
    return TRY(load_importi_stato(conn, esistenti.front().first)).eseguito.netto;
}

// Collects the statements up to and including `numero` into a map keyed by number. Ledger rows go
// in first and existing statements fill the numbers left free, so each number appears once and the
// result comes out in ascending order.
Result<std::vector<StatoEmesso>> load_stati_netti(sqlite3* conn, std::string_view computo_id,
                                                  std::int64_t numero) {
    struct Letto {
        std::string id;
        StatoEmesso stato;
    };
    // The account's statements: the bill's and the contract bill's it varies, and the statements
    // of the project's contract, which run over every bill.
    const std::vector<Letto> letti = TRY(db::query_all(
        conn,
        std::string(kCatenaSql) +
            "SELECT s.id, s.numero, s.data FROM sal s WHERE (s.computo_id IN catena OR "
            "(s.contratto <> 0 AND s.computo_id IN (SELECT a.id FROM computi a JOIN computi b ON "
            "b.project_id = a.project_id WHERE b.id = ?1))) AND s.numero<=?2 ORDER BY s.numero",
        {computo_id, numero}, [](const db::Row& row) -> Result<Letto> {
            Letto l;
            l.id = TRY(db::get_text(row, 0));
            l.stato.numero = TRY(db::get_i64(row, 1));
            l.stato.data = TRY(db::get_opt_text(row, 2));
            return l;
        }));
    // Lets a payment be recognised by its statement even when its stored contract key is missing
    // or differs.
    std::set<std::string> ids;
    for (const Letto& l : letti) ids.insert(l.id);
    // An issued statement is listed with what its certificate printed, there or not: those of
    // the account, and those of the contract's statements (numbered after every bill's own).
    std::map<std::int64_t, StatoEmesso> per_numero;
    const std::string contratto = TRY(contratto_del_computo(conn, computo_id));
    const std::string progetto = TRY(load_computo(conn, computo_id)).project_id;
    // `letti` is sorted by number, so the first hit is the lowest contract statement; 0 stands for
    // none and switches off the number test below.
    std::int64_t primo_del_contratto = 0;
    for (const Letto& l : letti)
        if (TRY(load_sal(conn, l.id)).contratto) {
            primo_del_contratto = l.stato.numero;
            break;
        }
    for (const PagamentoRegistrato& p : TRY(pagamenti_del_progetto(conn, progetto))) {
        // A payment belongs to the account by contract key, by statement, or by number. If the
        // contract's statements begin at 6, payment 7 belongs even with its statement gone, while
        // payment 4 of an unrelated bill does not.
        const bool del_conto = p.contratto_id == std::optional<std::string>(contratto) ||
                               (p.sal_id && ids.contains(*p.sal_id)) ||
                               (primo_del_contratto > 0 && p.sal_numero >= primo_del_contratto);
        // `emplace` keeps the entry already there, so of two payments with one number the one
        // issued earlier is listed.
        if (del_conto && p.sal_numero <= numero)
            per_numero.emplace(p.sal_numero, StatoEmesso{p.sal_numero, p.sal_data, p.maturato});
    }
    for (const Letto& l : letti) {
        // Skips the computation too: `maturato_stato` runs only for statements without a listed
        // payment.
        if (per_numero.contains(l.stato.numero)) continue;
        StatoEmesso s = l.stato;
        s.importo = TRY(maturato_stato(conn, l.id));
        per_numero.emplace(s.numero, std::move(s));
    }
    std::vector<StatoEmesso> stati;
    stati.reserve(per_numero.size());
    for (auto& [n, s] : per_numero) stati.push_back(std::move(s));
    return stati;
}

// Takes the rows of all the counted bills as one set, so the discount is rounded once for the
// whole contract and not bill by bill.
Result<ContrattoProgetto> load_contratto_progetto(sqlite3* conn, std::string_view project_id) {
    const Project project = TRY(load_project(conn, project_id));
    const std::vector<VoceLavori> voci = TRY(db::query_all(
        conn,
        "SELECT r.qty, r.prezzo_unitario, r.sicurezza, r.incidenza_mdo FROM righe_computo r "
        "JOIN computi c ON c.id = r.computo_id WHERE c.project_id=?1 AND c.nel_qe = 1 "
        "ORDER BY c.posizione, r.posizione, r.rowid",
        {project_id}, [](const db::Row& row) -> Result<VoceLavori> {
            VoceLavori v;
            v.importo = calc_importo_quantita(TRY(db::get_f64(row, 0)), TRY(db::get_f64(row, 1)));
            v.sicurezza = TRY(db::get_flag(row, 2));
            v.incidenza_mdo = TRY(db::get_f64(row, 3));
            return v;
        }));
    ContrattoProgetto out;
    out.ribasso = ribasso_progetto(project);
    out.importi = calc_importi_lavori(voci, out.ribasso);
    return out;
}

// Splits the discounted contract by VAT rate so that the parts add up to the net of the whole.
// Each rate's discount is rounded on its own and the sum can miss the contract's by some cents, so
// the difference goes to one rate.
Result<std::vector<ImponibileAliquota>> load_imponibili_contratto(sqlite3* conn,
                                                                  std::string_view project_id) {
    const Ribasso ribasso = ribasso_progetto(TRY(load_project(conn, project_id)));
    // Without a discount the plain sums by rate are already the taxable amounts.
    if (!con_ribasso(ribasso)) return sum_importi_per_aliquota(conn, project_id);
    struct VoceAliquota {
        double aliquota = 0.0;
        VoceLavori voce;
    };
    // The rows of the contract, as `load_contratto_progetto` takes them, each with its rate.
    const std::vector<VoceAliquota> righe = TRY(db::query_all(
        conn,
        "SELECT COALESCE(r.iva, p.iva_default), r.qty, r.prezzo_unitario, r.sicurezza, "
        "r.incidenza_mdo FROM righe_computo r JOIN computi c ON c.id = r.computo_id "
        "JOIN projects p ON p.id = c.project_id WHERE c.project_id=?1 AND c.nel_qe = 1 "
        "ORDER BY c.posizione, r.posizione, r.rowid",
        {project_id}, [](const db::Row& row) -> Result<VoceAliquota> {
            VoceAliquota v;
            v.aliquota = TRY(db::get_f64(row, 0));
            v.voce.importo =
                calc_importo_quantita(TRY(db::get_f64(row, 1)), TRY(db::get_f64(row, 2)));
            v.voce.sicurezza = TRY(db::get_flag(row, 3));
            v.voce.incidenza_mdo = TRY(db::get_f64(row, 4));
            return v;
        }));
    std::vector<VoceLavori> tutte;
    // Rates group by exact value and come out in ascending order. Nearly equal rates stay apart
    // here; `imponibile_per` joins those within 0.001 of a VAT sum's rate.
    std::map<double, std::vector<VoceLavori>> per_aliquota;
    tutte.reserve(righe.size());
    for (const VoceAliquota& r : righe) {
        tutte.push_back(r.voce);
        per_aliquota[r.aliquota].push_back(r.voce);
    }
    const ImportiLavori contratto = calc_importi_lavori(tutte, ribasso);

    struct Quota {
        double aliquota = 0.0;
        ImportiLavori importi;
    };
    std::vector<Quota> quote;
    double ribassi = 0.0;
    std::size_t maggiore = 0;
    for (const auto& [aliquota, voci] : per_aliquota) {
        Quota q{aliquota, calc_importi_lavori(voci, ribasso)};
        // A rate whose works come to zero gets no entry. Skipping it before `maggiore` is set
        // keeps that index in line with `quote`.
        if (q.importi.lavori == 0.0) continue;
        ribassi += q.importi.ribasso;
        // The largest discountable amount takes the rounding difference, where it weighs least.
        // The comparison is strict, so on a tie the lower rate keeps it.
        if (quote.empty() || q.importi.soggetto > quote[maggiore].importi.soggetto)
            maggiore = quote.size();
        quote.push_back(q);
    }
    std::vector<ImponibileAliquota> out;
    out.reserve(quote.size());
    // Two rates with 100.04 subject each at 10 per cent give 10.00 and 10.00, but the whole 200.08
    // gives 20.01, so `resto` is 0.01. The first rate then has 90.03 taxable and the second 90.04,
    // together the contract's net of 180.07.
    const double resto = round_importo(contratto.ribasso - ribassi, 2);
    for (std::size_t i = 0; i < quote.size(); ++i) {
        const double ribasso_quota =
            round_importo(quote[i].importi.ribasso + (i == maggiore ? resto : 0.0), 2);
        out.emplace_back(quote[i].aliquota,
                         round_importo(quote[i].importi.lavori - ribasso_quota, 2));
    }
    return out;
}
