#include "conti/dati_sal.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "conti/catena.h"
#include "conti/contratto.h"
#include "conti/pagamenti.h"
#include "conti/quote_subappalto.h"
#include "core/json.h"
#include "db/load.h"
#include "importi/importi.h"
#include "text/white_space.h"

namespace {

// The last day on which a statement may still have its advance recovery suspended, in the
// ISO form that sorts like the calendar.
constexpr std::string_view kFineFinestraSospensione = "2026-12-31";

Result<DatiSalRiga> read_dati_sal_riga(const db::Row& row) {
    DatiSalRiga r;
    r.codice = TRY(db::get_opt_text(row, 0));
    r.descrizione = TRY(db::get_text(row, 1));
    r.um = TRY(db::get_opt_text(row, 2));
    r.prezzo = TRY(db::get_f64(row, 3));
    r.qta_eseguita = TRY(db::get_f64(row, 4));
    r.qta_totale = TRY(db::get_f64(row, 5));
    r.riga_id = TRY(db::get_opt_text(row, 6));
    r.sicurezza = TRY(db::get_flag(row, 7));
    r.incidenza_mdo = TRY(db::get_f64(row, 8));
    r.a_corpo = TRY(db::get_flag(row, 9));
    r.capitolo = TRY(db::get_opt_text(row, 10));
    return r;
}

// One statement of the history walked by the advance recovery.
struct StatoStorico {
    std::string id;
    double totale = 0.0;     // net works to date, in cents
    double contratto = 0.0;  // the net contract amount of the statement's rows, in cents
    bool sospeso_chiesto = false;
    std::optional<std::string> data;
    std::string computo_id;
    std::int64_t numero = 0;
    std::optional<PagamentoRegistrato> pagato;  // its certificate's figures, when issued
};

Result<StatoStorico> read_stato_storico(const db::Row& row) {
    StatoStorico s;
    s.id = TRY(db::get_text(row, 0));
    s.sospeso_chiesto = TRY(db::get_flag(row, 1));
    s.data = TRY(db::get_opt_text(row, 2));
    s.computo_id = TRY(db::get_text(row, 3));
    s.numero = TRY(db::get_i64(row, 4));
    return s;
}

}  // namespace

bool check_limite_sospensione(const std::optional<std::string>& data) {
    if (!data || data->size() < kFineFinestraSospensione.size()) return true;
    // Bytes, not characters: std::string_view compares its chars as unsigned bytes.
    return std::string_view(*data).substr(0, kFineFinestraSospensione.size()) <=
           kFineFinestraSospensione;
}

Result<bool> progetto_pnrr_del_computo(sqlite3* conn, std::string_view computo_id) {
    db::Statement stmt = TRY(db::Statement::prepare(
        conn,
        "SELECT COALESCE(p.pnrr,0) FROM computi c JOIN projects p ON p.id=c.project_id "
        "WHERE c.id=?1"));
    db::Rows rows = TRY(db::bind_one_param(stmt, computo_id));
    std::optional<db::Row> row = TRY(rows.next());
    if (!row) return false;
    return TRY(db::get_i64(*row, 0)) != 0;
}

