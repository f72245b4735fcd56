/*
 * Turns the stored bills of a project into plain records ready to print, and works out their VAT,
 * works, labour and safety figures. A loader first reads the bill or the project, then the rows in
 * position order, and last copies in the project's header data; a failed step leaves through TRY,
 * so no half-filled record gets out. The measurements book has its own row query, while the other
 * loaders share one query and one mapper. The totals work on loaded rows alone, without the
 * database, and price a row with calc_importo_quantita, so it weighs the same in VAT, works and
 * labour.
 */
#include "export/dati_computo.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "db/load.h"
#include "db/readers.h"
#include "db/sqlite.h"

// The order of the selected columns is a contract with map_riga_stampa, which reads them by
// number: a column added or moved here must be moved there too. The left joins keep a row that has
// no price-list item, with a NULL prezzario. A list named "Opere" with year 2023 comes out as
// "Opere 2023", while one already named "Opere 2023" is left as it is.
const char* const kQueryRigheStampa =
    "SELECT rc.codice, rc.descrizione, rc.um, rc.qty, rc.prezzo_unitario, rc.capitolo,\n"
    "       rc.incidenza_mdo, rc.sicurezza, rc.iva,\n"
    // The year is added only when the name does not already carry it.
    "       CASE WHEN pz.nome IS NULL THEN NULL\n"
    "            WHEN pz.anno IS NULL OR pz.nome LIKE '%' || pz.anno THEN pz.nome\n"
    "            ELSE pz.nome || ' ' || pz.anno END AS prezzario,\n"
    "       rc.sic_voce\n"
    "FROM righe_computo rc\n"
    "LEFT JOIN voci_prezzo vp ON vp.id = rc.voce_prezzo_id\n"
    "LEFT JOIN prezzari  pz ON pz.id = vp.prezzario_id\n"
    "WHERE rc.computo_id=?1 ORDER BY rc.posizione";

Result<RigaStampa> map_riga_stampa(const db::Row& row) {
    RigaStampa r;
    r.codice = TRY(db::get_opt_text(row, 0));
    r.descrizione = TRY(db::get_text(row, 1));
    r.um = TRY(db::get_opt_text(row, 2));
    r.qty = TRY(db::get_f64(row, 3));
    r.prezzo_unitario = TRY(db::get_f64(row, 4));
    r.capitolo = TRY(db::get_opt_text(row, 5));
    r.incidenza_mdo = TRY(db::get_f64(row, 6));
    r.sicurezza = TRY(db::get_flag(row, 7));
    r.iva = TRY(db::get_opt_f64(row, 8));
    r.prezzario = TRY(db::get_opt_text(row, 9));
    r.sic_voce = db::or_default(db::get_opt_text(row, 10), std::optional<std::string>());
    return r;
}

Result<DatiProgetto> load_computi_qe(sqlite3* conn, std::string_view project_id) {
    const Project project = TRY(load_project(conn, project_id));
    struct IdTitolo {
        std::string id;
        std::string titolo;
    };
    // The ids and titles are read into memory first, so this query is finished before the row
    // queries start.
    const std::vector<IdTitolo> computi =
        TRY(db::query_all(conn,
                          "SELECT id, titolo FROM computi WHERE project_id=?1 AND nel_qe=1 "
                          "ORDER BY posizione, titolo",
                          {project_id}, [](const db::Row& row) -> Result<IdTitolo> {
                              return IdTitolo{TRY(db::get_text(row, 0)), TRY(db::get_text(row, 1))};
                          }));
    DatiProgetto dati;
    dati.nome = project.name;
    // Prepared once and run again for each bill with that bill's id bound to ?1, which spares
    // parsing the same SQL per bill.
    db::Statement righe = TRY(db::Statement::prepare(conn, kQueryRigheStampa));
    for (const IdTitolo& c : computi) {
        ComputoStampa computo;
        computo.titolo = c.titolo;
        computo.righe = TRY(db::query_all(righe, {c.id}, map_riga_stampa));
        dati.computi.push_back(std::move(computo));
    }
    dati.intestazione = build_intestazione_documento(conn, project);
    dati.committente = project.client;
    dati.luogo = project.location;
    dati.iva_default = project.iva_default;
    dati.split_payment = project.split_payment;
    return dati;
}

