// The chapters of a bill as its papers close them: the rows grouped as the bill editor groups
// them, each chapter's subtotal and its share of the works.
//
// Owns: `CapitoloComputo`, `capitoli_computo`, `nome_capitolo` and `quota_capitolo`.
// Guarantees: (1) one grouping for screen and paper: a row's chapter is its trimmed key
// (db/capitolo.h), chapters come in the order of their first row and keep their rows in row
// order; (2) a subtotal is the sum of its rows' amounts rounded to the cent, the sum the editor
// shows beside the chapter.
#pragma once

#include <string>
#include <vector>

#include "export/dati_computo.h"
#include "i18n/lingua.h"

struct CapitoloComputo {
    std::string chiave;  // the trimmed chapter; empty for the rows without one
    std::vector<const RigaStampa*> righe;
    double importo = 0;  // the rows' amounts summed, rounded to cents
};

// The chapters of `righe`; none when no row has a chapter (such a bill prints as a flat list).
// The rows point into `righe`, which must outlive the result.
std::vector<CapitoloComputo> capitoli_computo(const std::vector<RigaStampa>& righe);

// The chapter's printed name: its key, or the editor's name for the rows without one.
std::string nome_capitolo(const CapitoloComputo& capitolo, Lingua lingua);

// The share of `importo` in the works `lavori`, in percent; 0 when the works are not above 0.
double quota_capitolo(double importo, double lavori);
