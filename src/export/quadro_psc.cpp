#include "export/quadro_psc.h"

#include <utility>

#include "crono/carica.h"
#include "crono/interferenze.h"
#include "db/rows.h"
#include "export/dati_computo.h"
#include "importi/importi.h"
#include "text/iso_date.h"

namespace {

constexpr std::int64_t kSecondiGiorno = 86400;

// The dated works of every bill of the project, bill by bill in position order: the lines of
// each schedule that are not chapters and have both days.
Result<std::vector<LavorazioneDatata>> lavorazioni_datate(sqlite3* conn,
                                                          std::string_view project_id) {
    const std::vector<std::string> computi =
        TRY(db::query_all(conn, "SELECT id FROM computi WHERE project_id=?1 ORDER BY posizione",
                          {project_id}, [](const db::Row& row) { return db::get_text(row, 0); }));
    std::vector<LavorazioneDatata> lavori;
    for (const std::string& computo : computi) {
        const Cronoprogramma crono = TRY(load_cronoprogramma(conn, computo));
        for (const VoceCrono& v : crono.voci)
            if (!v.capitolo && v.inizio && v.fine)
                lavori.push_back({v.id, v.numero, v.descrizione, *v.inizio, *v.fine});
    }
    return lavori;
}

// The costs, the man-days and the verdict. The sums run in floating point and are rounded once;
// the man-days divide the rounded labour cost, and the threshold is compared after rounding.
void calcola_costi_psc(QuadroPsc& quadro, const DatiPsc& dati, const DatiProgetto& progetto) {
    double manodopera = 0;
    double sicurezza = 0;
    for (const ComputoStampa& c : progetto.computi) {
        for (const RigaStampa& r : c.righe) {
            const double importo = calc_importo_quantita(r.qty, r.prezzo_unitario);
            if (r.sicurezza)
                sicurezza += importo;
            else
                manodopera += calc_importo_pct(importo, r.incidenza_mdo);
        }
    }
    quadro.manodopera = round_importo(manodopera, 2);
    quadro.costi_sicurezza = round_importo(sicurezza, 2);
    quadro.uomini_giorno.reset();
    if (quadro.manodopera > 0 && dati.costo_orario > 0 && dati.ore_giorno > 0)
        quadro.uomini_giorno =
            round_importo(quadro.manodopera / dati.costo_orario / dati.ore_giorno, 1);
    if (dati.piu_imprese)
        quadro.notifica = "psc.notifica.a";
    else if (quadro.uomini_giorno && *quadro.uomini_giorno >= kSogliaUominiGiorno)
        quadro.notifica = "psc.notifica.c";
    else
        quadro.notifica = "psc.notifica.no";
}

}  // namespace

std::string data_iso_psc(std::int64_t giorno) {
    return format_data_iso(giorno * kSecondiGiorno);
}

Result<QuadroPsc> compute_quadro_psc(sqlite3* conn, std::string_view project_id) {
    const DatiPsc dati = TRY(load_dati_psc(conn, project_id));
    std::vector<LavorazioneDatata> lavori = TRY(lavorazioni_datate(conn, project_id));

    QuadroPsc quadro;
    quadro.lavorazioni_con_date = static_cast<std::int64_t>(lavori.size());
    quadro.interferenze = interferenze_lavorazioni(lavori);
    if (const auto peggiore = giorno_peggiore(lavori)) {
        quadro.giorno_peggiore = data_iso_psc(peggiore->giorno);
        quadro.lavorazioni_quel_giorno = peggiore->lavorazioni;
    }
    quadro.lavorazioni = std::move(lavori);

    const DatiProgetto progetto = TRY(load_computi_qe(conn, project_id));
    calcola_costi_psc(quadro, dati, progetto);
    return quadro;
}
