/*
 * Builds one summary per subcontract by reading its entrusted rows and turning each into a rounded
 * share. The shares feed two results: plain sums of safety and labour, and the breakdown under the
 * project's discount from `calc_importi_lavori`. One prepared query is reused for all the
 * subcontracts.
 */
#include "conti/quadro_subappalti.h"

#include "conti/quote_subappalto.h"
#include "db/load.h"
#include "db/readers.h"
#include "importi/importi.h"
#include "text/iso_date.h"

namespace {

struct RigaAffidata {
    double importo = 0.0;
    double quota = 0.0;
    bool sicurezza = false;
    double incidenza = 0.0;
};

Result<RigaAffidata> read_riga_affidata(const db::Row& row) {
    RigaAffidata r;
    r.importo = TRY(db::get_f64(row, 0));
    r.quota = TRY(db::get_f64(row, 1));
    r.sicurezza = TRY(db::get_flag(row, 2));
    r.incidenza = TRY(db::get_f64(row, 3));
    return r;
}

// Days from `da` to `a`, when both are valid dates.
std::optional<std::int64_t> giorni_tra(const std::optional<std::string>& da,
                                       const std::optional<std::string>& a) {
    if (!da || !a) return std::nullopt;
    const auto inizio = parse_data_iso(*da);
    const auto fine = parse_data_iso(*a);
    if (!inizio || !fine) return std::nullopt;
    // Signed: a start three days before the sending gives -3, which the caller also counts as
    // short notice.
    return *fine - *inizio;
}

}  // namespace

Result<std::vector<QuadroSubappalto>> quadro_subappalti(sqlite3* conn,
                                                        std::string_view project_id) {
    const std::vector<Subappalto> subappalti = TRY(load_subappalti_progetto(conn, project_id));
    // Leaves before `load_project`, so an unknown project gives an empty list and not an error
    // from that load.
    if (subappalti.empty()) return std::vector<QuadroSubappalto>{};
    // The contract the subcontracts come out of: its discount applies to their shares too.
    const Ribasso ribasso = ribasso_progetto(TRY(load_project(conn, project_id)));
    db::Statement righe = TRY(db::Statement::prepare(
        conn,
        "SELECT imp(rc.qty, rc.prezzo_unitario), sv.quota_pct, rc.sicurezza, rc.incidenza_mdo "
        "FROM subappalto_voci sv JOIN righe_computo rc ON rc.id = sv.riga_id "
        "WHERE sv.subappalto_id = ?1"));

    std::vector<QuadroSubappalto> out;
    out.reserve(subappalti.size());
    for (const Subappalto& s : subappalti) {
        const std::vector<RigaAffidata> affidate =
            TRY(db::query_all(righe, {s.id}, read_riga_affidata));
        QuadroSubappalto q;
        q.id = s.id;
        q.subappaltatore = s.subappaltatore;
        q.voci = static_cast<std::int64_t>(affidate.size());
        double affidato = 0.0, sicurezza = 0.0, manodopera = 0.0;
        std::vector<VoceLavori> voci;
        voci.reserve(affidate.size());
        for (const RigaAffidata& r : affidate) {
            // A row of 1000.00 at 40 per cent gives 400.00; a stored quota of 150 counts as 100
            // and gives 1000.00.
            const double quota = calc_importo_pct(r.importo, quota_efficace(r.quota));
            voci.push_back({quota, r.sicurezza, r.incidenza});
            // A safety row adds no labour, otherwise its labour would count twice in
            // `senza_ribasso`.
            if (r.sicurezza)
                sicurezza += quota;
            else
                manodopera += calc_importo_pct(quota, quota_efficace(r.incidenza));
            affidato += quota;
        }
        q.affidato = round_importo(affidato, 2);
        q.sicurezza = round_importo(sicurezza, 2);
        q.manodopera = round_importo(manodopera, 2);
        q.senza_ribasso = round_importo(q.sicurezza + q.manodopera, 2);
        q.ribasso = ribasso;
        // Its labour can differ from `q.manodopera`: here labour is set apart only when the
        // project excludes it from the discount, while the sum above takes it in every case.
        q.importi = calc_importi_lavori(voci, ribasso);
        q.diretto = motivo_diretto(s).value_or("");
        q.preavviso = giorni_tra(s.data_trasmissione, s.data_inizio);
        // Without both dates the flag stays false. Exactly 20 days is enough, 19 is short.
        q.preavviso_corto = q.preavviso && *q.preavviso < kPreavvisoMinimo;
        out.push_back(std::move(q));
    }
    return out;
}
