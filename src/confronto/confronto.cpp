#include "confronto/confronto.h"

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

// The grouping is SQLite's own: blanks-only TRIM and ASCII lower(), so the key of a group can be
// finer than the matching key (see `confronta_offerte`). MIN(posizione) is the only min/max
// aggregate, so SQLite takes the bare texts from the group's first row: two runs print the same.
constexpr const char* kSqlVoci =
    "SELECT COALESCE(TRIM(codice),'') AS c, TRIM(descrizione) AS d, COALESCE(TRIM(um),'') AS u, "
    "SUM(qty) AS q, SUM(imp(qty, prezzo_unitario)) AS tot, MIN(posizione) AS p "
    "FROM righe_computo WHERE computo_id=?1 "
    "GROUP BY lower(CASE WHEN TRIM(COALESCE(codice,'')) <> '' THEN TRIM(codice) "
    "ELSE TRIM(descrizione) END) ORDER BY MIN(posizione)";

double prezzo_di(double qty, double totale) {
    return qty == 0 ? 0 : round_importo(totale / qty, 2);
}

Result<VoceOfferta> read_voce(const db::Row& row) {
    VoceOfferta v;
    v.codice = TRY(db::get_text(row, 0));
    v.descrizione = TRY(db::get_opt_text(row, 1)).value_or("");
    v.um = TRY(db::get_text(row, 2));
    v.qty = TRY(db::get_opt_f64(row, 3)).value_or(0);
    v.totale = TRY(db::get_opt_f64(row, 4)).value_or(0);
    v.prezzo = prezzo_di(v.qty, v.totale);
    return v;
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
        VoceOfferta& prima = out[it->second].second;
        prima.qty += v.qty;
        prima.totale += v.totale;
        prima.prezzo = prezzo_di(prima.qty, prima.totale);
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
    return db::query_all(conn, kSqlVoci, {computo_id}, read_voce);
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
            r.importi[t] = calc_importo(v.qty, v.prezzo);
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