Result<DatiComputoDoc> load_righe_computo_doc(sqlite3* conn, std::string_view computo_id) {
    const Computo computo = TRY(load_computo(conn, computo_id));
    const Project project = TRY(load_project(conn, computo.project_id));
    DatiComputoDoc dati;
    dati.progetto = project.name;
    dati.titolo = computo.titolo;
    dati.righe = TRY(db::query_all(conn, kQueryRigheStampa, {computo_id}, map_riga_stampa));
    dati.intestazione = build_intestazione_documento(conn, project);
    dati.committente = project.client;
    dati.luogo = project.location;
    dati.iva_default = project.iva_default;
    dati.split_payment = project.split_payment;
    return dati;
}

// Column 0 is the id here, so the code starts at 1, one place later than in map_riga_stampa. The
// measurement lines stay empty until load_libretto fills them, using the id to find them.
Result<RigaLibrettoLetta> read_riga_libretto(const db::Row& row) {
    RigaLibrettoLetta r;
    r.id = TRY(db::get_text(row, 0));
    r.riga.codice = TRY(db::get_opt_text(row, 1));
    r.riga.descrizione = TRY(db::get_text(row, 2));
    r.riga.um = TRY(db::get_opt_text(row, 3));
    r.riga.qty = TRY(db::get_f64(row, 4));
    r.riga.prezzo_unitario = TRY(db::get_f64(row, 5));
    return r;
}

Result<std::vector<Misura>> collect_misure(db::Statement& stmt, std::string_view riga_id) {
    return db::query_all(stmt, {riga_id}, db::read_misura);
}

Result<DatiLibretto> load_libretto(sqlite3* conn, std::string_view computo_id) {
    const Computo computo = TRY(load_computo(conn, computo_id));
    const Project project = TRY(load_project(conn, computo.project_id));
    std::vector<RigaLibrettoLetta> lette =
        TRY(db::query_all(conn,
                          "SELECT id, codice, descrizione, um, qty, prezzo_unitario FROM "
                          "righe_computo\nWHERE computo_id=?1 ORDER BY posizione",
                          {computo_id}, read_riga_libretto));
    // One statement serves all the rows, bound again to each row's id by collect_misure.
    db::Statement misure = TRY(
        db::Statement::prepare(conn, "SELECT * FROM misure WHERE riga_id=?1 ORDER BY posizione"));
    DatiLibretto dati;
    dati.progetto = project.name;
    dati.titolo = computo.titolo;
    dati.righe.reserve(lette.size());
    // Taken by non-const reference because the finished row, with its texts and lines, is moved
    // into the result at the end of each pass.
    for (RigaLibrettoLetta& letta : lette) {
        // The quantity of a line is worked out here from its factors, while the row's own qty
        // stays the stored one; the two are not compared.
        for (const Misura& m : TRY(collect_misure(misure, letta.id)))
            letta.riga.misure.push_back({m.descrizione, m.parti, m.lung, m.larg, m.hpeso,
                                         m.negativo, calc_quantita_misura(fattori_misura(m))});
        dati.righe.push_back(std::move(letta.riga));
    }
    dati.intestazione = build_intestazione_documento(conn, project);
    return dati;
}

