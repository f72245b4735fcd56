#include "confronto/confronto.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "db/load.h"
#include "db/rows.h"
#include "importi/importi.h"
#include "text/codice.h"
#include "text/white_space.h"

namespace {

// The rows of one bill, trimmed of blanks as SQLite's TRIM does, with their rounded amounts.
// They are grouped here rather than by a GROUP BY: sorting the rows' long descriptions twice (to
// group, then to order the groups) was most of the comparison's time.
constexpr const char* kSqlRighe =
    "SELECT COALESCE(TRIM(codice),''), TRIM(descrizione), COALESCE(TRIM(um),''), "
    "CAST(qty AS REAL), imp(qty, prezzo_unitario), posizione, CAST(prezzo_unitario AS REAL) "
    "FROM righe_computo WHERE computo_id=?1";

double prezzo_di(double qty, double totale) {
    return qty == 0 ? 0 : round_importo(totale / qty, 2);
}

// Adds `v` to the item `prima` that has the same key: quantities and amounts summed (the amounts
// are the bill's own, so the offer's total stays its bill's total), the price kept when both
// have the same, else worked out again from the sums.
void aggiungi_voce(VoceOfferta& prima, const VoceOfferta& v) {
    prima.qty = somma_quantita(prima.qty, v.qty);
    prima.totale = round_importo(prima.totale + v.totale, 2);
    if (v.prezzo_misto || v.prezzo != prima.prezzo) prima.prezzo_misto = true;
    if (prima.prezzo_misto) prima.prezzo = prezzo_di(prima.qty, prima.totale);
}

std::string ascii_minuscole(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// One offer's items with those that fall on one key added together: quantities and amounts
// summed, the price worked out again as for one group. Replacing one by the other would drop
// an amount from the offer's total. Keeps the order of first appearance.
std::vector<std::pair<std::string, VoceOfferta>> unisci_per_chiave(std::vector<VoceOfferta> voci) {
    std::vector<std::pair<std::string, VoceOfferta>> out;
    out.reserve(voci.size());
    std::unordered_map<std::string, std::size_t> posto;
    posto.reserve(voci.size());
    for (VoceOfferta& v : voci) {
        std::string chiave = chiave_confronto(v);
        const auto [it, nuova] = posto.try_emplace(chiave, out.size());
        if (nuova) {
            out.emplace_back(std::move(chiave), std::move(v));
            continue;
        }
        aggiungi_voce(out[it->second].second, v);
    }
    return out;
}

std::string pulito(std::string_view text) {
    return std::string(trim_white_space(text));
}

void calcola_piu_bassa(RigaConfronto& riga) {
    for (std::size_t j = 0; j < riga.prezzi.size(); ++j) {
        if (!riga.prezzi[j]) continue;
        if (!riga.piu_bassa || *riga.prezzi[j] < *riga.prezzi[*riga.piu_bassa]) riga.piu_bassa = j;
    }
}

EsitoOfferta esito_di(const std::vector<RigaConfronto>& righe, std::size_t j, std::string nome) {
    EsitoOfferta e;
    e.nome = std::move(nome);
    double totale = 0;
    double mancante = 0;
    for (const RigaConfronto& r : righe) {
        if (r.importi[j]) {
            totale += *r.importi[j];
            continue;
        }
        ++e.voci_mancanti;
        if (r.piu_bassa) mancante += r.importi[*r.piu_bassa].value_or(0);
    }
    e.totale = round_importo(totale, 2);
    e.valore_mancante = round_importo(mancante, 2);
    e.totale_riallineato = round_importo(e.totale + e.valore_mancante, 2);
    return e;
}

}  // namespace

std::string chiave_confronto(const VoceOfferta& voce) {
    const std::string_view codice = trim_white_space(voce.codice);
    if (!codice.empty()) return ascii_minuscole(codice);
    std::string parole;
    for (std::string_view parola : split_white_space(voce.descrizione)) {
        if (!parole.empty()) parole += ' ';
        parole += parola;
    }
    return minuscole(parole);
}

Result<std::vector<VoceOfferta>> load_voci_offerta(sqlite3* conn, std::string_view computo_id) {
    // A group: its item, the least position of its rows, whose row gives the texts (the first
    // one read among equal positions).
    struct Gruppo {
        VoceOfferta voce;
        double posizione = 0;
    };
    db::Statement stmt = TRY(db::Statement::prepare(conn, kSqlRighe));
    db::Rows rows = TRY(db::bind_one_param(stmt, computo_id));
    std::vector<Gruppo> gruppi;
    std::unordered_map<std::string, std::size_t> posto;
    while (std::optional<db::Row> row = TRY(rows.next())) {
        VoceOfferta v;
        v.codice = TRY(db::get_text(*row, 0));
        v.descrizione = TRY(db::get_text(*row, 1));
        v.um = TRY(db::get_text(*row, 2));
        v.qty = TRY(db::get_f64(*row, 3));
        v.totale = TRY(db::get_opt_f64(*row, 4)).value_or(0);  // NULL: not a number, left out
        const double posizione = TRY(db::get_f64(*row, 5));
        v.prezzo = TRY(db::get_opt_f64(*row, 6)).value_or(0);
        // The key as SQLite's lower() gives it: ASCII letters only.
        std::string chiave = ascii_minuscole(v.codice.empty() ? v.descrizione : v.codice);
        const auto [it, nuovo] = posto.try_emplace(std::move(chiave), gruppi.size());
        if (nuovo) {
            gruppi.push_back({std::move(v), posizione});
            continue;
        }
        Gruppo& g = gruppi[it->second];
        aggiungi_voce(g.voce, v);
        if (posizione < g.posizione) {
            g.posizione = posizione;
            g.voce.codice = std::move(v.codice);
            g.voce.descrizione = std::move(v.descrizione);
            g.voce.um = std::move(v.um);
        }
    }
    std::stable_sort(gruppi.begin(), gruppi.end(),
                     [](const Gruppo& a, const Gruppo& b) { return a.posizione < b.posizione; });
    std::vector<VoceOfferta> voci;
    voci.reserve(gruppi.size());
    for (Gruppo& g : gruppi) voci.push_back(std::move(g.voce));
    return voci;
}

ConfrontoPreventivi confronta_offerte(const std::vector<Offerta>& offerte,
                                      std::vector<std::vector<VoceOfferta>> voci) {
    if (voci.size() != offerte.size()) {
        std::fputs("errore interno: un elenco di voci per ogni offerta\n", stderr);
        std::abort();
    }
    const std::size_t n = offerte.size();
    ConfrontoPreventivi out;
    std::unordered_map<std::string, std::size_t> riga_di;
    for (std::size_t t = 0; t < n; ++t) {
        for (auto& [chiave, v] : unisci_per_chiave(std::move(voci[t]))) {
            const auto [it, nuova] = riga_di.try_emplace(std::move(chiave), out.righe.size());
            if (nuova) {
                RigaConfronto r;
                r.codice = pulito(v.codice);
                r.descrizione = pulito(v.descrizione);
                r.um = pulito(v.um);
                r.qty = v.qty;
                r.prezzi.resize(n);
                r.importi.resize(n);
                out.righe.push_back(std::move(r));
            }
            RigaConfronto& r = out.righe[it->second];
            r.prezzi[t] = v.prezzo;
            // The bill's own amount of the item: its rows' calc_importo, not the price re-rounded.
            r.importi[t] = v.totale;
        }
    }
    for (RigaConfronto& r : out.righe) calcola_piu_bassa(r);
    for (std::size_t j = 0; j < n; ++j) {
        out.esiti.push_back(esito_di(out.righe, j, offerte[j].nome));
        const EsitoOfferta& e = out.esiti.back();
        if (e.voci_mancanti > 0) out.ci_sono_buchi = true;
        if (!out.migliore || e.totale_riallineato < out.esiti[*out.migliore].totale_riallineato)
            out.migliore = j;
    }
    return out;
}

Status richiedi_due_offerte(std::size_t quante) {
    if (quante < 2) return fail(AppError::other("per confrontare servono almeno due preventivi"));
    return {};
}

Result<ConfrontoPreventivi> confronta_computi(sqlite3* conn,
                                              const std::vector<std::string>& computo_ids) {
    TRY(richiedi_due_offerte(computo_ids.size()));
    std::vector<Offerta> offerte;
    std::vector<std::vector<VoceOfferta>> voci;
    for (const std::string& id : computo_ids) {
        const Computo computo = TRY(load_computo(conn, id));
        offerte.push_back({id, computo.titolo});
        voci.push_back(TRY(load_voci_offerta(conn, id)));
    }
    return confronta_offerte(offerte, std::move(voci));
}
