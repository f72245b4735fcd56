// What the reading of a printed list took from one of its pages, as boxes over the page: so that
// a person sees at a glance whether the columns fell right.
//
// Owns: `CampoLetto`, `nome_campo_letto`, `CasellaLetta`, `caselle_lette`.
// Guarantees: (1) every box is told from the page's own printed words, never from the reading's
// rules: a field is boxed where its value stands in the lines of its item's band (from its code's
// line to the next row with a code), so a field stored from the wrong place shows as a box that
// is missing or elsewhere; (2) a line that prints a price past a column gap that no item took, and
// a line that starts with a code that no row opened and no text holds, are boxed as not read;
// (3) nothing is read from the disk: the page and the items are given.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "db/records_prezzari.h"
#include "import_pdf/testo_pdf.h"

enum class CampoLetto { codice, testo, um, prezzo, mdo, sicurezza, capitolo, non_letta };

// "codice", "testo", "um", "prezzo", "mdo", "sicurezza", "capitolo", "nonLetta".
std::string_view nome_campo_letto(CampoLetto campo);

// A box of one field of one item (`riga`: the item's `PostoStampato::riga`), or of a line not read
// (no `riga`).
struct CasellaLetta {
    CampoLetto campo = CampoLetto::testo;
    std::optional<std::size_t> riga;
    CasellaPdf casella;
};

// The boxes of `pagina`, whose first line is line `prima_riga` (from 1) of the whole text the
// items were read from; `righe_codice` holds the lines of every row read with a code
// (`LetturaPdf::righe_codice`). Items without a place are left out.
std::vector<CasellaLetta> caselle_lette(const PaginaStampata& pagina, std::size_t prima_riga,
                                        const std::vector<VoceImportata>& voci,
                                        const std::vector<std::size_t>& righe_codice);
