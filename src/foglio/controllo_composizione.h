// The check of every composed text against the list's codes: once a list is read, and apart from
// the rules that composed the texts, each text an item took from a row without a code is held
// against where that row stands among the coded rows, so that a text composed wrong is named
// before anything is stored. A reader of any kind (a sheet, a printed list) hands it its rows and
// its items.
//
// Owns: `RigaStruttura`, `VoceFonti`, `ControlloComposizione`, `controlla_composizione`.
// Guarantees: (1) a row without a code belongs to the group the codes around it give (the group
// it heads): the coded row without a price above it when the next coded row extends it, unless
// that next row is an item that skips a level no row names (then the level it skips: "1.01", a
// row, "1.01.2.a" make the row the text of "1.01.2"); else the code the next coded row stands
// under ("E01001a" → "E01001", "1.01.2.a" → "1.01.2", past items whose codes only seem to head
// it), none when the codes say nothing ("12");
// (2) "testoAltroGruppo" counts the items that open with the text of a row whose group is not
// theirs, or of a row past whose reach they stand: a row without a code of the same group, after
// an item and not going on with it, stands between them that they do not take (or that reads as
// a label of one kind with it, which stood right above the first item of its own group), and, where
// the codes give the row no group, the items with a price and a text of their own (not starting
// mid-sentence) that took it after the variants of another article; (3) "intestazioneInCoda" the
// items that end with the text of a row heading a level that no row names, below which the next
// items stand and they do not, or with the text of a row printed apart
// (`RigaStruttura::a_parte`) that does not go on with theirs (`continua_riga_sopra`), or, where
// the codes nest by segments, with a row alone right above the next item of their group that
// reads as a label and does not go on with theirs, in a group whose first item a row heads or
// over an item that repeats the text of one of its group above it (a second series): a heading
// glued at their end; "capitoloSopraTitolo", below such a heading written as a title in
// capitals (`scritto_in_maiuscole`), up to the next chapter (a title in capitals, a coded row
// without a price, an item of another chapter), the items that keep the chapter of the item it
// is glued to, where the title should have been theirs; (4) "capitoloArticolo" the items whose
// chapter is an article's text: a row's text ending as a sentence that announces what follows
// (":", ",", ";") or mid-sentence, or one over items of which half or more have texts starting
// mid-sentence (`inizia_a_meta_frase`), lacking the start the row gave the chapter, unless the
// row reads as a title (`sembra_titolo`: items lacking their article's text under a chapter are
// "articoloSenzaTesto"); (5)
// "continuazioneTitolo" the items that open with, or are chaptered by, a row that continues
// the text above it (`continua_riga_sopra`) under an item with a price, or that, where the codes
// nest, stands under an item with a price and labels nothing: between it and the next item of
// its group when no row stands between the group's heading and its first item (unless the row
// announces that next item, ":", or that item repeats the text of an item of its group above
// it, a second series, or the row reads as a title), or, unless it reads as a title, with no
// item of the group below it (a heading, or an item of another group, next), or set apart from
// the next code by a blank row below it and by none above it; or, where the codes say
// nothing of the item's group, a row ending a sentence (".") right between an item and the next
// whose own text stands alone (`voce_di_testo_proprio`), and the item above that row, which
// lacks it; "intestazioneInCoda" also counts, where the codes say nothing, an item ending with a
// row that announces the rows below it (":") right above the next item, and the items right
// below it without a text of their own, which lack it; (6) "titoloInTesta", the
// items whose codes say nothing of their group (`chiave_dice_gruppo`), with a price, that open
// with the text of a row written as a title (`titolo_di_gruppo`) when one of the items it opens
// holds a description of its own (`voce_di_testo_proprio`), and, whatever the codes, the items
// that open with the whole text of a row that is also some item's chapter; (7) "rigaScartata"
// the items with a price right above a row without a code that no item took in any part (valid
// or not), or above rows they took right above it, where the item stops mid-sentence or the row
// reads as no title (`titolo_di_gruppo`): the row's text dropped, the item lacks its end; and, once
// for each item, the items over a spreadsheet's error value ("#NOME?", `valore_errore_foglio`) that
// no item took, among the rows without a code below them; (8) "intestazioneNelTesto" the items that
// took a row whose text holds a printed line of the table's header, where the reader gives the
// header
// (`intestazione`): a line of each of two of its cells or more, the cells left to right, at the
// text's start or end, or of three cells or more anywhere in it (the header repeated atop a page,
// kept in the text that goes on there); (9) each counts an item once, its examples the first
// items' codes in the list's order (or the rows' texts, for chapters, continuations and items
// without a code); (10) a row without a code right under an item with a price (no blank row nor
// title in capitals between) goes on with it when it opens a note on it (`apre_nota`) or when
// the list is cut into pieces (foglio/testi_a_pezzi.h), unless it may head the items below
// (`puo_intestare`) and does, as the reading tells it: the next coded row nests under the code it
// names, or, a title, stands in another group than the item above; (11) "composizioneDubbia", apart
// from the other signs: the items that open with such a row while the next coded row carries a text
// of its own and stands in the same group as the item above (`chiave_padre`), unless the row
// announces the rows below it (":") or that item repeats the text of one of its group above it (a
// second series), and the items above them that the other reading gives that row to, when the other
// signs name fewer items than these; (12) rows and items are taken one at a time, in the rows'
// order, and only a few bytes of each text are kept (a hash of a row's whole text, and the places
// of the rows the items took).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foglio/anteprima_import.h"
#include "foglio/righe_prezzario.h"
#include "foglio/testi_a_pezzi.h"

