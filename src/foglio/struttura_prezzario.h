// Items that span several rows of a price list, assembled as the rows are read.
//
// Owns: `chiave_codice`, `prefissi_codice`, `VoceComposta`, `ComposizioneVoci`,
// `kLunghezzaMassimaVoce`.
// Guarantees: (1) rows are taken one at a time in file order, so a list read row by row is never
// held whole as a grid, and each item is handed on once it is whole; (2) items come out in the
// order of their first row; (3) with the structure "righe" the items are exactly those of
// `parse_riga_prezzario`, row by row; (4) a heading row without a price is neither an item nor an
// invalid one; (5) a heading's text is held once, however many items open with it; an item whose
// description would pass `kLunghezzaMassimaVoce` characters is refused before it is built.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/records_prezzari.h"
#include "foglio/righe_prezzario.h"

// The longest description an item may have, its headings' texts included, in characters.
inline constexpr std::size_t kLunghezzaMassimaVoce = 16'000;

// A code read as its segments joined by "." : the separators ".", "-", "/", "_" and blanks all
// become one "." and empty segments go ("1.01.3.a.1." → "1.01.3.a.1", "A-01 / 2" → "A.01.2").
std::string chiave_codice(std::string_view codice);

// The keys of the codes that head `chiave`, outermost first: its proper prefixes that end at a
// segment boundary ("1.01.3.a.1" → "1", "1.01", "1.01.3", "1.01.3.a"; "1.01.30.1" is not headed
// by "1.01.3").
std::vector<std::string_view> prefissi_codice(std::string_view chiave);

// Whether a text is written as a title: it has letters and none of them is lower case.
bool scritto_in_maiuscole(std::string_view text);

// Whether a text stops mid-sentence: it ends with a comma, an opening bracket, a hyphen or a
// slash, or with a word that cannot end one ("di", "e", "con", "per", …).
bool finisce_a_meta_frase(std::string_view text);

// Whether a text ends as a sentence or a heading may: a stop, a colon, a semicolon, a question
// or exclamation mark, a closing bracket or quote.
bool finisce_chiuso(std::string_view text);

// The first word of a text, in lower case ("Con superficie liscia" → "con").
std::string parola_iniziale(std::string_view t);

// Whether a row's text starts as an entry of a list: "a)", "1)", "(2)", "- ", "• ".
bool inizia_elenco(std::string_view t);

// Whether a text starts mid-sentence: a lower-case letter first, or a figure followed by a word in
// lower case ("600 mm e guide al pavimento").
bool inizia_a_meta_frase(std::string_view text);

// A text this many characters long fills a printed line: one cut there may go on below it.
inline constexpr std::size_t kRigaPiena = 50;

// Whether a row without a code, whose text is `riga` (its start is enough), continues the text
// right above it (`sopra`, `caratteri_sopra` characters long, of which only the last bytes may be
// given): never when the row opens a sentence of its own (a capital, then a lower-case letter);
// else when that text stops mid-sentence; or, where the codes say nothing of the item above
// (`codici_muti`: no row bears the code it stands under, so no label of its group is to be
// told), when it fills a line without closing and the row starts mid-sentence
// (`inizia_a_meta_frase`).
bool continua_riga_sopra(std::string_view sopra, std::size_t caratteri_sopra, std::string_view riga,
                         bool codici_muti);

// Whether a text opens a sentence: a capital letter, then a lower-case one ("Autogrù …", not
// "UNI EN 1090" nor "600 mm").
bool inizia_frase(std::string_view text);

// The longest text a row without a code may have to read as the title of the items below it.
inline constexpr std::size_t kTitoloGruppo = 100;

// Whether the text of a row without a code reads as the title of a group of items, where the
// codes say nothing of it: a capital first, at most `kTitoloGruppo` characters, and no end of a
// sentence, an announcement of the rows below (".", ":", ";", ",") nor a word cut mid-sentence
// ("Scavi e movimenti di terra", not "Tubo in acciaio, posto in opera:").
bool titolo_di_gruppo(std::string_view text);

// Whether an item's own text is a description of its own, not the end of a text above it: it
// opens a sentence (`inizia_frase`) and runs three words or more ("Rinterro con materiale di
// risulta", not "spessore una testa" nor "Diametro 20").
bool voce_di_testo_proprio(std::string_view text);

// The characters of a UTF-8 text.
std::size_t caratteri_testo(std::string_view text);

