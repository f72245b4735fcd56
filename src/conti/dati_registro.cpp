#include "conti/dati_registro.h"

#include "conti/contratto.h"

#include <utility>

#include "conti/catena.h"
#include "conti/dati_sal.h"
#include "conti/libretto_misure.h"
#include "conti/pagamenti.h"
#include "conti/tipo_atto.h"
#include "db/load.h"
#include "i18n/i18n.h"
#include "importi/importi.h"

namespace {

constexpr const char* kNessunSal = "per il conto finale serve almeno uno stato di avanzamento";

// The last statement of a bill: its id, number and date.
struct UltimoSal {
    std::string id;
    std::int64_t numero = 0;
    std::optional<std::string> data;
    std::string computo_id;  // read only where the query gives it
};

}  // namespace

Result<std::vector<RigaContabile>> load_righe_contabili(sqlite3* conn, std::string_view sal_id) {
    return db::query_all(
        conn,
        "SELECT r.codice, r.descrizione, r.um, r.prezzo, r.qta_eseguita, r.qta_totale, "
        "COALESCE(r.a_corpo, c.a_corpo) "
        "FROM sal_righe r JOIN sal s ON s.id = r.sal_id JOIN computi c ON c.id = s.computo_id "
        "WHERE r.sal_id=?1 ORDER BY r.posizione",
        {sal_id}, [](const db::Row& row) -> Result<RigaContabile> {
            RigaContabile r;
            r.codice = TRY(db::get_opt_text(row, 0));
            r.descrizione = TRY(db::get_text(row, 1));
            r.um = TRY(db::get_opt_text(row, 2));
            r.primo = TRY(db::get_f64(row, 3));
            r.secondo = TRY(db::get_f64(row, 4));
            r.qta_totale = TRY(db::get_f64(row, 5));
            r.a_corpo = TRY(db::get_flag(row, 6));
            return r;
        });
}

namespace {

// A row measured in the book cites the pages its lines are on, up to the statement's day: "Scavo
// — libretto pag. 1, 2". The rows come in the order `load_righe_contabili` reads them.
Status cita_libretto(sqlite3* conn, const Sal& sal, DatiRegistro& d) {
    const auto libretto =
        TRY(quantita_libretto_sal(conn, sal.id, data_contabile(sal.data, sal.created_at)));
    if (libretto.empty()) return {};
    const std::vector<std::string> ids = TRY(db::query_all(
        conn,
        "SELECT r.id FROM sal_righe r JOIN sal s ON s.id = r.sal_id JOIN computi c ON c.id = "
        "s.computo_id WHERE r.sal_id=?1 ORDER BY r.posizione",
        {sal.id}, [](const db::Row& row) { return db::get_text(row, 0); }));
    const Lingua lingua = parse_lingua(d.intestazione.lingua);
    for (std::size_t i = 0; i < ids.size() && i < d.righe.size(); ++i) {
        const auto l = libretto.find(ids[i]);
        if (l == libretto.end() || l->second.pagine.empty()) continue;
        std::string pagine;
        for (const std::int64_t p : l->second.pagine)
            pagine += (pagine.empty() ? "" : ", ") + std::to_string(p);
        d.righe[i].descrizione +=
            " \u2014 " + translate_fmt(lingua, "stampa.reg.libretto", {pagine});
    }
    return {};
}

}  // namespace

Result<DatiRegistro> load_dati_registro(sqlite3* conn, std::string_view sal_id) {
    const Sal sal = TRY(load_sal(conn, sal_id));
    const Computo computo = TRY(load_computo(conn, sal.computo_id));
    const Project project = TRY(load_project(conn, computo.project_id));

    DatiRegistro d;
    d.righe = TRY(load_righe_contabili(conn, sal_id));
    d.stati = TRY(load_stati_netti(conn, sal.computo_id, sal.numero));
    d.importi = TRY(load_importi_stato(conn, sal_id));

    // The chapter comes from the bill row the statement row was copied from, keyed as the bill
    // groups its rows (so "A" and "A\t" are one chapter, as on the bill's papers); the chapters
    // come in the order of their first row, the bill's order, and each counts the rows the
    // statement has a quantity for: a row not executed adds no item (and a chapter of such rows
    // alone is no entry). A row typed inside the statement, or whose bill row is gone, has no
    // chapter.
    db::Statement capitoli = TRY(db::Statement::prepare(
        conn,
        "SELECT CASE WHEN chiave_capitolo(rc.capitolo) = '' THEN '(senza categoria)' ELSE "
        "chiave_capitolo(rc.capitolo) END, COUNT(*), COALESCE(SUM(imp_sal(COALESCE(sr.a_corpo, c.a_corpo), "
        "sr.qta_eseguita, sr.qta_totale, sr.prezzo)),0) FROM sal_righe sr JOIN sal s ON s.id = "
        "sr.sal_id JOIN computi c ON c.id = s.computo_id LEFT JOIN righe_computo rc ON rc.id = "
        "sr.riga_id WHERE sr.sal_id=?1 AND sr.qta_eseguita <> 0 GROUP BY "
        "chiave_capitolo(rc.capitolo) ORDER BY "
        "MIN(sr.posizione), "
        "MIN(sr.rowid)"));
    db::Rows rows = TRY(db::bind_one_param(capitoli, sal_id));
    d.riepilogo = TRY(collect_riepilogo_capitoli(rows));
    if (d.riepilogo.size() < 2) d.riepilogo.clear();

    d.intestazione = build_intestazione_documento(conn, project);
    d.progetto_nome = project.name;
    d.computo_titolo = computo.titolo;
    d.data = sal.data;
    d.numero = sal.numero;
    TRY(cita_libretto(conn, sal, d));
    if (sal.contratto) {
        // The register books what the certificate pays: the day-work too.
        const DatiSal dati = TRY(load_dati_sal(conn, sal_id));
        d.economie = dati.economie;
        d.economia = dati.economia;
    }
    return d;
}