// A row of the list as the check sees it.
struct RigaStruttura {
    std::size_t ordine = 0;  // its place among the rows read, from 0
    std::optional<std::string> codice;
    bool prezzata = false;
    std::string testo{};  // its text (a title's when it has only that)
    // Without a code, printed on rows of its own that the reading joined to the item above only
    // because the codes around it did not tell it apart (a printed list's).
    bool a_parte = false;
};

// An item as the check sees it: its code and chapter, and the rows without a code it took text
// from. The texts are the caller's, read during `ControlloComposizione::voce` only.
struct VoceFonti {
    std::size_t ordine = 0;  // its own row's place
    std::optional<std::string_view> codice;
    std::optional<std::string_view> capitolo;
    std::vector<FonteTesto> fonti{};
    bool valida = true;  // an invalid item is not stored: nothing of it is held against the codes
    std::string_view inizio{};  // the first bytes of its text (a dozen are enough)
};

class ControlloComposizione {
  public:
    // The table's header, each cell as the lines it prints, left to right; before the rows.
    void intestazione(const std::vector<std::vector<std::string>>& celle);
    // In the rows' order; rows with neither a code nor a text may be left out.
    void riga(const RigaStruttura& r);
    // In any order, each once.
    void voce(VoceFonti v);
    // Room for `righe` more rows, when the reader knows about how many follow.
    void righe_attese(std::size_t righe);
    // The signs whose count is above 0, in the order of the guarantees; call once, at the end.
    std::vector<SegnaleImport> segnali();

  private:
    // What of a row's text is kept: its end, to tell whether a row below continues it, and its
    // start.
    static constexpr std::size_t kFineTenutaRiga = 80;
    static constexpr std::size_t kInizioTenuto = 16;
    // A few bytes of a text held in the row itself: a long list's rows allocate nothing for them.
    template <std::size_t N>
    struct TestoBreve {
        std::array<char, N> byte{};
        std::uint8_t lunghezza = 0;
        TestoBreve& operator=(std::string_view t) {
            lunghezza = static_cast<std::uint8_t>(std::min(t.size(), N));
            std::copy_n(t.data(), lunghezza, byte.data());
            return *this;
        }
        operator std::string_view() const { return {byte.data(), lunghezza}; }
    };
    struct Riga {
        std::size_t ordine = 0;
        std::string chiave;  // empty without a code
        bool prezzata = false;
        bool meta_inizio = false;                // starts mid-sentence
        TestoBreve<kInizioTenuto> inizio;        // its first bytes
        TestoBreve<kFineTenutaRiga> sopra_fine;  // its text's last bytes, as the text above a row
        std::size_t caratteri = 0;
        std::string esempio;
        bool titolo = false;         // without a code, written as a title (`titolo_di_gruppo`)
        bool maiuscole = false;      // such a title, in capitals (`scritto_in_maiuscole`)
        bool testo_proprio = false;  // a description of its own (`voce_di_testo_proprio`)
        std::size_t impronta = 0;    // without a code, its whole text's hash
        bool a_parte = false;        // `RigaStruttura::a_parte`
        bool intestazione = false;   // its text holds a line of the table's header
        bool errore = false;         // without a code, a spreadsheet's error value ("#NOME?")
        std::size_t forma = 0;       // with a code and a price, `impronta_confronto` of its text
        bool vuota_sotto = false;    // a blank row (neither a code nor a text) follows it
        bool nota = false;           // without a code, it opens a note (`apre_nota`)
        // Without a code, it may head the items below even among pieces (`puo_intestare`), in a
        // list that writes no title in capitals, and in one that does.
        bool puo_intestare = false;
        bool solo_codice = false;
        std::string nomina;  // the key of the code it opens with, if any
    };
    struct Voce {
        std::size_t ordine = 0;
        std::string chiave, codice;
        std::optional<std::size_t> capitolo;  // into `capitoli_`
        bool a_meta = false;                  // its text starts mid-sentence
        std::vector<FonteTesto> fonti;
    };
    std::vector<Riga> righe_;
    std::vector<Voce> voci_;
    std::vector<std::string> capitoli_;
    std::unordered_set<std::size_t> prese_;  // the rows some item took, valid or not
    // The header's lines, each as its words and its cell's place, from 0.
    std::vector<std::pair<std::vector<std::string>, std::size_t>> righe_intestazione_;
    bool riga_di_intestazione(std::string_view testo) const;
    TestiAPezzi pezzi_;  // whether the list is cut into pieces, over all its rows
};

// The signs of `controllo` over the rows and items given.
std::vector<SegnaleImport> controlla_composizione(
    const std::vector<RigaStruttura>& righe, const std::vector<VoceFonti>& voci,
    const std::vector<std::vector<std::string>>& intestazione = {});
