// A code written over several columns whose leading parts a list prints once, on the first row of
// each group ("1.01" | "2" | "a", then "" | "" | "b"): the rows below take them as that row wrote
// them.
//
// Owns: `PartiCodice`.
// Guarantees: (1) only a code of two columns or more is touched, and only the leading columns of
// a row that writes a later part; (2) a leading part written on a row is the one the rows below
// take, and the deeper leading parts it had are forgotten (a new chapter's first article starts
// afresh); (3) a row of one text alone (a title, a note) changes nothing; (4) a new
// sheet carries nothing over.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "foglio/foglio.h"
#include "foglio/righe_prezzario.h"

class PartiCodice {
  public:
    explicit PartiCodice(const ColumnMapping& mapping);
    // Each row in order: its empty leading code cells take the group's parts.
    void riga(RigaFoglio& row);
    // The rows of another sheet follow.
    void foglio();

  private:
    std::vector<std::size_t> colonne_;               // the code's columns, when more than one
    std::vector<std::optional<CellaFoglio>> parti_;  // the last part written in each of them
};
