// The checks after reading: the items held against what the items of a price list look like,
// apart from the rules that read them, so that a text read wrong is named before it is stored.
//
// Owns: `ControlliVoci`, `chiave_articolo`, `inizia_minuscola`.
// Guarantees: (1) items are taken one at a time in order, and only the current article's counts
// and a few examples are kept, whatever the size of the list; (2) "articoloSenzaTesto" counts the
// items of an article (consecutive codes under one article's: "1.01.2.a", "1.01.2.b"; "E01001a",
// "E01001b") of which at least two, and at least half, open their text in lower case and share no
// heading with another item of the article (a start they have alike that runs
// `kPrefissoArticolo` bytes, an article's text; a shorter one ending in ":", such as "serie
// leggera:", is a label of the items, no article's text): the ends of a sentence whose start, the
// article's text, they do not hold; or, when more, the items the reading left without the text
// a column it does not read gives each article (`senza_testo_in_colonna`, from
// foglio/articolo_in_colonna.h); (3) "titoloInCoda" counts the items whose last row of text,
// taken from a row without a code, reads as a title (a capital first, at most `kParoleTitolo`
// words, or up to `kParoleTitoloLungo` without a figure, no closing stop) and is followed by an
// item of another article (where the codes name no article, by an item with a description of its
// own, `voce_di_testo_proprio`): the title of the items below it, glued to the end of the item
// above;
// unless the list also ends items followed by their own article's with such rows (one in ten or
// more of them), which are then its own texts; (4) neither fires on a list whose texts open with
// their article's own, nor on texts joined from several columns of one row.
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

// A title is a few words; a longer one, without a figure, up to this many.
inline constexpr std::size_t kParoleTitolo = 8;
inline constexpr std::size_t kParoleTitoloLungo = 24;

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
    // The items a reading left without the article's text that a column it does not read
    // gives, and the first of them.
    void senza_testo_in_colonna(std::size_t voci, std::vector<std::string> esempi);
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
    std::size_t senza_testo_colonna_ = 0;
    std::vector<std::string> esempi_senza_testo_colonna_;
    // The item before, when its text ends in what reads as a title: its article and that title.
    std::optional<std::pair<std::string, std::string>> coda_sospetta_;
    // Such ends followed by an item of another article, and by one of the same article.
    std::size_t titoli_in_coda_ = 0, code_nell_articolo_ = 0;
    std::vector<std::string> esempi_titoli_;
};