Result<RecuperoAnticipazione> calc_recupero_anticipazione(sqlite3* conn,
                                                          std::string_view computo_id,
                                                          std::int64_t numero, double pct) {
    if (!(pct > 0.0)) return RecuperoAnticipazione{};
    const std::string contratto = TRY(contratto_del_computo(conn, computo_id));
    const Computo computo = TRY(load_computo(conn, computo_id));
    // The advance is paid once in a project: a bill outside the contract that certified it
    // first grants none.
    if (TRY(anticipazione_altrove(conn, computo.project_id, contratto)))
        return RecuperoAnticipazione{};
    const bool pnrr = TRY(progetto_pnrr_del_computo(conn, computo_id));
    // The statements of the contract bill and of its variants are one history: a variant
    // recovers the advance where its contract bill stopped.
    db::Statement stmt = TRY(db::Statement::prepare(
        conn,
        std::string(kCatenaSql) +
            "SELECT s.id, s.recupero_sospeso, s.data, s.computo_id, s.numero FROM sal s WHERE "
            "s.computo_id IN catena AND s.numero <= ?2 ORDER BY s.numero"));
    std::vector<StatoStorico> esistenti =
        TRY(db::query_all(stmt, {computo_id, numero}, read_stato_storico));
    // What was paid is the ledger's: an issued statement counts with the figures its certificate
    // printed, there or not (deleted, or missing from a restored copy); the others are worked
    // out from their rows.
    std::map<std::int64_t, StatoStorico> storia;
    for (const PagamentoRegistrato& p : TRY(pagamenti_del_contratto(conn, contratto))) {
        const bool questo = !esistenti.empty() && esistenti.back().numero == numero &&
                            p.sal_id == esistenti.back().id;
        if (p.sal_numero > numero || (p.sal_numero == numero && !questo)) continue;
        StatoStorico s;
        s.numero = p.sal_numero;
        s.totale = p.maturato;
        s.pagato = p;
        storia.emplace(p.sal_numero, std::move(s));
    }
    for (StatoStorico& s : esistenti) {
        if (storia.contains(s.numero)) continue;
        const ImportiStato importi = TRY(load_importi_stato(conn, s.id));
        s.totale = importi.eseguito.netto;
        s.contratto = importi.contratto.netto;
        storia.emplace(s.numero, std::move(s));
    }

    double precedente = 0.0;
    double recuperato = 0.0;
    double anticipata = 0.0;
    RecuperoAnticipazione out;
    out.pct = pct;
    std::size_t i = 0;
    for (const auto& [n, s] : storia) {
        const bool ultimo = ++i == storia.size();
        double recupero = 0.0;
        bool sospeso = false;
        if (s.pagato) {
            anticipata = s.pagato->anticipazione;
            recupero = s.pagato->recupero;
            sospeso = s.pagato->sospeso;
            recuperato = round_importo(s.pagato->recuperato - recupero, 2);
        } else {
            sospeso = s.sospeso_chiesto && check_limite_sospensione(s.data) && !pnrr;
            const double delta = round_importo(s.totale - precedente, 2);
            // The advance is recovered up to what was advanced and no further: the statement
            // that would pass it recovers only what is left (works grown past the contract).
            // The advance was paid once, on the contract: a variant does not grant another, so
            // it stays the one of the contract bill's statements.
            if (s.computo_id == contratto) anticipata = calc_importo_pct(s.contratto, pct);
            const double da_recuperare = round_importo(anticipata - recuperato, 2);
            recupero = sospeso ? 0.0 : std::min(calc_importo_pct(delta, pct), da_recuperare);
        }
        if (ultimo) {
            out.recupero = recupero;
            out.sospeso = sospeso;
            out.anticipazione = anticipata;
            out.recuperato_prima = recuperato;
        }
        recuperato = round_importo(recuperato + recupero, 2);
        precedente = s.totale;
    }
    // What suspensions left owed, never beyond the advance; the per-statement rounding can
    // leave a cent too.
    const double dovuto = std::min(calc_importo_pct(precedente, pct), out.anticipazione);
    out.residuo = std::max(0.0, round_importo(dovuto - recuperato, 2));
    return out;
}

double aliquota_riga_corpo(const DatiSalRiga& riga, double contrattuale) {
    return contrattuale == 0
               ? 0
               : calc_importo_quantita(riga.qta_totale, riga.prezzo) / contrattuale * 100;
}

double eseguito_riga_corpo(const DatiSalRiga& riga) {
    return percentuale_corpo(riga.qta_eseguita, riga.qta_totale);
}

double importo_riga_sal(const DatiSalRiga& riga) {
    return calc_importo_sal(riga.a_corpo, riga.qta_eseguita, riga.qta_totale, riga.prezzo);
}

bool sal_a_sezioni(const DatiSal& dati) {
    if (!dati.economie.empty()) return true;
    const auto corpo = [](const DatiSalRiga& r) { return r.a_corpo; };
    return std::any_of(dati.righe.begin(), dati.righe.end(), corpo) &&
           !std::all_of(dati.righe.begin(), dati.righe.end(), corpo);
}

