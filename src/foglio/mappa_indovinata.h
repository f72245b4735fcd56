// The column mapping a sheet suggests, from its header's words and from what its rows hold.
//
// Owns: `indovina_mappa`.
// Guarantees: (1) the header is the first row that is not empty, or a later one of the first few
// when that names the description or the price; a column whose header names the description is
// never taken for another field; (2) a field its header does not name is guessed from the
// contents of the rows below it; (3) `headerRows` never skips a row that reads as an item or as a
// heading; (4) the decimal point is proposed only when the price texts use it and never the comma;
// (5) reading only: the grid is not changed and nothing is stored.
#pragma once

#include "foglio/foglio.h"
#include "foglio/righe_prezzario.h"

// The mapping proposed for the sheet that `foglio` holds: its columns, header rows, decimal mark,
// structure of the rows and, for a hierarchical list, the levels of headings written in capitals
// (at least 1). `sheet` is the sheet read, none for delimited text.
ColumnMapping indovina_mappa(const FoglioLetto& foglio);
