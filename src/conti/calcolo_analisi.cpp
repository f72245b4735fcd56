/*
 * Builds a unit price in steps, each starting from the rounded result of the one before:
 * components, direct cost, general expenses, profit, price.
 */
#include "conti/calcolo_analisi.h"

#include "importi/importi.h"

CalcoloAnalisi compute_analisi(std::span<const AnalisiComponente> components,
                               double spese_generali_pct, double utile_pct) {
    double diretto = 0.0;
    double lavoro = 0.0;
    for (const AnalisiComponente& c : components) {
        const double importo = calc_importo(c.quantita, c.prezzo_unitario);
        diretto += importo;
        // Labour is also part of the direct cost, so it is reported as a share and not added to
        // the price again.
        if (c.tipo == "manodopera") lavoro += importo;
    }
    CalcoloAnalisi r;
    r.costo_diretto = round_importo(diretto, 2);
    r.manodopera = round_importo(lavoro, 2);
    // With a direct cost of 100.00 and 15 and 10 percent, expenses are 15.00, profit 11.50 and the
    // price 126.50.
    r.spese_generali = calc_importo_pct(r.costo_diretto, spese_generali_pct);
    // Profit is charged on the direct cost plus the general expenses, itself rounded first.
    r.utile = calc_importo_pct(round_importo(r.costo_diretto + r.spese_generali, 2), utile_pct);
    r.prezzo = round_importo(r.costo_diretto + r.spese_generali + r.utile, 2);
    r.incidenza_manodopera_pct =
        r.costo_diretto > 0.0 ? r.manodopera / r.costo_diretto * 100.0 : 0.0;
    return r;
}