SvincoloGaranzia calc_svincolo_garanzia(double garanzia, double maturato,
                                        double importo_contrattuale) {
    if (!(garanzia > 0.0) || !(importo_contrattuale > 0.0)) return {};
    const double avanzamento = std::clamp(maturato / importo_contrattuale * 100.0, 0.0, 100.0);
    // The release follows the progress of the works up to the legal limit of 80 %.
    const double quota = std::min(avanzamento / 100.0, 0.8);
    return {avanzamento, round_importo(garanzia * quota, 2)};
}

Ritenuta ritenuta_progetto(const Project& project) {
    Ritenuta r;
    if (!project.ritenuta_pct) return r;
    r.pct = *project.ritenuta_pct;
    r.propria = true;
    if (project.ritenuta_rif && !trim_white_space(*project.ritenuta_rif).empty())
        r.riferimento = std::string(trim_white_space(*project.ritenuta_rif));
    return r;
}

double netto_ritenute(double importo, double ritenuta_pct) {
    return calc_importo_pct(importo, 100.0 - ritenuta_pct);
}

namespace {

template <class Importo>
ImportiLavori importi_righe(const DatiSal& dati, Importo importo) {
    std::vector<VoceLavori> voci;
    voci.reserve(dati.righe.size());
    for (const DatiSalRiga& r : dati.righe)
        voci.push_back({importo(r), r.sicurezza, r.incidenza_mdo});
    return calc_importi_lavori(voci, dati.ribasso);
}

}  // namespace

ImportiLavori importi_lavori_sal(const DatiSal& dati) {
    return importi_righe(dati, [](const DatiSalRiga& r) { return importo_riga_sal(r); });
}

ImportiLavori importi_contratto_sal(const DatiSal& dati) {
    return importi_righe(
        dati, [](const DatiSalRiga& r) { return calc_importo_quantita(r.qta_totale, r.prezzo); });
}

namespace {

// The chain of a statement's payment at a retention of `ritenuta_pct` per cent: both the
// certificate and the short private statement are this chain.
ImportiCertificato catena_importi(const DatiSal& dati, double ritenuta_pct) {
    ImportiCertificato c;
    c.lavori = importi_lavori_sal(dati);
    c.contratto = importi_contratto_sal(dati);
    c.importo_contrattuale = c.contratto.netto;
    // The rule rounds the sum of cent amounts, clearing the binary residue (0.2 + 0.7 + 0.1),
    // so that both certificates of one statement print the same retention.
    // Day-work is net of the discount already, by its own rule.
    c.maturato = round_importo(c.lavori.netto + dati.economia, 2);
    c.ritenuta_pct = ritenuta_pct;
    c.ritenute = calc_importo_pct(c.maturato, ritenuta_pct);
    c.netto = round_importo(c.maturato - c.ritenute, 2);
    if (dati.precedenti.size() > 1) {
        double acconti = 0.0;
        for (double p : dati.precedenti) acconti += netto_ritenute(p, ritenuta_pct);
        c.acconti_precedenti = round_importo(acconti, 2);
    } else {
        c.acconti_precedenti = netto_ritenute(dati.totale_precedente, ritenuta_pct);
    }
    c.recupero = dati.recupero;
    c.acconto = round_importo(c.netto - c.acconti_precedenti - c.recupero, 2);
    c.svincolo = calc_svincolo_garanzia(dati.garanzia_importo, c.maturato, c.importo_contrattuale);
    return c;
}

}  // namespace

std::optional<CausaNegativo> causa_negativo_certificato(const DatiSal& dati,
                                                        const ImportiCertificato& c) {
    if (!(c.acconto < 0 || c.recupero < 0)) return std::nullopt;
    if (c.maturato < dati.totale_precedente) return CausaNegativo::Calo;
    if (c.recupero > 0 && round_importo(c.netto - c.acconti_precedenti, 2) >= 0)
        return CausaNegativo::Anticipazione;
    return CausaNegativo::Acconti;
}

ImportiCertificato calc_importi_certificato(const DatiSal& dati) {
    return catena_importi(dati, dati.ritenuta.pct);
}

ImportiCertificato calc_importi_privato(const DatiSal& dati) {
    const bool come_certificato = dati.anticipazione_pct > 0 || dati.ritenuta.propria;
    // Without an advance the recovery is 0 already; the retention is the one left out.
    return catena_importi(dati, come_certificato ? dati.ritenuta.pct : 0.0);
}

