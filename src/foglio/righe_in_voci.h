// The rows of a price list handed to the items' assembly with what a row alone does not say: the
// chapter a title row or the sheet names, and the code and text of an article over its variants.
//
// Owns: `RigheInVoci`.
// Guarantees: (1) rows are taken in order; a few are held back: an article row without a price,
// until the next row tells whether variants follow it; in a list of rows, the last item with a
// code and a price, until the next row tells whether it continues it; titles told only by how
// the sheet prints them, until the next row with a price tells whether the sheet prints every
// row so; (2) with `capitolo_da_titoli` a row of one text alone and no price is no item: it
// names the chapter of the items below it, until the next; a row told a title only by its style
// (bold, fill, merged) is no title where the rows with a price are mostly printed the same (a
// fill or a style over the whole sheet marks nothing); (3) the chapter of a title or of the
// sheet is given only to rows with none of their own, and the headings of a hierarchical list
// still name theirs; (4) a row with a price whose code is a bare letter or number, under a row
// whose longer code has no price, takes that code in front with the mapping's separator and,
// outside a hierarchical list, its text before its own; that article row is then no item; a
// hierarchical list reads the article as the heading it becomes; a variant's code written whole
// under its article ("E01001a" under "E01001") is kept as written; (5) in a list of rows, a text
// alone without a code nor a price heads the coded items of its group below it (their texts open
// with it), never the item before, up to the next such text or title: when the first coded row
// under it is an item of an article ("E01001a"), the items of that article; else the items that
// follow, until one with a price, of another article than the variants it headed, whose own
// text opens as a sentence (a single item after an article's variants); where the codes say
// nothing of the group an item stands in (`chiave_dice_gruppo`), the layout tells: such
// a text written as a title (`titolo_di_gruppo`) names the chapter of the items below when the
// first of them has a description of its own (`voce_di_testo_proprio`) or another text follows
// it right away, and a text's reach ends at an item with a description of its own after items
// that went on with it; items without a code take it as coded ones do; (6) a row without a code
// nor a price right under an item with a price whose text it continues (`continua_riga_sopra`)
// is neither a title nor a heading: in a list of rows its text ends that item's; (7) so is a row
// right under a coded row, no blank row nor title between, that opens a note on it ("N.B.", "Nel
// prezzo", `apre_nota`: under an item with a price) or, in a list judged cut into pieces
// (`ColumnMapping::testi_a_pezzi`), any such row that is no title in capitals or by style, no
// title in mixed case after a text that closes unless the next coded row stays in the item's
// group, and names no code the next coded row nests under; the next structures are told by
// `RigaLetta::segue_sopra`.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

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
    void elabora(RigaLetta r, std::size_t numero);
    void avanti(RigaLetta r, std::size_t numero);
    void consegna(RigaLetta r, std::size_t numero);
    void rilascia();
    void rilascia_ultima();
    void rilascia_sospese();
    bool stile_ovunque() const;
    void testa_a(RigaLetta& r);

    const ColumnMapping& m_;
    ComposizioneVoci& voci_;
    std::string capitolo_titolo_, capitolo_foglio_;
    std::optional<std::size_t> capitolo_ordine_;  // the title row naming the chapter
    // The last article row: its code and text while variants may follow it.
    std::optional<std::string> articolo_codice_;
    std::string articolo_testo_;
    std::vector<FonteTesto> articolo_fonti_;
    std::optional<RigaLetta> trattenuta_;  // the article row held back
    // In a list of rows, the text of a row without a code nor a price above coded items: it opens
    // their texts, up to the next such text or title, within its group.
    std::string testa_;
    std::size_t testa_ordine_ = 0;
    std::optional<std::string> testa_gruppo_;  // set by the first coded row under it ("": any)
    std::string testa_articolo_;               // the article of the variants it headed
    bool testa_seguita_ = false;  // an item with a price went on with it (no text of its own)
    std::size_t numero_trattenuta_ = 0;
    // In a list of rows, the last item with a code and a price, while rows may continue it.
    std::optional<std::pair<RigaLetta, std::size_t>> ultima_;
    // The text of the last row, and whether the last coded row had a price.
    std::string testo_sopra_;
    bool sopra_prezzata_ = false;
    // The key of the last coded row, and the keys of the sheet's coded rows so far.
    std::string chiave_sopra_;
    std::unordered_set<std::string> chiavi_viste_;
    // Rows that may continue the item held (`ultima_`) only by how they are cut, held until the
    // next coded row: an item of the same group, or no coded row, makes them its text's end; an
    // item of another group its heading.
    std::vector<std::pair<RigaLetta, std::size_t>> dubbie_;
    bool senza_continuazione_ = false;  // rows given back from `dubbie_` as they are
    void chiudi_dubbie(bool continuano);
    // The key a row held in `dubbie_` names at its start: those rows head the next code when it
    // nests under it; empty for a title in mixed case, which heads it when it stands in another
    // group than the item above.
    std::optional<std::string> dubbie_codice_;
    // Whether a row without a code nor a price goes on with the coded row above it as a piece
    // of its text (`ColumnMapping::testi_a_pezzi`, or a note opening on it), reads as a heading
    // (a title, a title in mixed case after a text that closes), or names a code the next coded
    // row tells of.
    enum class Pezzo { no, si, forse };
    Pezzo pezzo_di_testo(const RigaLetta& r, std::string_view testo) const;
    // The rows since the last coded row go on with it: no blank row, title or heading between.
    bool sotto_codice_ = false;
    // Rows held while a title told by its style alone waits for the next row with a price.
    std::vector<std::pair<RigaLetta, std::size_t>> sospese_;
    // The rows with a price of the sheet so far, and how many the sheet makes stand out.
    std::size_t prezzate_ = 0, prezzate_evidenziate_ = 0;
};
