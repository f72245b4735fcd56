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

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foglio/foglio.h"
#include "foglio/righe_prezzario.h"

// The mapping proposed for the sheet that `foglio` holds: its columns, header rows, decimal mark,
// structure of the rows and, for a hierarchical list, the levels of headings written in capitals
// (at least 1). `sheet` is the sheet read, none for delimited text.
ColumnMapping indovina_mappa(const FoglioLetto& foglio);

// The chapter levels of a hierarchical list, judged over all its rows as they are read: for each
// chapter, how many levels of its headings from the outermost are written in capitals; the
// depth that most chapters write (at least 1), so that one chapter skipping a level does not
// change it for the others.
class LivelliCapitolo {
  public:
    void riga(std::string_view codice, std::string_view testo, bool prezzata);
    std::size_t livelli() const;

  private:
    struct Riga {
        std::string capitolo;  // the key of its outermost heading; its own for a chapter
        std::size_t livello = 1;
        bool maiuscole = false;
        bool intestazione = false;
    };
    std::unordered_map<std::string, std::size_t> per_chiave_;
    std::vector<Riga> righe_;
};