Result<DatiSal> load_dati_sal(sqlite3* conn, std::string_view sal_id) {
    const Sal sal = TRY(load_sal(conn, sal_id));
    const Computo computo = TRY(load_computo(conn, sal.computo_id));
    const Project project = TRY(load_project(conn, computo.project_id));

    DatiSal d;
    d.righe = TRY(db::query_all(
        conn,
        "SELECT r.codice, r.descrizione, r.um, r.prezzo, r.qta_eseguita, r.qta_totale, r.riga_id, "
        "COALESCE(rc.sicurezza, 0), COALESCE(rc.incidenza_mdo, 0), COALESCE(r.a_corpo, ?2), CASE WHEN rc.id IS NULL THEN NULL ELSE "
        "chiave_capitolo(rc.capitolo) END FROM sal_righe r LEFT JOIN righe_computo rc ON rc.id = "
        "r.riga_id WHERE r.sal_id=?1 ORDER BY r.posizione, r.rowid",
        {sal_id, computo.a_corpo ? 1 : 0}, read_dati_sal_riga));
    d.intestazione = build_intestazione_documento(conn, project);

    d.ribasso = ribasso_progetto(project);
    d.contratto = sal.contratto;
    RecuperoAnticipazione recupero;
    if (sal.contratto) {
        // One statement of the contract follows the project's statements before it, whatever
        // bill they were made from, and takes the day-work booked up to it.
        const std::vector<StatoPrecedente> precedenti =
            TRY(stati_precedenti(conn, project.id, sal.numero));
        double somma = 0.0;
        for (const StatoPrecedente& p : precedenti) {
            d.precedenti.push_back(p.maturato_pagato ? *p.maturato_pagato
                                                     : TRY(maturato_stato(conn, *p.id)));
            somma += d.precedenti.back();
        }
        d.totale_precedente = round_importo(somma, 2);
        if (d.precedenti.size() < 2) d.precedenti.clear();
        for (const ListaEconomiaSal& l : TRY(load_economie_sal(conn, project, sal.numero))) {
            ListaEconomiaStampata s{l.titolo, l.data, l.sal_numero, {}, l.importo};
            for (const RigaEconomiaSal& r : l.righe)
                s.righe.push_back(
                    {r.tipo, r.descrizione, r.um, r.qty, r.tariffa, r.prezzo, r.importo});
            d.economie.push_back(std::move(s));
        }
        double economia = 0.0;
        for (const ListaEconomiaStampata& l : d.economie) economia += l.importo;
        d.economia = round_importo(economia, 2);
        const FigureDelSal figure{round_importo(importi_lavori_sal(d).netto + d.economia, 2),
                                  d.totale_precedente, importi_contratto_sal(d).netto};
        recupero = TRY(calc_recupero_contratto(conn, sal, project, figure));
    } else {
        d.totale_precedente = TRY(netto_stato_precedente(conn, sal.computo_id, sal.numero));
        recupero = TRY(calc_recupero_anticipazione(conn, sal.computo_id, sal.numero,
                                                   project.anticipazione_pct));
    }

    d.nome_progetto = project.name;
    d.committente = project.client;
    d.titolo_computo = computo.titolo;
    d.data = sal.data;
    d.numero = sal.numero;
    d.quote_subappaltatori =
        TRY(calc_quote_subappaltatori(conn, project.id, d.righe, ribasso_progetto(project)));

    d.a_corpo = computo.a_corpo;
    d.garanzia_importo = project.garanzia_importo;
    d.partite = sal.partite;
    d.ritenuta = ritenuta_progetto(project);
    d.anticipazione_pct = recupero.pct;
    d.recupero = recupero.recupero;
    d.residuo = recupero.residuo;
    d.sospeso = recupero.sospeso;
    d.anticipazione = recupero.anticipazione;
    d.recuperato_prima = recupero.recuperato_prima;
    d.project_id = project.id;
    d.computo_id = computo.id;

    d.sal_id = sal.id;

    // The first issued certificate of this very statement keeps what it printed.
    const std::vector<std::string> stampe = TRY(db::query_all(
        conn,
        "SELECT stampa FROM documenti_emessi WHERE sal_id=?1 AND stampa IS NOT NULL ORDER BY "
        "created_at, rowid LIMIT 1",
        {sal.id}, [](const db::Row& row) { return db::get_text(row, 0); }));
    if (!stampe.empty()) applica_stampa_congelata(d, stampe.front());
    // An issued statement prints again what its certificate paid, whatever came and went since.
    if (const auto pagato = TRY(pagamento_del_sal(conn, sal.id))) {
        // What it deducted is what its certificate deducted: the statements it followed, as
        // long as they still add up to it.
        if (std::abs(d.totale_precedente - pagato->precedente) >= 0.005) d.precedenti.clear();
        d.totale_precedente = pagato->precedente;
        d.recupero = pagato->recupero;
        d.residuo = pagato->residuo;
        d.sospeso = pagato->sospeso;
        d.anticipazione = pagato->anticipazione;
        if (pagato->anticipazione > 0) d.anticipazione_pct = project.anticipazione_pct;
        d.recuperato_prima = round_importo(pagato->recuperato - pagato->recupero, 2);
    }
    return d;
}

