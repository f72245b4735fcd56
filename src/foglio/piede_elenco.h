// Rows a list prints that are no item of it: its totals, and the counts and notes at its foot.
//
// Owns: `PiedeElenco`, `escludi_righe_non_voci`, `aggiungi_segnali_escluse`, `codice_plausibile`.
// Guarantees: (1) items are taken in order and handed on in the same order, each at most once;
// (2) a row that reads as a total is never handed on, wherever it stands: its first word
// ("TOTALE …", "Subtotale", "Tot.") when it has no code of an item, or a price above every price
// before it that is their sum, over at least `kPrezziPerSomma` prices; (3) a count or a note is
// left out only at the foot of a list whose items have codes: rows without the code of an item
// after the last item, either without a price (a note) or whose figure is the number of items
// above (a count); such rows followed by an item are handed on with it, as they came; (4) every row left out is counted,
// with its first `kEsempiSegnale` texts (`RigheEscluse`), so that nothing leaves the list without
// a word.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/records_prezzari.h"
#include "foglio/anteprima_import.h"
#include "foglio/struttura_prezzario.h"

// Fewer prices than this are summed by chance too easily to call their sum a total.
inline constexpr std::size_t kPrezziPerSomma = 20;

// Whether a code may be an item's: it holds a digit and reads as one word or two ("E01001a",
// "1.01.2.a.", "01.A01 .001"), unlike "Note:", "(*)" or "(1) Per i noli vedere …".
bool codice_plausibile(std::string_view codice);

// The items of a list, as they are read, less those that are no item.
class PiedeElenco {
  public:
    using Uscita = std::function<void(VoceComposta&&)>;
    explicit PiedeElenco(Uscita uscita);
    void voce(VoceComposta&& v);
    // After the last item: what is still held is the list's foot.
    void fine();
    const RigheEscluse& escluse() const { return escluse_; }

  private:
    void passa(VoceComposta&& v);
    void rilascia();

    Uscita uscita_;
    // Rows after the last item that may be the foot's counts and notes.
    std::vector<VoceComposta> trattenute_;
    double somma_ = 0, massimo_ = 0;
    std::size_t prezzi_ = 0;      // valid items handed on, whose prices `somma_` adds up
    std::size_t con_codice_ = 0;  // those of them with an item's code
    RigheEscluse escluse_;
};

// The same over items already read (a PDF's): those that are no item removed from `voci`.
RigheEscluse escludi_righe_non_voci(std::vector<VoceImportata>& voci);

// The rows left out as the analysis names them: "righeTotale" (totals and counts) and
// "notePiede" (notes at the foot), each with its count and first texts.
void aggiungi_segnali_escluse(ImportPreview& p, const RigheEscluse& escluse);
