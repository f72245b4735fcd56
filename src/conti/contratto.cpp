/*
 * Works out what a project's statements have earned, which earlier ones a statement follows, what
 * booked day-work is worth and how much of the advance is recovered. The project's statements are
 * read as one sequence by number, and the figures of a registered payment take precedence over
 * those computed from rows. A contract statement's earnings join works and day-work, and the
 * recovery of the advance walks the sequence using those earnings. Booking day-work is the one
 * step that writes, so it must run before the totals that are to include newly booked lists.
 */
#include "conti/contratto.h"

#include <algorithm>
#include <map>
#include <set>

#include "conti/catena.h"
#include "conti/libretto_misure.h"
#include "conti/pagamenti.h"
#include "conti/ribasso.h"
#include "db/load.h"
#include "db/rows.h"
#include "importi/importi.h"

namespace {

// The kind of a day-work item priced at its list price; every other kind is a tariff.
constexpr std::string_view kMateriale = "materiale";

struct SalDelProgetto {
    std::string id;
    std::string computo_id;
    std::int64_t numero = 0;
    bool contratto = false;
    std::optional<std::string> data;
    std::string created_at;
    // Only the request: `calc_recupero_contratto` decides whether the suspension takes effect.
    bool sospeso_chiesto = false;
};

// The ascending order is relied on by the callers: they stop at the first number too high, let
// later rows replace earlier ones and take the last element as the latest statement. Equal numbers
// fall back on creation time, then on row order.
Result<std::vector<SalDelProgetto>> sal_del_progetto(sqlite3* conn, std::string_view project_id) {
    return db::query_all(
        conn,
        "SELECT s.id, s.computo_id, s.numero, s.contratto, s.data, s.created_at, "
        "s.recupero_sospeso FROM sal s JOIN computi c ON c.id = s.computo_id WHERE c.project_id "
        "= ?1 ORDER BY s.numero, s.created_at, s.rowid",
        {project_id}, [](const db::Row& row) -> Result<SalDelProgetto> {
            SalDelProgetto s;
            s.id = TRY(db::get_text(row, 0));
            s.computo_id = TRY(db::get_text(row, 1));
            s.numero = TRY(db::get_i64(row, 2));
            s.contratto = TRY(db::get_flag(row, 3));
            s.data = TRY(db::get_opt_text(row, 4));
            s.created_at = TRY(db::get_text(row, 5));
            s.sospeso_chiesto = TRY(db::get_flag(row, 6));
            return s;
        });
}

}  // namespace

// Only the end of a chain of variants can qualify, and it must carry the contract mark itself.
Result<std::vector<ComputoDelContratto>> computi_del_contratto(sqlite3* conn,
                                                               std::string_view project_id) {
    return db::query_all(
        conn,
        "SELECT c.id, c.titolo, c.a_corpo FROM computi c WHERE c.project_id = ?1 AND c.contratto "
        "<> 0 AND NOT EXISTS (SELECT 1 FROM computi v WHERE v.computo_variato_id = c.id) ORDER "
        "BY c.posizione, c.titolo, c.rowid",
        {project_id}, [](const db::Row& row) -> Result<ComputoDelContratto> {
            return ComputoDelContratto{TRY(db::get_text(row, 0)), TRY(db::get_text(row, 1)),
                                       TRY(db::get_flag(row, 2))};
        });
}

