// A header written over two rows, as publishers print a group of columns: an upper cell merged
// across the columns it heads ("Prezzo unitario (€)", "Incidenze %"), a lower row naming each
// ("2024 | 2025", "Manodopera | Sicurezza"), and the other columns' headers merged down both rows.
//
// Owns: `intestazione_su_due_righe`.
// Guarantees: (1) only a lower row that is plainly part of the header is joined: it holds short
// texts or years alone, every one under a header's text of the upper row (its own, or the merged
// one on its left), and beside them it leaves empty what the upper row heads alone; a title above
// a one-row header, or a first row of items, is never joined; (2) each column reads its upper text
// first, then its lower ("Prezzo unitario (€) 2025").
#pragma once

#include <optional>

#include "foglio/foglio.h"

// The one header the two rows make, each column's texts joined by a blank; none when `sotto` is
// not the lower row of a header over `sopra`.
std::optional<RigaFoglio> intestazione_su_due_righe(const RigaFoglio& sopra,
                                                    const RigaFoglio& sotto);