// The longest text a label of a group of items may have, in characters.
inline constexpr std::size_t kCaratteriEtichetta = 160;

// Whether a text reads as the label of a group of items: at most `kCaratteriEtichetta`
// characters, ending no sentence nor announcing the rows below ("cemento (EER 17 01 01)").
bool sembra_etichetta(std::string_view text);

// A text as two items' texts are compared: its words in lower case, one blank between them
// ("spessore   8 cm " → "spessore 8 cm").
std::string testo_confronto(std::string_view text);
// A hash of `testo_confronto(text)`: equal compared texts, equal hashes.
std::size_t impronta_confronto(std::string_view text);

// Whether a text is a spreadsheet's error value, in any of its languages ("#NOME?", "#NAME?",
// "#DIV/0!", "#N/D", "#VALEUR!"): a cell whose formula failed, which carries no text.
bool valore_errore_foglio(std::string_view text);

// The key of the code an item's key stands under: its key less the last segment ("1.01.2.a" →
// "1.01.2"), or less the letters after its digits when it has one segment ("E01001a" →
// "E01001"); empty when the codes say nothing ("12", "A").
std::string chiave_padre(std::string_view chiave);

// Whether an item's key says where it stands: under a key that some row bears (`chiavi`), or as
// a variant by letter of an article ("E01001a", "1.01.2.a", "1.01.2.ab"), whose text the rows
// above give. A key alone ("001"), or numbered under a key no row bears ("12.01" where no row
// is "12"), says nothing of the group it stands in.
bool chiave_dice_gruppo(std::string_view chiave,
                        const std::function<bool(std::string_view)>& chiavi);

// Whether the key `chiave` is `gruppo` or stands under it, segment by segment or as a variant
// written whole ("E01001a" under "E01001").
bool sotto_chiave(std::string_view chiave, std::string_view gruppo);

// An item as assembled, with where it comes from.
struct VoceComposta {
    VoceImportata voce;
    std::size_t riga = 0;           // the row its first part stands on, from 1
    std::size_t ordine = 0;         // that row's place among the rows read (`RigaLetta::ordine`)
    bool da_intestazioni = false;   // its description opens with its headings' texts
    bool da_continuazione = false;  // it holds the text of rows without a code that continue it
    // The bytes at the end of its description that the last row continuing it gave (0: none).
    std::size_t coda = 0;
    // The rows without a code whose texts it took, and how.
    std::vector<FonteTesto> fonti{};
};

// Turns read rows into items by the mapping's structure:
// - "righe": each row with a code or a description is an item;
// - "continua": a row with a code opens an item that the following rows without a code complete
//   (their texts after a blank, except a price in words; their unit, price and labour share where
//   the item has none); rows before the first code are read one by one;
// - "gerarchica": the rows above an item whose codes head its code are its headings; the outer
//   `livelli_capitolo` of them name its chapter (the deepest of those, unless it is the item's own
//   article and not written as a title), the texts of the deeper ones, in capitals or not, open
//   its description, the nearest is its introduction (a chapter whose code also stands on its
//   article introduces its items with the article's text). A row heads the rows below it only
//   when the very next code extends its own: a row without a price is then only a heading, a
//   priced one an item and a heading; a row without a price that heads nothing is an item with
//   "prezzo mancante", unless rows without a code below it bring its price. Rows without a
//   code: after a heading they continue its text (under a title they are a note, kept out of
//   its name); after an item whose text ends with ":", or that they go on with
//   (`continua_riga_sopra`), or when they start as a list ("a)", "- ") they continue its
//   description; a short text otherwise labels the items that follow, up to the next label or
//   heading and no further than an item whose text goes on over rows of its own (so does a text
//   that announces the rows below it right above an item: "per volte:"); a label that opens as the
//   heading's last row above its first item did ("Con superficie liscia", then "Con superficie
//   splittata") makes that row the first group's label, out of the heading's text for the items
//   below; but where the codes nest, under an item whose group has no label above its first
//   item, unless the item right below repeats the text of one above them (a second series:
//   "spessore 8 cm" again under "con pannelli idrorepellenti"), or with no item of its group
//   below them (the next code, past blank rows, stands outside it), rows that are no title go on
//   with the item above (properties listed under a variant), and so do rows right under an item
//   that a blank row sets apart from the next code ("Compenso minimo: 40 kg"); rows
//   without a price between an item and the next item whose code skips a level no row names
//   ("1.01", these rows, "1.01.2.a") are that level's heading, the text of its items alone,
//   never the end of the item above; with a price they are an item of the nearest heading, with
//   its code; in capitals they are left out, and so are a spreadsheet's error values ("#NOME?"),
//   which end nothing; rows the reading marks as going on with the row above
//   (`RigaLetta::segue_sopra`: pieces of a list cut into rows, notes) join the item or heading
//   above whatever they read as. A code written twice in a row on rows without a price names one
//   heading: the first text its title, the second its article.
// A price in words adds nothing to a description; when it disagrees with the price it is counted.
// Items go to `uscita`. `fine` must be called after the last row.
class ComposizioneVoci {
  public:
    using Uscita = std::function<void(VoceComposta&&)>;
    ComposizioneVoci(const ColumnMapping& mapping, Uscita uscita);
    // `numero` is the row's number in the sheet, from 1.
    void riga(RigaLetta r, std::size_t numero);
    void fine();
    // The items given so far whose price text ends in the other decimal mark.
    std::size_t prezzi_dubbi() const { return dubbi_; }
    // The items given so far whose price in words differs from their price.
    std::size_t prezzi_in_lettere_diversi() const { return lettere_diverse_; }