Result<std::vector<StatoPrecedente>> stati_precedenti(sqlite3* conn, std::string_view project_id,
                                                      std::int64_t numero, bool solo_presenti) {
    const std::vector<SalDelProgetto> tutti = TRY(sal_del_progetto(conn, project_id));
    std::vector<StatoPrecedente> out;
    const SalDelProgetto* ultimo = nullptr;
    // No early exit is needed: with ascending numbers the last match is the latest statement below
    // `numero`.
    for (const SalDelProgetto& s : tutti)
        if (s.numero < numero) ultimo = &s;
    // A contract statement already covers the bills together, so adding those before it would
    // count their works twice. With bill statements 1 and 2 and contract statement 3, number 4
    // follows 3 alone.
    if (ultimo && ultimo->contratto) {
        out.push_back({ultimo->id, ultimo->numero, std::nullopt});
    } else if (ultimo) {
        // Statements of single bills: the latest of each bill's account (a contract bill and the
        // variants that carry it on are one account).
        std::map<std::string, const SalDelProgetto*> per_conto;
        for (const SalDelProgetto& s : tutti) {
            if (s.numero >= numero) break;
            // Ascending order makes the later statement of an account overwrite the earlier. If 1
            // and 2 belong to one account and 3 to another, number 4 follows 2 and 3.
            per_conto[TRY(contratto_del_computo(conn, s.computo_id))] = &s;
        }
        for (const auto& [conto, s] : per_conto) out.push_back({s->id, s->numero, std::nullopt});
    }
    if (solo_presenti) return out;
    // What an issued certificate paid stays paid: a later one whose statement is gone counts
    // in the place of what is there.
    std::int64_t piu_alto = 0;
    // Stays 0 when no statement was found, so a paid certificate with any positive number below
    // `numero` can still stand in.
    for (const StatoPrecedente& p : out) piu_alto = std::max(piu_alto, p.numero);
    std::set<std::string> presenti;
    for (const SalDelProgetto& s : tutti) presenti.insert(s.id);
    const PagamentoRegistrato* sparito = nullptr;
    const std::vector<PagamentoRegistrato> pagati = TRY(pagamenti_del_progetto(conn, project_id));
    for (const PagamentoRegistrato& p : pagati)
        if (p.sal_numero < numero && p.sal_numero > piu_alto &&
            !(p.sal_id && presenti.contains(*p.sal_id)))
            sparito = &p;
    // The paid entry replaces the whole list and has no id, so its ledger amount must be filled
    // in. With statement 2 present and paid statement 3 deleted, number 4 follows 3 alone.
    if (sparito)
        return std::vector<StatoPrecedente>{{std::nullopt, sparito->sal_numero, sparito->maturato}};
    // Entries left here come from statements that exist, so the id is always set.
    for (StatoPrecedente& p : out)
        if (const auto pagato = TRY(pagamento_del_sal(conn, *p.id)))
            p.maturato_pagato = pagato->maturato;
    return out;
}

Result<double> maturato_stato(sqlite3* conn, std::string_view sal_id) {
    const Sal sal = TRY(load_sal(conn, sal_id));
    const double lavori = TRY(load_importi_stato(conn, sal_id)).eseguito.netto;
    // Day-work is added for contract statements only. The lists are taken up to this statement's
    // number, so their total runs to date as the works do.
    if (!sal.contratto) return lavori;
    const Project project =
        TRY(load_project(conn, TRY(load_computo(conn, sal.computo_id)).project_id));
    const double economie = totale_economie(TRY(load_economie_sal(conn, project, sal.numero)));
    return round_importo(lavori + economie, 2);
}

// Each entry needs a ledger amount or an id: the id is read only when the amount is missing.
// Entries obtained with `solo_presenti` carry no ledger amounts, so they are worked out from their
// rows.
Result<double> maturato_precedenti(sqlite3* conn, const std::vector<StatoPrecedente>& precedenti) {
    double somma = 0.0;
    for (const StatoPrecedente& p : precedenti)
        somma += p.maturato_pagato ? *p.maturato_pagato : TRY(maturato_stato(conn, *p.id));
    return round_importo(somma, 2);
}

RegolaEconomia regola_economia(const Project& project) {
    return {project.ribasso_pct, project.economia_spese_generali_pct, project.economia_utile_pct};
}

// At tariff 100, discount 20, overheads 15 and profit 10, a material costs 80. Any other kind gets
// 15 of overheads and 11.50 of profit, and the discount takes 5.30 off those 26.50: 121.20.
double prezzo_economia(std::string_view tipo, double tariffa, const RegolaEconomia& regola) {
    if (tipo == kMateriale) return tariffa * (1.0 - regola.ribasso_pct / 100.0);
    const double spese = tariffa * regola.spese_generali_pct / 100.0;
    const double utile = (tariffa + spese) * regola.utile_pct / 100.0;
    return tariffa + spese + utile - (spese + utile) * regola.ribasso_pct / 100.0;
}

