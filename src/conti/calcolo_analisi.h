// The analysed price: how the components of an analysis make its unit price.
//
// Owns: `CalcoloAnalisi`, `compute_analisi`.
// Guarantees: (1) every amount is exact decimal arithmetic rounded to cents with ties away from
// zero, once per component, once per total, once per percentage and once on the price, so the
// three parts of the price are whole cents; (2) no I/O, no failure: no components, or a direct
// cost of 0 or less, give a labour share of 0 rather than a division by zero.
#pragma once

#include <span>

#include "db/records_prezzari.h"

struct CalcoloAnalisi {
    double costo_diretto = 0.0;
    double manodopera = 0.0;
    double spese_generali = 0.0;
    double utile = 0.0;
    double prezzo = 0.0;
    double incidenza_manodopera_pct = 0.0;  // labour over direct cost, in percent, not rounded
};

// The figures of an analysis with `components` (in position order) and its two percentages.
// Only the type spelled exactly "manodopera" is labour; every component is direct cost.
CalcoloAnalisi compute_analisi(std::span<const AnalisiComponente> components,
                               double spese_generali_pct, double utile_pct);
