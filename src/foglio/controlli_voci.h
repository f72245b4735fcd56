// The checks after reading: the items held against what the items of a price list look like,
// apart from the rules that read them, so that a text read wrong is named before it is stored.
//
// Owns: `ControlliVoci`, `chiave_articolo`, `inizia_minuscola`.
// Guarantees: (1) items are taken one at a time in order, and only the current article's counts
// and a few examples are kept, whatever the size of the list; (2) "articoloSenzaTesto" counts the
// items of an article (consecutive codes under one article's: "1.01.2.a", "1.01.2.b"; "E01001a",
// "E01001b") of which at least two, and at least half, open their text in lower case and share no
// heading with another item of the article (a start they have alike that ends in ":", a label,
// or that runs `kPrefissoArticolo` bytes, an article's text): the ends of a sentence whose
// start, the article's text, they do not hold; (3)
// "titoloInCoda" counts the items whose last row of text, taken from a row without a code, reads as
// a title (a capital first, at most `kParoleTitolo` words, no closing stop) and is followed by an
// item of another article: the title of the items below it, glued to the end of the item above; (4)
// neither fires on a list whose texts open with their article's own, nor on texts joined from
// several columns of one row.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foglio/anteprima_import.h"
#include "foglio/struttura_prezzario.h"

// Items whose texts open alike for this many bytes share a heading: their article's text.
inline constexpr std::size_t kPrefissoArticolo = 60;
// Past this many items an article's further items are not held against the others.
inline constexpr std::size_t kVociArticoloTenute = 200;

// A title is a few words.
inline constexpr std::size_t kParoleTitolo = 8;

// The code of the article an item's code stands under: its code key less the last segment
// ("1.01.2.a." → "1.01.2"), or less the letters after its digits when it has one segment
// ("E01001a" → "E01001"); empty when it stands under none ("12", "A").
std::string chiave_articolo(std::string_view codice);

// Whether the first character of the text, blanks apart, is a lower-case letter.
bool inizia_minuscola(std::string_view text);

class ControlliVoci {
  public:
    // `coda`: the bytes at the end of its text the last row continuing it gave (`VoceComposta`).
    void voce(const VoceImportata& v, std::size_t coda = 0);
    // Adds each sign whose count is above 0 to `p`; call once, after the last item.
    void segnali(ImportPreview& p);

  private:
    void chiudi_articolo();

    // The article being read: its key and its items, each with how its text opens.
    struct VoceArticolo {
        std::string codice;
        std::string inizio;  // its first `kPrefissoArticolo` bytes
        bool minuscola = false;
    };
    std::string articolo_;
    std::size_t voci_articolo_ = 0;
    std::vector<VoceArticolo> tenute_;
    std::size_t senza_testo_ = 0;
    std::vector<std::string> esempi_senza_testo_;
    // The item before, when its text ends in what reads as a title: its article and that title.
    std::optional<std::pair<std::string, std::string>> coda_sospetta_;
    std::size_t titoli_in_coda_ = 0;
    std::vector<std::string> esempi_titoli_;
};
