// Rows without a code that go on with the item above them: told by the row itself (a note
// opening "N.B.", "Nel prezzo", "Sono compresi" …) or by the whole list, where every run of such
// rows under an item is followed by an item that carries a text of its own (a list exported with
// each text cut into rows of a fixed length).
//
// Owns: `apre_nota`, `apre_con_codice`, `puo_intestare`, `TestiAPezzi`.
// Guarantees: (1) only rows right under an item with a price (or under rows that go on with it)
// are weighed: a blank row or a title between them sets them apart; (2) a run of rows is a
// piece of the text above when the next coded row carries a text of its own
// (`voce_di_testo_proprio`), a heading of the items below when the next coded row's text is a
// fragment ("serie leggera:", "diametro 60 mm"); runs of titles alone (`titolo_di_gruppo`)
// weigh nothing; (3) the list reads as pieces when at least `kPezziMinimi` runs do and the runs
// that read as headings are at most one in ten of them; (4) rows are taken one at a time and no
// text is kept.
#pragma once

#include <cstddef>
#include <string_view>

// Whether a row's text opens a note on the item above it: "N.B.", "Nota", "Nel prezzo", "Sono
// compresi", "Sono esclusi", "Compreso", "Escluso" (any gender and number), "È compreso" …
bool apre_nota(std::string_view testo);

// Whether a row right under a coded row, in a list cut into pieces, may still head the items
// below rather than go on with the text above (`sopra`, its end is enough): it opens with a code
// ("1.02 - Murature"), or it is a short title in mixed case announcing nothing after a text that
// closes and announces nothing (":") ("Pavimenti e rivestimenti"), where the list does not set
// its titles apart by capitals or style (`titoli_a_parte`). The next coded row tells which.
bool puo_intestare(std::string_view testo, std::string_view sopra, bool titoli_a_parte);

// Whether a text opens with a code: a first word of figures with letters or separators.
bool apre_con_codice(std::string_view testo);

// The runs that must read as pieces before a whole list is read so.
inline constexpr std::size_t kPezziMinimi = 3;

// The judgement over a whole list, fed every row in order.
class TestiAPezzi {
  public:
    // A row: with a code or not, with a price or not, its text; `titolo` when the sheet sets it
    // apart as a title (capitals, style). A row with neither a code nor a text nor a price is
    // blank.
    void riga(bool codice, bool prezzata, std::string_view testo, bool titolo);
    // Whether the rows without a code under the items are pieces of their texts.
    bool a_pezzi() const;
    std::size_t pezzi() const { return pezzi_; }
    std::size_t teste() const { return teste_; }

  private:
    bool sotto_voce_ = false;  // the rows so far stand right under an item with a price
    bool in_corsa_ = false;    // a run of rows without a code is open under it
    bool solo_titoli_ = true;  // that run holds only texts written as titles
    std::size_t pezzi_ = 0, teste_ = 0;
};
