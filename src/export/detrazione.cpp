/*
 * Works out the tax deduction of a project from its stored deduction settings and its bills. One
 * pass over the rows gathers the amounts and the price sources, then each figure feeds the next:
 * taxable amount and VAT, expense, part within the cap, deduction, instalments.
 */
#include "export/detrazione.h"

#include <algorithm>
#include <cmath>

#include "conti/detrazione.h"
#include "crono/cronoprogramma.h"
#include "export/dati_computo.h"
#include "importi/importi.h"
#include "text/white_space.h"

namespace {

// A negative value, or one that is not a number, counts as 0; then cents.
double non_negativo(double valore) {
    // A NaN needs its own test because `valore < 0` is false for it.
    return round_importo(std::isnan(valore) || valore < 0 ? 0.0 : valore, 2);
}

}  // namespace

Result<QuadroDetrazione> compute_quadro_detrazione(sqlite3* conn, std::string_view project_id) {
    const DatiDetrazione dati = TRY(load_dati_detrazione(conn, project_id));
    const DatiProgetto progetto = TRY(load_computi_qe(conn, project_id));

    QuadroDetrazione q;
    double imponibile = 0;
    double senza_fonte = 0;
    for (const ComputoStampa& c : progetto.computi) {
        double del_computo = 0;
        for (const RigaStampa& r : c.righe) {
            const double importo = calc_importo_quantita(r.qty, r.prezzo_unitario);
            imponibile += importo;
            del_computo += importo;
            const std::string_view fonte =
                r.prezzario ? trim_white_space(*r.prezzario) : std::string_view();
            if (fonte.empty()) {
                ++q.righe_senza_fonte;
                senza_fonte += importo;
                continue;
            }
            ++q.righe_con_fonte;
            if (std::find(q.prezzari.begin(), q.prezzari.end(), fonte) == q.prezzari.end())
                q.prezzari.emplace_back(fonte);
        }
        q.computi.push_back({c.titolo, round_importo(del_computo, 2)});
    }
    q.imponibile = round_importo(imponibile, 2);
    q.iva = sum_iva_progetto(progetto);
    q.importo_senza_fonte = round_importo(senza_fonte, 2);

    q.spesa = non_negativo(dati.con_iva ? round_importo(q.imponibile + q.iva, 2) : q.imponibile);
    q.massimale = non_negativo(dati.massimale);
    // With a cap of 96000, an expense of 120000 gives 96000 here and 24000 in excess. A negative
    // cap has already become 0, so it means no cap.
    q.ammissibile = q.massimale > 0 ? std::min(q.spesa, q.massimale) : q.spesa;
    q.eccedenza = round_importo(q.spesa - q.ammissibile, 2);
    q.aliquota = dati.aliquota;
    q.detrazione = calc_importo_pct(q.ammissibile, dati.aliquota < 0 ? 0.0 : dati.aliquota);

    // A count below 2 becomes 1, which also keeps the division below from meeting zero.
    q.rate = dati.rate < 2 ? 1 : dati.rate;
    const std::int64_t centesimi = intero_saturato(q.detrazione * 100);
    // Whole cents avoid losing any: 100.00 in 3 instalments gives 10000 / 3 = 3333, so 33.33 twice
    // and 10000 - 2 * 3333 = 3334, so 33.34 last.
    const std::int64_t quota = centesimi / q.rate;
    q.rata = static_cast<double>(quota) / 100;
    q.ultima_rata = static_cast<double>(centesimi - (q.rate - 1) * quota) / 100;
    q.anno_dei_valori = kAnnoValoriDetrazione;
    return q;
}