namespace {

void scrivi_testo(Json& o, const char* chiave, const std::optional<std::string>& v) {
    o[chiave] = v ? Json(*v) : Json(nullptr);
}

void leggi_testo(const Json& o, const char* chiave, std::optional<std::string>& v) {
    const auto it = o.find(chiave);
    if (it == o.end()) return;
    if (it->is_null())
        v.reset();
    else if (it->is_string())
        v = it->get<std::string>();
}

// The same for a text that is never empty in `d`: only a stored text replaces it.
void leggi_testo(const Json& o, const char* chiave, std::string& v) {
    std::optional<std::string> letto;
    leggi_testo(o, chiave, letto);
    if (letto) v = std::move(*letto);
}

// The header's optional texts under their keys in the recorded text.
constexpr std::pair<const char*, std::optional<std::string> IntestazioneDocumento::*>
    kCampiIntestazione[] = {
        {"ente", &IntestazioneDocumento::ente},
        {"committente", &IntestazioneDocumento::committente},
        {"oggetto", &IntestazioneDocumento::oggetto},
        {"cup", &IntestazioneDocumento::cup},
        {"cig", &IntestazioneDocumento::cig},
        {"rup", &IntestazioneDocumento::rup},
        {"dl", &IntestazioneDocumento::dl},
        {"esecutore", &IntestazioneDocumento::esecutore},
        {"luogo", &IntestazioneDocumento::luogo},
};

}  // namespace

std::string stampa_congelata(const DatiSal& d) {
    Json o = Json::object();
    for (const auto& [chiave, campo] : kCampiIntestazione)
        scrivi_testo(o, chiave, d.intestazione.*campo);
    o["lingua"] = d.intestazione.lingua;
    o["nomeProgetto"] = d.nome_progetto;
    scrivi_testo(o, "committenteProgetto", d.committente);
    o["titoloComputo"] = d.titolo_computo;
    scrivi_testo(o, "ritenutaRif", d.ritenuta.riferimento);
    o["garanzia"] = d.garanzia_importo;
    // The day its statement accounted the measurements book up to: the book stays frozen up to
    // it even where the statement itself is gone (deleted, or missing from a restored copy).
    if (d.data) o["dataSal"] = *d.data;
    return o.dump();
}

void applica_stampa_congelata(DatiSal& d, std::string_view stampa) {
    const auto letto = parse_json(stampa);
    if (!letto || !letto->is_object()) return;
    const Json& o = *letto;
    for (const auto& [chiave, campo] : kCampiIntestazione)
        leggi_testo(o, chiave, d.intestazione.*campo);
    leggi_testo(o, "lingua", d.intestazione.lingua);
    leggi_testo(o, "nomeProgetto", d.nome_progetto);
    leggi_testo(o, "committenteProgetto", d.committente);
    leggi_testo(o, "titoloComputo", d.titolo_computo);
    leggi_testo(o, "ritenutaRif", d.ritenuta.riferimento);
    if (const auto g = o.find("garanzia"); g != o.end() && g->is_number())
        d.garanzia_importo = g->get<double>();
}