Result<DatiContoFinale> load_dati_conto_finale(sqlite3* conn, std::string_view richiesto) {
    // A contract bill whose variant holds statements closes on the variant, over both; an unknown
    // bill stays itself, and is not found below.
    std::string computo_id = TRY(computo_di_chiusura(conn, richiesto));
    const auto leggi_ultimo = [](const db::Row& row) -> Result<UltimoSal> {
        return UltimoSal{
            TRY(db::get_text(row, 0)), TRY(db::get_i64(row, 1)), TRY(db::get_opt_text(row, 2)), {}};
    };
    // A contract bill closes with the project's contract, on its last statement, whatever bill
    // that was made from.
    const std::vector<UltimoSal> del_contratto = TRY(db::query_all(
        conn,
        "SELECT s.id, s.numero, s.data, s.computo_id FROM sal s JOIN computi a ON a.id = "
        "s.computo_id JOIN computi b ON b.project_id = a.project_id WHERE b.id = ?1 AND "
        "b.contratto <> 0 ORDER BY s.numero DESC, s.created_at DESC LIMIT 1",
        {computo_id}, [&](const db::Row& row) -> Result<UltimoSal> {
            UltimoSal u = TRY(leggi_ultimo(row));
            u.computo_id = TRY(db::get_text(row, 3));
            return u;
        }));
    const bool contratto_intero =
        !del_contratto.empty() && TRY(load_sal(conn, del_contratto.front().id)).contratto;
    if (contratto_intero) computo_id = del_contratto.front().computo_id;
    const Computo computo = TRY(load_computo(conn, computo_id));
    const Project project = TRY(load_project(conn, computo.project_id));

    const std::vector<UltimoSal> ultimi =
        contratto_intero
            ? del_contratto
            : TRY(db::query_all(conn,
                                std::string(kCatenaSql) +
                                    "SELECT id, numero, data FROM sal WHERE computo_id IN catena "
                                    "ORDER BY numero DESC LIMIT 1",
                                {computo_id}, leggi_ultimo));
    if (ultimi.empty()) return fail(AppError::not_found(kNessunSal));
    const UltimoSal& ultimo = ultimi.front();

    DatiContoFinale d;
    d.righe = TRY(load_righe_contabili(conn, ultimo.id));
    d.stati = TRY(load_stati_netti(conn, computo_id, ultimo.numero));
    d.importi = TRY(load_importi_stato(conn, ultimo.id));

    // The final account takes the place of every payment not yet made: it deducts what the
    // issued certificates of its contract paid, each once, as the ledger recorded them (their
    // statements there or not), and the whole advance, so that its balance is what is left of
    // the works.
    const std::string contratto = TRY(contratto_del_computo(conn, computo_id));
    const std::vector<PagamentoRegistrato> pagati =
        contratto_intero ? TRY(pagamenti_del_progetto(conn, project.id))
                         : TRY(pagamenti_del_contratto(conn, contratto));
    for (const PagamentoRegistrato& p : pagati) {
        d.pagamenti.push_back(
            {p.sal_numero, p.nome_file, p.emesso_il, p.acconto, p.recupero, p.maturato});
        d.anticipazione_recuperata = round_importo(d.anticipazione_recuperata + p.recupero, 2);
    }
    if (contratto_intero)
        d.economia = totale_economie(TRY(load_economie_sal(conn, project, ultimo.numero)));
    if (project.anticipazione_pct > 0.0) {
        const RecuperoAnticipazione r =
            contratto_intero
                ? TRY(calc_recupero_contratto(
                      conn, TRY(load_sal(conn, ultimo.id)), project,
                      FigureDelSal{
                          round_importo(d.importi.eseguito.netto + d.economia, 2),
                          TRY(maturato_precedenti(
                              conn, TRY(stati_precedenti(conn, project.id, ultimo.numero)))),
                          d.importi.contratto.netto}))
                : TRY(calc_recupero_anticipazione(conn, computo_id, ultimo.numero,
                                                  project.anticipazione_pct));
        // A later issued certificate than the last statement there (a copy restored from
        // before it) granted the advance its record holds.
        if (!pagati.empty() && pagati.back().sal_numero > ultimo.numero) {
            if (pagati.back().anticipazione > 0.0) d.anticipazione = pagati.back().anticipazione;
        } else if (r.pct > 0.0 && r.anticipazione > 0.0) {
            // A bill outside the contract that paid the advance has none of its own to deduct.
            d.anticipazione = r.anticipazione;
        }
    }

    d.atti = TRY(db::query_all(
        conn,
        "SELECT tipo, data, oggetto FROM dl_atti WHERE project_id=?1 ORDER BY COALESCE(data,''), "
        "posizione",
        {computo.project_id}, [](const db::Row& row) -> Result<AttoVicenda> {
            AttoVicenda a;
            a.titolo = titolo_tipo_atto(TRY(db::get_text(row, 0)));
            a.data = TRY(db::get_opt_text(row, 1));
            a.oggetto = TRY(db::get_text(row, 2));
            return a;
        }));

    d.intestazione = build_intestazione_documento(conn, project);
    d.progetto_nome = project.name;
    d.computo_titolo = computo.titolo;
    d.data_chiusura = ultimo.data;
    d.numero_chiusura = ultimo.numero;
    return d;
}

