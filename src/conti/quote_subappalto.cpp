#include "conti/quote_subappalto.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "db/load.h"
#include "db/readers.h"
#include "i18n/i18n.h"
#include "importi/importi.h"
#include "text/white_space.h"

namespace {

// Matched by bill row: the first quota of a row wins, as the stored order gives them.
using QuotePerRiga = std::unordered_map<std::string_view, double>;

QuotePerRiga index_quote(const std::vector<QuotaVoce>& quote) {
    QuotePerRiga index;
    index.reserve(quote.size());
    for (const QuotaVoce& q : quote) index.try_emplace(q.riga_id, q.quota_pct);
    return index;
}

QuotaSubappaltatore quota_di(const Subappalto& s, const QuotePerRiga& quote,
                             std::span<const DatiSalRiga> righe,
                             std::span<const double> importi_righe, const Ribasso& ribasso) {
    QuotaSubappaltatore q;
    // The name stays Italian in every document language: it stands for a missing party name,
    // not for a text of the document.
    q.subappaltatore = trim_white_space(s.subappaltatore).empty()
                           ? std::string(translate(Lingua::It, "sub.senzaNome"))
                           : s.subappaltatore;
    q.motivo = motivo_diretto(s);
    q.diretto = q.motivo.has_value();
    if (quote.empty()) return q;
    std::vector<VoceLavori> voci;
    for (std::size_t i = 0; i < righe.size(); ++i) {
        if (!righe[i].riga_id) continue;
        const auto found = quote.find(*righe[i].riga_id);
        if (found == quote.end()) continue;
        const double pct = quota_efficace(found->second);
        if (!(pct > 0.0)) continue;
        // Each row's share is rounded before summing, as it is written row by row on paper.
        voci.push_back(
            {calc_importo_pct(importi_righe[i], pct), righe[i].sicurezza, righe[i].incidenza_mdo});
        ++q.righe;
    }
    // The share of the works is taken as the statement's are: net of the tender discount.
    q.importi = calc_importi_lavori(voci, ribasso);
    q.importo = q.importi.netto;
    return q;
}

}  // namespace

std::optional<std::string> motivo_diretto(const Subappalto& s) {
    if (s.piccola_impresa) return "sub.diretto.a";
    if (s.inadempimento) return "sub.diretto.b";
    if (s.su_richiesta) return "sub.diretto.c";
    return std::nullopt;
}

double quota_efficace(double quota_pct) {
    return std::clamp(quota_pct, 0.0, 100.0);
}

Result<std::vector<Subappalto>> load_subappalti_progetto(sqlite3* conn,
                                                         std::string_view project_id) {
    db::Statement select = TRY(db::Statement::prepare(
        conn, db::with_columns("SELECT {} FROM subappalti WHERE project_id=?1 ORDER BY posizione",
                               db::SUBAPPALTO_COLUMNS)));
    db::Rows rows = TRY(db::bind_one_param(select, project_id));
    return load_subappalti(rows);
}

Result<std::vector<QuotaSubappaltatore>> calc_quote_subappaltatori(
    sqlite3* conn, std::string_view project_id, std::span<const DatiSalRiga> righe,
    const Ribasso& ribasso) {
    const std::vector<Subappalto> subappalti = TRY(load_subappalti_progetto(conn, project_id));
    if (subappalti.empty()) return std::vector<QuotaSubappaltatore>{};

    // The amount executed to date of every row, computed once for all subcontracts.
    std::vector<double> importi_righe;
    importi_righe.reserve(righe.size());
    for (const DatiSalRiga& r : righe) importi_righe.push_back(importo_riga_sal(r));

    db::Statement voci = TRY(db::Statement::prepare(
        conn, "SELECT riga_id, quota_pct FROM subappalto_voci WHERE subappalto_id=?1"));
    std::vector<QuotaSubappaltatore> out;
    out.reserve(subappalti.size());
    for (const Subappalto& s : subappalti) {
        std::vector<QuotaVoce> quote;
        {
            db::Rows rows = TRY(db::bind_one_param(voci, s.id));
            quote = TRY(load_quote_subappalto(rows));
        }
        out.push_back(quota_di(s, index_quote(quote), righe, importi_righe, ribasso));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const QuotaSubappaltatore& a, const QuotaSubappaltatore& b) {
                         if (a.diretto != b.diretto) return a.diretto;
                         if (a.importo != b.importo) return a.importo > b.importo;
                         // std::string compares its chars as unsigned bytes: UTF-8 byte order.
                         return a.subappaltatore < b.subappaltatore;
                     });
    return out;
}
