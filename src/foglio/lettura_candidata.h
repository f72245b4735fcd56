// A price list's rows read by one candidate mapping only to count what the reading gives, so that
// the mapping whose reading is best can be proposed.
//
// Owns: `LivelliCapitolo`, `ConteggiCandidata`, `LetturaCandidata`.
// Guarantees: (1) rows are taken one at a time and only counts are kept: no item and no text is
// held, only the keys of the headings above the last code (to tell the codes that nest under
// them) and, in a hierarchical reading, what `LivelliCapitolo` keeps of each code; (2) the items
// are told apart as `ComposizioneVoci` assembles them for the mapping's structure: a heading is no
// item, a row that continues an item or brings its price adds to that item, a row of text alone
// under a heading or an item is never an item; (3) the score grows with the items that have a
// description and a readable price, more with a code and a unit, and with the codes that nest
// under their headings; it falls with each invalid item and each price whose text ends in the
// other decimal mark; (4) the chapter levels of a hierarchical reading are judged over every row
// read; (5) so is whether the rows without a code under the items are pieces of their texts
// (foglio/testi_a_pezzi.h).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foglio/foglio.h"
#include "foglio/righe_prezzario.h"
#include "foglio/testi_a_pezzi.h"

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

// What one reading gives.
struct ConteggiCandidata {
    std::size_t voci = 0;        // items, valid or not
    std::size_t valide = 0;      // with a description and a price that reads
    std::size_t con_codice = 0;  // valid, with a code
    std::size_t con_um = 0;      // valid, with a unit
    std::size_t dubbie = 0;      // whose price text ends in the other decimal mark
    std::size_t annidate = 0;    // rows whose code extends a code without a price met before

    bool operator==(const ConteggiCandidata&) const = default;
};

// One candidate mapping's reading, fed every row of the sheet in order.
class LetturaCandidata {
  public:
    explicit LetturaCandidata(ColumnMapping mapping);
    // `indice` is the row's place in the sheet, from 0: the mapping's header rows are skipped.
    void riga(const RigaFoglio& row, std::size_t indice);
    // After the last row: the open item counted, the chapter levels judged.
    void fine();
    const ConteggiCandidata& conteggi() const { return conti_; }
    long long punteggio() const;
    // The mapping, with the chapter levels judged once `fine` has been called.
    const ColumnMapping& mapping() const { return m_; }

  private:
    enum class Prezzo { assente, leggibile, illeggibile };
    // One row's fields as far as counting needs them; the texts are views into the row.
    struct Campi {
        std::string_view codice, descrizione;
        bool um = false;
        Prezzo prezzo = Prezzo::assente;
        bool dubbio = false;
    };
    // The item being read: what it has so far.
    struct Aperta {
        std::string chiave;  // empty for an item without a code of its own
        bool codice = false, descrizione = false, um = false, dubbio = false;
        Prezzo prezzo = Prezzo::assente;
    };
    Campi campi(const RigaFoglio& row);
    void conta(bool codice, bool descrizione, bool um, Prezzo prezzo, bool dubbio);
    void conta(const Aperta& a);
    void riga_continua(const Campi& c);
    void riga_gerarchica(const Campi& c);
    void chiudi();

    ColumnMapping m_;
    ConteggiCandidata conti_;
    std::optional<Aperta> aperta_;
    // The keys of the codes without a price that head the last code, outermost first.
    std::vector<std::string> catena_;
    std::string capo_;  // the nearest of them
    std::optional<LivelliCapitolo> livelli_;
    std::string codice_numero_, descrizione_numero_, um_numero_;  // the texts of number cells
    std::string chiave_;                                          // the key of the row's code
    std::string codice_unito_;  // a code of several columns, or an article's with its variant
    std::vector<std::size_t> colonne_codice_, colonne_descrizione_;
    // The last article row (a longer code without a price) while variants may follow it, and
    // whether the flat reading counted it as an item.
    std::string articolo_;
    bool articolo_contato_ = false;
    // Whether the rows without a code under the items are pieces of their texts, over every row.
    TestiAPezzi pezzi_;
};
