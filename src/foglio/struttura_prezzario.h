// Items that span several rows of a price list, assembled as the rows are read.
//
// Owns: `chiave_codice`, `prefissi_codice`, `ComposizioneVoci`.
// Guarantees: (1) rows are taken one at a time in file order, so a list read row by row is never
// held whole as a grid; (2) items come out in the order of their first row; (3) with the structure
// "righe" the items are exactly those of `parse_riga_prezzario`, row by row; (4) a heading row
// without a price is neither an item nor an invalid one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/records_prezzari.h"
#include "foglio/righe_prezzario.h"

// A code read as its segments joined by "." : the separators ".", "-", "/", "_" and blanks all
// become one "." and empty segments go ("1.01.3.a.1." → "1.01.3.a.1", "A-01 / 2" → "A.01.2").
std::string chiave_codice(std::string_view codice);

// The keys of the codes that head `chiave`, outermost first: its proper prefixes that end at a
// segment boundary ("1.01.3.a.1" → "1", "1.01", "1.01.3", "1.01.3.a"; "1.01.30.1" is not headed
// by "1.01.3").
std::vector<std::string_view> prefissi_codice(std::string_view chiave);

// Turns read rows into items by the mapping's structure:
// - "righe": each row with a code or a description is an item;
// - "continua": a row with a code opens an item that the following rows without a code complete
//   (their texts after a blank, except a price in words; their unit, price and labour share where
//   the item has none); rows before the first code are read one by one;
// - "gerarchica": the rows above an item whose codes head its code are its headings; the outer
//   `livelli_capitolo` of them name its chapter (the deepest of those), the texts of the deeper
//   ones open its description, the nearest is its introduction. A row without a price whose code
//   heads a later one is only a heading; without one below it is an item with "prezzo mancante".
// Items go to `out`, all of them or only the valid ones. `fine` must be called after the last row.
class ComposizioneVoci {
  public:
    ComposizioneVoci(const ColumnMapping& mapping, std::vector<VoceImportata>& out,
                     bool solo_valide);
    void riga(RigaLetta r);
    void fine();
    // The items given so far whose price text ends in the other decimal mark.
    std::size_t prezzi_dubbi() const { return dubbi_; }

  private:
    struct HashTesto {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    // A row with a code, as a heading of the rows below it.
    struct Intestazione {
        std::string testo;                     // its own text, unless an item holds it
        std::size_t voce = std::string::npos;  // the item whose description ends with the text
        std::size_t inizio = 0;                // where the text starts in that description
        std::size_t segnaposto = std::string::npos;  // its item "prezzo mancante", while unheaded
    };

    VoceImportata componi(RigaLetta r);
    void emetti(VoceImportata v);
    void riga_sola(RigaLetta r);
    void riga_continua(RigaLetta r);
    void riga_gerarchica(RigaLetta r);
    std::string_view testo_di(const Intestazione& h) const;

    const ColumnMapping& m_;
    std::vector<VoceImportata>& out_;
    bool solo_valide_;
    std::optional<RigaLetta> aperta_;  // "continua": the item still taking rows
    std::unordered_map<std::string, Intestazione, HashTesto, std::equal_to<>> intestazioni_;
    std::vector<std::size_t> da_togliere_;  // placeholders whose rows turned out to be headings
    std::size_t dubbi_ = 0;
};