Result<std::vector<ListaEconomiaSal>> load_economie_sal(sqlite3* conn, const Project& project,
                                                        std::int64_t numero) {
    // One joined row: the list's heading, repeated for each of its items, and the item if there is
    // one.
    struct Letta {
        ListaEconomiaSal lista;
        std::optional<RigaEconomiaSal> riga;
    };
    const RegolaEconomia regola = regola_economia(project);
    const std::vector<Letta> lette = TRY(db::query_all(
        conn,
        "SELECT l.id, l.titolo, l.data, s.numero, v.tipo, v.descrizione, v.um, v.qty, v.prezzo, "
        "v.id IS NOT NULL FROM liste_economia l JOIN sal s ON s.id = l.sal_id AND s.contratto <> "
        "0 LEFT JOIN voci_economia v ON v.lista_id = l.id WHERE l.project_id = ?1 AND s.numero "
        "<= ?2 ORDER BY s.numero, l.data, l.posizione, l.rowid, v.posizione, v.rowid",
        {project.id, numero}, [&](const db::Row& row) -> Result<Letta> {
            Letta l;
            l.lista.id = TRY(db::get_text(row, 0));
            l.lista.titolo = TRY(db::get_text(row, 1));
            l.lista.data = TRY(db::get_opt_text(row, 2));
            l.lista.sal_numero = TRY(db::get_i64(row, 3));
            // The left join keeps a list without items as one row whose item columns are null;
            // this flag prevents reading them.
            if (TRY(db::get_flag(row, 9))) {
                RigaEconomiaSal r;
                r.tipo = TRY(db::get_text(row, 4));
                r.descrizione = TRY(db::get_text(row, 5));
                r.um = TRY(db::get_opt_text(row, 6));
                r.qty = TRY(db::get_f64(row, 7));
                r.tariffa = TRY(db::get_f64(row, 8));
                r.prezzo = prezzo_economia(r.tipo, r.tariffa, regola);
                r.importo = calc_importo_quantita(r.qty, r.prezzo);
                l.riga = std::move(r);
            }
            return l;
        }));
    std::vector<ListaEconomiaSal> out;
    for (const Letta& l : lette) {
        // Comparing with the last list alone is enough because the query keeps the rows of a list
        // together; the row id in its order separates lists with equal date and position.
        if (out.empty() || out.back().id != l.lista.id) out.push_back(l.lista);
        if (!l.riga) continue;
        out.back().righe.push_back(*l.riga);
        out.back().importo = round_importo(out.back().importo + l.riga->importo, 2);
    }
    return out;
}

double totale_economie(const std::vector<ListaEconomiaSal>& liste) {
    double somma = 0.0;
    for (const ListaEconomiaSal& l : liste) somma += l.importo;
    return round_importo(somma, 2);
}

// The order of the steps matters: lists of deleted statements are freed first, even when nothing
// can be booked afterwards, then lists dated too late leave the last statement, and finally the
// waiting ones enter it.
Status economie_nei_sal(sqlite3* conn, std::string_view project_id) {
    // A list whose statement is gone waits for the next one.
    TRY(db::execute(conn,
                    "UPDATE liste_economia SET sal_id = NULL WHERE project_id = ?1 AND sal_id IS "
                    "NOT NULL AND sal_id NOT IN (SELECT id FROM sal)",
                    {project_id}));
    const std::vector<SalDelProgetto> tutti = TRY(sal_del_progetto(conn, project_id));
    if (tutti.empty() || !tutti.back().contratto) return {};
    const SalDelProgetto& ultimo = tutti.back();
    // Its certificate issued, what it booked is what it paid.
    if (TRY(pagamento_del_sal(conn, ultimo.id))) return {};
    // The queries below compare this day with the list dates as text, so both must be written in a
    // form that sorts by date.
    const std::string giorno = data_contabile(ultimo.data, ultimo.created_at);
    // With a day of 2024-05-31, a list of that day stays and one of 2024-06-01 is released.
    // Undated lists are released too, and the next update does not take them back.
    TRY(db::execute(conn,
                    "UPDATE liste_economia SET sal_id = NULL WHERE sal_id = ?1 AND (data IS NULL "
                    "OR data > ?2)",
                    {ultimo.id, giorno}));
    // Only unbooked lists are taken, so those held by earlier statements stay where they are.
    TRY(db::execute(conn,
                    "UPDATE liste_economia SET sal_id = ?2 WHERE project_id = ?1 AND sal_id IS "
                    "NULL AND data IS NOT NULL AND data <= ?3",
                    {project_id, ultimo.id, giorno}));
    return {};
}

