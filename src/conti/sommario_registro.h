// The summary of the accounts register on one progress statement: the measured works by
// price-list item, the lump-sum works by category (the bill's chapters) with each category's
// share of the lump sum.
//
// Owns: `VoceSommario`, `CategoriaSommario`, `SommarioRegistro` and `calc_sommario_registro`.
// Guarantees: (1) every amount is the sum of the statement's row amounts (`importo_riga_sal`,
// each rounded to cents), so the two sections add up to the statement's works
// (`importi_lavori_sal`) to the cent; (2) each row goes to the section of its own kind
// (`DatiSalRiga::a_corpo`); (3) nothing is read: it is a function of the statement's data.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conti/dati_sal.h"
#include "conti/ribasso.h"

// One price-list item of the measured works: the rows of one code, unit and price summed.
struct VoceSommario {
    std::optional<std::string> codice;
    std::string descrizione;  // the first row's
    std::optional<std::string> um;
    double quantita = 0.0;  // executed from the start of the works, an exact decimal sum
    double importo = 0.0;
};

// One category of the lump-sum works.
struct CategoriaSommario {
    std::string capitolo;    // empty: rows with no chapter
    double contratto = 0.0;  // the category's contract amount
    double aliquota = 0.0;   // its share of the lump sum, per cent (not rounded)
    double eseguito = 0.0;   // the executed share of the category, per cent (not rounded)
    double importo = 0.0;
};

struct SommarioRegistro {
    std::vector<VoceSommario> misura;      // items with a quantity, in the bill's order
    std::vector<CategoriaSommario> corpo;  // every category, in the bill's order
    double totale_misura = 0.0;
    double totale_corpo = 0.0;
    ImportiLavori lavori;  // the statement's works under its discount (`importi_lavori_sal`)
};

// The summary of the statement `dati`. A measured item is keyed by its code, unit and price (a
// row without a code by its description instead) and listed when its quantity or amount is not
// 0; a category is keyed by the row's chapter.
SommarioRegistro calc_sommario_registro(const DatiSal& dati);