  private:
    struct HashTesto {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    // A row with a code, as a heading of the rows below it.
    struct Intestazione {
        std::string codice;        // as written, trimmed
        std::string titolo;        // the title, when the code stood first on a title row
        std::string testo;         // its text and the rows that continue it
        bool titolo_riga = false;  // written in capitals, without a price
        bool continuata = false;
        std::vector<std::size_t> righe;  // the rows without a code its text holds (`ordine`)
        // Where the last of those rows starts in `testo`, and that row: it may be the label of
        // the group of items right below it rather than the heading's own text.
        std::size_t coda_da = std::string::npos;
        std::size_t coda_ordine = 0;
        std::string parola_gruppi;  // once that row is told a label: how its groups' labels open
        // The characters of `testo` and `titolo`, counted once for each length they had: a long
        // heading is not counted again for each of its items.
        mutable std::size_t byte_contati = std::string::npos, caratteri = 0;
        mutable std::size_t byte_titolo = std::string::npos, caratteri_titolo = 0;
    };
    // The item being assembled, handed on when the next row with a code comes.
    struct Aperta {
        RigaLetta r;
        std::size_t numero = 0;
        std::string chiave;                // empty for an item without a code of its own
        std::vector<std::string> catena;   // its headings' keys, outermost first
        std::string etichetta;             // the label over its group
        std::size_t etichetta_ordine = 0;  // the label's row
        bool continuata = false;
        std::size_t coda = 0;              // the bytes the last row continuing it gave
        std::optional<double> in_lettere;  // its price in words
    };

    void emetti(VoceComposta v, std::optional<double> in_lettere = std::nullopt);
    VoceComposta componi(RigaLetta r, std::size_t numero);
    void riga_sola(RigaLetta r, std::size_t numero);
    void riga_continua(RigaLetta r, std::size_t numero);
    void riga_gerarchica(RigaLetta r, std::size_t numero);
    void senza_codice(RigaLetta r, std::size_t numero);
    void chiudi_continua();
    void chiudi_aperta();
    void chiudi_voce();
    void taglia_capo();
    void continua_aperta(const std::string& testo, std::size_t ordine);
    void rilascia_attesa(bool prima_di_codice = false);
    bool livello_saltato(const std::string& chiave);