// Replays the certificates and open statements up to this one, carrying forward the advance and
// the amount already recovered, since each recovery is limited by what the earlier ones left.
Result<RecuperoAnticipazione> calc_recupero_contratto(sqlite3* conn, const Sal& sal,
                                                      const Project& project,
                                                      const std::optional<FigureDelSal>& noto) {
    const double pct = project.anticipazione_pct;
    // Written as a negation so that a NaN percentage also ends here with the empty result.
    if (!(pct > 0.0)) return RecuperoAnticipazione{};
    // Issued certificates from the ledger, open contract statements from their rows, in number
    // order; a statement whose certificate is issued counts once, with the ledger's figures.
    struct Passo {
        std::int64_t numero = 0;
        std::optional<PagamentoRegistrato> pagato;
        const SalDelProgetto* aperto = nullptr;
    };
    const std::vector<PagamentoRegistrato> pagati = TRY(pagamenti_del_progetto(conn, project.id));
    const std::vector<SalDelProgetto> tutti = TRY(sal_del_progetto(conn, project.id));
    std::set<std::string> pagati_id;
    std::vector<Passo> passi;
    for (const PagamentoRegistrato& p : pagati) {
        if (p.sal_numero > sal.numero) continue;
        // Remembered so that the loop over open statements skips it; a payment without a statement
        // id is still a step of its own.
        if (p.sal_id) pagati_id.insert(*p.sal_id);
        passi.push_back({p.sal_numero, p, nullptr});
    }
    for (const SalDelProgetto& s : tutti)
        if (s.contratto && s.numero <= sal.numero && !pagati_id.contains(s.id))
            passi.push_back({s.numero, std::nullopt, &s});
    // A stable sort keeps ledger steps ahead of open ones with the same number, as they were added
    // first.
    std::stable_sort(passi.begin(), passi.end(),
                     [](const Passo& a, const Passo& b) { return a.numero < b.numero; });

    RecuperoAnticipazione out;
    out.pct = pct;
    double recuperato = 0.0;
    double anticipata = 0.0;
    bool concessa = false;  // granted by an issued certificate: it stays as it was paid
    double maturato = 0.0;
    for (const Passo& passo : passi) {
        const bool questo = passo.aperto ? passo.aperto->id == sal.id
                                         : passo.pagato->sal_id == std::optional(sal.id);
        double recupero = 0.0;
        bool sospeso = false;
        if (passo.pagato) {
            // A certificate with no advance leaves the earlier figure standing.
            if (passo.pagato->anticipazione > 0.0) {
                anticipata = passo.pagato->anticipazione;
                concessa = true;
            }
            recupero = passo.pagato->recupero;
            sospeso = passo.pagato->sospeso;
            maturato = passo.pagato->maturato;
        } else {
            const SalDelProgetto& s = *passo.aperto;
            // This statement's own figures, when the caller has them: each is a whole reading
            // of its rows.
            const bool figure = questo && noto.has_value();
            // Until a certificate has granted the advance, each open statement sets it again from
            // its own contract amount.
            if (!concessa)
                anticipata = calc_importo_pct(
                    figure ? noto->contratto : TRY(load_importi_stato(conn, s.id)).contratto.netto,
                    pct);
            sospeso = s.sospeso_chiesto && check_limite_sospensione(s.data) && !project.pnrr;
            maturato = figure ? noto->maturato : TRY(maturato_stato(conn, s.id));
            const double prima =
                figure ? noto->precedente
                       : TRY(maturato_precedenti(
                             conn, TRY(stati_precedenti(conn, project.id, s.numero))));
            const double delta = round_importo(maturato - prima, 2);
            const double da_recuperare = round_importo(anticipata - recuperato, 2);
            // With 20 per cent of 100000 advanced, 30000 of new works recover 6000; if 15000 came
            // back before, only the remaining 5000 is taken.
            recupero = sospeso ? 0.0 : std::min(calc_importo_pct(delta, pct), da_recuperare);
        }
        // Recorded before the running total grows, so `recuperato_prima` excludes this statement's
        // own recovery.
        if (questo) {
            out.recupero = recupero;
            out.sospeso = sospeso;
            out.anticipazione = anticipata;
            out.recuperato_prima = recuperato;
        }
        recuperato = round_importo(recuperato + recupero, 2);
        if (questo) break;
    }
    // What should have come back by now, less what did, this statement included. At 20 per cent,
    // works of 50000 make 10000 due; with 6000 recovered, 4000 remains, for example after a
    // suspension. The due amount never exceeds the advance.
    const double dovuto = std::min(calc_importo_pct(maturato, pct), out.anticipazione);
    out.residuo = std::max(0.0, round_importo(dovuto - recuperato, 2));
    return out;
}
