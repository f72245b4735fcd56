// The rows of a price list handed to the items' assembly with what a row alone does not say: the
// chapter a title row or the sheet names, and the code and text of an article over its variants.
//
// Owns: `RigheInVoci`.
// Guarantees: (1) rows are taken in order, at most one held back (an article row without a price,
// until the next row tells whether variants follow it); (2) with `capitolo_da_titoli` a row of one
// text alone and no price is no item: it names the chapter of the items below it, until the next;
// (3) the chapter of a title or of the sheet is given only to rows with none of their own, and
// the headings of a hierarchical list still name theirs; (4) a row with a price whose code is a
// bare letter or number, under a row whose longer code has no price, takes that code in front
// with the mapping's separator and, outside a hierarchical list, its text before its own; that
// article row is then no item; a hierarchical list reads the article as the heading it becomes;
// a variant's code written whole under its article ("E01001a" under "E01001") is kept as written;
// (5) in a list of rows, a text alone without a code nor a price heads the coded items below it
// (their texts open with it), never the item before, up to the next such text or title.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "foglio/righe_prezzario.h"
#include "foglio/struttura_prezzario.h"

class RigheInVoci {
  public:
    RigheInVoci(const ColumnMapping& mapping, ComposizioneVoci& voci);
    // The sheet the next rows stand on.
    void foglio(const std::string& nome);
    // `numero` is the row's number in its sheet, from 1.
    void riga(RigaLetta r, std::size_t numero);
    // After the last row (then `ComposizioneVoci::fine`).
    void fine();

  private:
    void avanti(RigaLetta r, std::size_t numero);
    void rilascia();

    const ColumnMapping& m_;
    ComposizioneVoci& voci_;
    std::string capitolo_titolo_, capitolo_foglio_;
    // The last article row: its code and text while variants may follow it.
    std::optional<std::string> articolo_codice_;
    std::string articolo_testo_;
    std::optional<RigaLetta> trattenuta_;  // the article row held back
    // In a list of rows, the text of a row without a code nor a price above coded items: it opens
    // their texts, up to the next such text or title.
    std::string testa_;
    std::size_t numero_trattenuta_ = 0;
};