double importo_riga_contabile(const RigaContabile& r) {
    return calc_importo_sal(r.a_corpo, qta_di(r), r.qta_totale, prezzo_di(r));
}

double somma_importi_righe(const std::vector<RigaContabile>& righe) {
    double somma = 0.0;
    for (const RigaContabile& r : righe) somma += importo_riga_contabile(r);
    return somma;
}

ImportiContoFinale calc_importi_conto_finale(const DatiContoFinale& dati) {
    ImportiContoFinale i;
    i.economia = dati.economia;
    i.ammontare = round_importo(dati.importi.eseguito.netto + dati.economia, 2);
    i.anticipazione = dati.anticipazione;
    i.pagamenti = dati.pagamenti;
    double acconti = 0.0;
    for (const PagamentoEmesso& p : dati.pagamenti) acconti += p.importo;
    i.acconti = round_importo(acconti, 2);
    if (dati.anticipazione)
        i.da_recuperare = round_importo(*dati.anticipazione - dati.anticipazione_recuperata, 2);
    i.saldo = round_importo(i.ammontare - dati.anticipazione.value_or(0.0) - i.acconti, 2);
    if (!(i.saldo < 0)) return i;
    // The paid statement worth most: the works closing below it are the first cause.
    const PagamentoEmesso* piu_alto = nullptr;
    for (const PagamentoEmesso& p : dati.pagamenti)
        if (!piu_alto || p.lavori > piu_alto->lavori) piu_alto = &p;
    if (piu_alto && piu_alto->lavori > i.ammontare) {
        i.cause.push_back(CausaNegativo::Calo);
        i.calo_sal = piu_alto->numero;
        i.calo = round_importo(piu_alto->lavori - i.ammontare, 2);
    }
    if (i.da_recuperare.value_or(0.0) > 0) i.cause.push_back(CausaNegativo::Anticipazione);
    if (i.cause.empty()) i.cause.push_back(CausaNegativo::Acconti);
    return i;
}

Result<std::optional<PropostaSaldo>> proposta_rata_saldo(sqlite3* conn, std::string_view project_id,
                                                         double penale) {
    const std::vector<std::string> ultimi = TRY(db::query_all(
        conn,
        "SELECT s.computo_id FROM sal s JOIN computi c ON c.id = s.computo_id WHERE c.project_id "
        "= ?1 ORDER BY s.created_at DESC, s.numero DESC, s.rowid DESC LIMIT 1",
        {project_id}, [](const db::Row& row) { return db::get_text(row, 0); }));
    if (ultimi.empty()) return std::optional<PropostaSaldo>();
    const DatiContoFinale conto = TRY(load_dati_conto_finale(conn, ultimi.front()));
    PropostaSaldo p;
    p.computo = conto.computo_titolo;
    p.numero = conto.numero_chiusura;
    p.saldo = calc_importi_conto_finale(conto).saldo;
    p.penale = round_importo(penale, 2);
    p.rata = round_importo(p.saldo - p.penale, 2);
    return std::optional<PropostaSaldo>(p);
}