    const ColumnMapping& m_;
    Uscita uscita_;
    std::optional<RigaLetta> aperta_continua_;  // "continua": the item still taking rows
    std::size_t numero_continua_ = 0;
    std::optional<double> lettere_continua_;
    bool continuata_ = false;
    std::size_t coda_continua_ = 0;
    std::optional<Aperta> aperta_;  // "gerarchica"
    std::unordered_map<std::string, Intestazione, HashTesto, std::equal_to<>> intestazioni_;
    std::string capo_;           // the nearest heading of the last row with a code
    std::string ultima_chiave_;  // the key of the last row with a code
    std::string etichetta_;      // the label of the current group of items
    std::size_t etichetta_ordine_ = 0;
    // Rows without a code nor a price after an item, held until the next code tells whether they
    // name a level no row of its own names ("1.01", these rows, "1.01.2.a": the text of
    // "1.01.2"), or belong to the rows above them.
    std::vector<std::pair<RigaLetta, std::size_t>> in_attesa_;
    std::string testo_sopra_;  // the last row's text, as the text above the next row
    // The keys of the coded rows with a price so far: their codes only seem to head others.
    std::unordered_set<std::string> prezzate_viste_;
    bool codici_muti(const std::string& chiave) const;
    // Whether a row marked as going on with the row above (`RigaLetta::segue_sopra`) joins the
    // item or heading open: not a title's, whose notes stay out of its name.
    bool segue_aperta() const;
    std::string etichetta_capo_;  // the heading the label's group stands under
    bool in_continuazione_ = false;
    // The heading whose last row a label told the label of the group above: its text loses
    // that row once the item open is handed on.
    std::optional<std::string> taglio_;
    bool sopra_codice_ = false;  // the row being placed stands right above a row with a code
    // The rows without a code and with a text since the last row with a code.
    std::size_t testi_dopo_codice_ = 0;
    // The headings whose first item stood right under them, no label above it: their items'
    // groups are labelled by nothing, and a row between two of them goes on with the one above;
    // and the texts of their items (`impronta_confronto`).
    std::unordered_map<std::string, std::unordered_set<std::size_t>, HashTesto, std::equal_to<>>
        senza_etichette_;
    // The item right below the rows being placed is of the same group as the item above them,
    // and repeats none of its group's texts (a second series would: "spessore 8 cm" again).
    bool sorella_nuova_ = false;
    // The rows being placed have no item of their group below them: the next row with a code
    // stands outside it.
    bool fuori_gruppo_ = false;
    // A blank row came after the rows held: they are placed once the next row tells where.
    bool attesa_chiusa_ = false;
    // A blank row came right under the last row with a code, before any text.
    bool vuota_sotto_codice_ = false;
    // The rows being placed stand right under an item, a blank row between them and the next
    // row with a code: they are set apart from the rows below, not from the item.
    bool staccata_ = false;
    std::size_t dubbi_ = 0;
    std::size_t lettere_diverse_ = 0;
};

// The rows of a list left out as no item of it (foglio/piede_elenco.h), by kind, with the first
// texts of each.
struct RigheEscluse {
    std::size_t totali = 0;  // totals and counts
    std::vector<std::string> esempi_totali;
    std::size_t note = 0;  // notes at the foot
    std::vector<std::string> esempi_note;
};

// What a reading counts besides its items.
struct ConteggiLettura {
    std::size_t prezzi_dubbi = 0;
    std::size_t prezzi_in_lettere_diversi = 0;
    // What a workbook's sheet hid and the reading left out: rows and columns that held a value,
    // and the workbook's hidden sheets (none for delimited text, which hides nothing).
    std::optional<std::size_t> righe_nascoste;
    std::optional<std::size_t> colonne_nascoste;
    std::optional<std::vector<std::string>> fogli_nascosti;
    std::size_t fogli_letti = 1;
    std::vector<std::string> fogli_non_letti;  // a workbook's sheets the mapping does not read
    // The texts of the last header row of the first sheet read, column by column (empty without
    // header rows): what the columns the mapping reads are headed.
    std::vector<std::string> intestazioni;
    // The rows past the header whose read columns hold a formula without its value, and the
    // first of them (an item's code, else "riga N").
    std::size_t formule_senza_valore = 0;
    std::vector<std::string> esempi_formule;
    std::size_t prezzi_formula = 0;  // of them, those whose price is such a formula
    RigheEscluse escluse;            // totals, counts and notes that are no item
    // The items left without their article's text, which a column not read gives
    // (foglio/articolo_in_colonna.h), and the first of them.
    std::size_t senza_articolo = 0;
    std::vector<std::string> esempi_senza_articolo;
};
inline constexpr std::size_t kEsempiFormule = 5;

class ControlloComposizione;

// Every item of the file, valid or not, handed to `voce` in order as it is assembled by the
// mapping, less the rows that are no item (totals, and counts and notes at the foot: counted in
// `escluse`); the rows are never held as a grid for delimited text. `al_piu` as in
// `visit_foglio_rows`; its failures as they are. With `controllo`, every row read past the
// headers is handed to it as it comes (foglio/controllo_composizione.h).
Result<ConteggiLettura> visita_voci(const std::filesystem::path& path, const ColumnMapping& mapping,
                                    const std::function<void(std::size_t)>& al_piu,
                                    const std::function<void(VoceComposta&&)>& voce,
                                    ControlloComposizione* controllo = nullptr);