namespace {

// The VAT groups of every row of `liste`, one set: rows grouped by rate (rates closer than 1e-9
// share the group the first of them made), highest rate first, the VAT of each group taken on
// its taxable amount rounded to cents, so a floating running sum cannot tip a half cent.
std::vector<GruppoIva> gruppi_iva(const std::vector<const std::vector<RigaStampa>*>& liste,
                                  double iva_default) {
    struct Somma {
        double aliquota;
        double somma;
    };
    std::vector<Somma> gruppi;
    for (const std::vector<RigaStampa>* righe : liste)
        for (const RigaStampa& r : *righe) {
            // Only an absent rate takes the default: a row with a stored rate of 0 keeps 0 and
            // goes into the 0 group.
            const double aliquota = r.iva.value_or(iva_default);
            const double importo = calc_importo_quantita(r.qty, r.prezzo_unitario);
            // The comparison is with the rate that opened the group, which later rows do not
            // shift, so the order of the rows decides which of two nearly equal rates is shown.
            auto it = std::find_if(gruppi.begin(), gruppi.end(), [&](const Somma& g) {
                return std::fabs(g.aliquota - aliquota) < 1e-9;
            });
            if (it != gruppi.end())
                it->somma += importo;
            else
                gruppi.push_back({aliquota, importo});
        }
    std::stable_sort(gruppi.begin(), gruppi.end(),
                     [](const Somma& a, const Somma& b) { return a.aliquota > b.aliquota; });
    std::vector<GruppoIva> out;
    out.reserve(gruppi.size());
    for (const Somma& g : gruppi) {
        // Amounts of 0.10 and 0.20 add up to 0.30000000000000004 in floating point; rounding
        // brings the sum back to 0.30 before the percentage is taken, so the VAT agrees with the
        // printed taxable amount.
        const double imponibile = round_importo(g.somma, 2);
        out.push_back({g.aliquota, imponibile, calc_importo_pct(imponibile, g.aliquota)});
    }
    return out;
}

// Adds the VAT of the groups, not of the rows, so the total matches the group lines a document
// shows. No groups give 0.
double somma_iva(const std::vector<GruppoIva>& gruppi) {
    double totale = 0;
    for (const GruppoIva& g : gruppi) totale += g.iva;
    return round_importo(totale, 2);
}

}  // namespace

// Wraps the bill's rows as a list of one, so a single bill and a whole project go through the same
// grouping.
std::vector<GruppoIva> group_iva_per_aliquota(const DatiComputoDoc& dati) {
    return gruppi_iva({&dati.righe}, dati.iva_default);
}

// Rounds once, after the last row; rounding the running sum at each step could drift from the
// taxable amounts of the VAT groups. No rows give 0.
double totale_lavori_righe(const std::vector<RigaStampa>& righe) {
    double lavori = 0;
    for (const RigaStampa& r : righe) lavori += calc_importo_quantita(r.qty, r.prezzo_unitario);
    return round_importo(lavori, 2);
}

// The two figures are independent and can overlap: a safety row with an amount of 200 and a labour
// share of 30 adds 60 to the labour and the full 200 to the safety costs.
QuoteLavori quote_lavori_righe(const std::vector<RigaStampa>& righe) {
    QuoteLavori q;
    for (const RigaStampa& r : righe) {
        const double importo = calc_importo_quantita(r.qty, r.prezzo_unitario);
        q.manodopera += calc_importo_pct(importo, r.incidenza_mdo);
        if (r.sicurezza) q.sicurezza += importo;
    }
    q.manodopera = round_importo(q.manodopera, 2);
    q.sicurezza = round_importo(q.sicurezza, 2);
    return q;
}

double sum_iva_computo(const DatiComputoDoc& dati) {
    return somma_iva(group_iva_per_aliquota(dati));
}

// The bills are pooled before grouping, which can differ from adding up their separate VATs. Two
// bills of 0.03 each at 22 percent give 0.0066, so 0.01 each and 0.02 in all, while the pooled
// 0.06 gives 0.0132, so 0.01.
double sum_iva_progetto(const DatiProgetto& dati) {
    // Holds pointers into `dati`, so no row is copied; they are used only within this call.
    std::vector<const std::vector<RigaStampa>*> liste;
    liste.reserve(dati.computi.size());
    for (const ComputoStampa& c : dati.computi) liste.push_back(&c.righe);
    return somma_iva(gruppi_iva(liste, dati.iva_default));
}
