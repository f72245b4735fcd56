// The "tabellare" template: a price list printed as a table, one row for each code. A row starts
// on the line of its code (in any case, with ".", "/", "-" or "_" inside, after a row number or
// not) and takes the lines below it up to the next code; its unit and price (and the amounts
// after them: the labour share or amount, a safety cost, this year's price after last year's,
// as the table's header names them) stand on any of its lines, the first or the foot. A short
// text without a code between the rows is the label of those below it, not the end of the row
// above; the pages' running heads and feet, and a chapter's notes under its title, are no text.
// The rows are then read as a hierarchical list is: the codes that head later codes are
// headings, chapters in capitals, and the labels as a sheet's rows without a code.
#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foglio/controllo_composizione.h"
#include "foglio/lettura_candidata.h"
#include "foglio/mappa_indovinata.h"
#include "foglio/righe_in_voci.h"
#include "foglio/righe_prezzario.h"
#include "foglio/struttura_prezzario.h"
#include "import_pdf/colonne_pdf.h"
#include "import_pdf/prezzario_pdf.h"
#include "import_pdf/righe_pdf.h"
#include "text/codice.h"
#include "text/regex.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

// A printed row of the list: its code and its lines of text up to the next code; or a text
// printed between the rows without a code.
struct Blocco {
    std::string codice;              // empty for a text without a code
    std::vector<std::string> righe;  // trimmed; the first is the text after the code
    std::size_t colonna_riga = 0;    // where the first line and its text start
    std::size_t colonna_testo = 0;
    std::size_t larghezza_ultima = 0;  // the characters of its last line's text
    bool pagina_nuova = false;         // a page began since its last line
    std::size_t numero = 0;            // the line of the code, from 1
    // The line that holds its price: of those that end in a price past a column gap, the one
    // whose price ends furthest right (a text spread to its column's width may end in an amount
    // after a wide gap, left of the prices' column), else the first with a unit and a price.
    std::optional<std::size_t> riga_prezzo;
    std::optional<std::size_t> fine_prezzo;  // where that price ends, past a gap
    // That line has no unit past a gap, and its text ends with one of the units the list prints
    // in their column: a text that reaches its column's edge, the unit one blank after it.
    bool unita_accostata = false;
    bool unita_dal_testo = false;  // and the unit is its text's last word, not a cell of its own
    // The unit's end, printed on the line under the price's where its narrow cell wrapped it
    // ("mqx2m" over "m").
    std::string seguito_unita;
    // A line above any price that ends in a unit where the list prints its units: the unit's row
    // is the code's, the price on a row below it (its text cell empty, or the text going on
    // beside it), in this block or in one of its own where the list spaces its rows apart. The
    // line, where its text ends before the unit, and whether the unit stands one blank after it
    // (a text that fills its cell) rather than past a gap.
    std::optional<std::size_t> riga_unita;
    std::size_t fine_testo_unita = 0;
    bool unita_attaccata = false;
    // That unit is the row's though a line below gives its price: the price's line prints none.
    bool unita_sopra = false;
    // Whether the row's unit is the one on `riga_unita`: its price's line prints none.
    bool unita_in_capo() const { return riga_unita && fine_prezzo && unita_sopra; }
    bool capitolo = false;  // a chapter's number before its title
    // Its code fills its cell (its text one blank after it) and every line below it so far
    // began with the rest of a code wrapped inside the cell.
    bool codice_pieno = false;
    // The first of its lines that the layout set on rows of their own, joined to it only because
    // the code after them did not tell them apart.
    std::optional<std::size_t> incollata_da;
};

// How the labour figure after a price is marked.
enum class SegnoMdo { nessuno, percento, importo };

// The labour figure after a price as printed, and how it is marked.
struct FiguraMdo {
    std::optional<double> valore;
    SegnoMdo segno = SegnoMdo::nessuno;
};

// A row as read, with its labour figure as printed: whether a bare figure is a share or an
// amount is told over the whole list.
struct RigaPdf {
    RigaLetta r;
    // The end of its text that the layout set on rows of its own (`Blocco::incollata_da`).
    std::string incollato;
    std::size_t numero = 0;
    bool capitolo = false;
    // The figures printed after the price, in order (the safety cost, the labour...), and the
    // one the list gives as the labour.
    std::vector<FiguraMdo> figure;
    FiguraMdo mdo;
    // A row without a price whose line ends in a unit in the units' column
    // (`Blocco::riga_unita`): the unit, its text without it, and that line where the unit stands
    // one blank after the text. Its own where the row below, without a code, gives a price and
    // no unit (`unita_dalla_riga_sopra`).
    std::optional<std::string> unita_in_capo;
    std::string senza_unita;
    std::string riga_unita;
};

struct Modelli {
    Regex riga_voce;       // [row number] code [text]
    Regex intestazione;    // a chapter's number and its title
    Regex coda;            // past a column gap: the unit, the price, the labour, at the end
    Regex unita_prezzo;    // the unit and the price anywhere in a line
    Regex mdo_segnata;     // a labour share or amount marked "%" or "€" right after the price
    Regex pagina;          // a page's number at its foot
    Regex pagina_in_coda;  // a page's number ending a running foot ("Listino - Pagina 2 di 9")
    Regex variante;        // a variant's letter and digits ("a1") before its text, past a gap
    Regex prezzo_seguito;  // a price with blanks after it, within a line
    Regex codice_intero;   // a whole word that is a code with separators
};

// The groups of a figure after the price, from `prima`: a currency before it, the figure, a
// "%" or a currency after it.
constexpr std::size_t kGruppiMdoSegnata = 1;
// The most figures a table prints after its price: the safety cost, the labour, their shares.
constexpr std::size_t kFigureDopoPrezzo = 4;

Result<Modelli> compila() {
    // A price as publishers print it: thousands parted by points, by one blank or not at all
    // ("1.826,34", "1 826,34", "1826,34"), a currency before it or after it.
    const std::string prezzo =
        R"(((?:\d{1,3}(?:\.\d{3})+|\d{1,3}(?: \d{3})+|\d+),\d{2,4})(?: ?€)?)";
    const std::string mdo =
        R"((€\s*)?(\d{1,3}(?: \d{3})+,\d{1,4}|\d{1,3}(?:\.\d{3})*(?:,\d{1,4})?)(?:\s*(%|€))?)";
    return Modelli{
        // The code's runs are taken whole (possessive): a long run of points costs one pass.
        TRY(compile_regex(
            R"(^\s*(?:\d{1,6}\.?\s+)?([0-9A-Za-z]++(?:[./_\-][0-9A-Za-z]++)++[./_\-]?)(?:\s+(.*))?$)")),
        TRY(compile_regex(R"(^\s*(\d{1,3}\.?)\s+(\S.*)$)")),
        TRY(compile_regex(
            R"(^(?:(.*?)\s{2,})?(?:(a corpo|[A-Za-z%][A-Za-z0-9²³%°/x·.]{0,11})\s+)?(?:€\s*)?)" +
            prezzo +
            R"(((?:\s+(?:€\s*)?(?:\d{1,3}(?: \d{3})+,\d{1,4}|\d{1,3}(?:\.\d{3})*(?:,\d{1,4})?)(?:\s*(?:%|€))?){0,)" +
            std::to_string(kFigureDopoPrezzo) + R"(})\s*$)")),
        TRY(compile_regex(std::string(R"((?i)\b()") + std::string(kUnitaPdf) + R"()\s+()" +
                          std::string(kPrezzoDueDecimali) + R"()\b)")),
        TRY(compile_regex(R"(^\s+)" + mdo)),
        TRY(compile_regex(R"((?i)^pag(?:ina|\.)?\s*\d+(?:\s*(?:di|/)\s*\d+)?$)")),
        TRY(compile_regex(R"((?i)(?:^|\s)pag(?:ina|\.)?\s*\d+\s*(?:di|/)\s*\d+$)")),
        TRY(compile_regex(R"(^\s*([a-z]\d{1,2})\s{2,}(\S.*)$)")),
        TRY(compile_regex(prezzo + R"(\s+)")),
        TRY(compile_regex(R"(^[0-9A-Za-z]++(?:[./_\-][0-9A-Za-z]++)++[./_\-]?$)")),
    };
}

// How many rows must print a unit in its column for it to be one of the list's units.
constexpr std::size_t kUnitaInColonna = 3;

// How many lines at the top and at the foot of a page may be running heads and feet.
constexpr std::size_t kRigheMargine = 3;
// How many lines at the top of a page may be its running heads when each line above them is one:
// a table's header repeated atop each page, wrapped over up to three lines, under a running head.
constexpr std::size_t kRigheTesta = 6;

void accoda_parole(std::string& into, std::string_view text) {
    for (const std::string_view word : split_white_space(text)) {
        if (!into.empty()) into += ' ';
        into += word;
    }
}

std::string parole(std::string_view t) {
    std::string out;
    accoda_parole(out, t);
    return out;
}

// The running heads and feet of the pages.
class Margini {
  public:
    // Whether the `posto`-th line (from 0, blank lines not counted) of page `pagina` is one. A
    // line seen again at the same place on one of the next two pages is the pages' own; but a
    // line that may be text cut by the page (a lone word, or words that start in lower case) is
    // one only right under the page's running heads (`sotto_testata`), as the second line of a
    // table's header ("misura   unitario €") is, and when it stands there on three pages in a
    // row (on every page of a shorter list).
    bool ripetuta(std::size_t pagina, std::size_t posto, std::string_view t,
                  bool sotto_testata) const {
        if (tra_le_voci(pagina, posto)) return false;
        const bool tagliata = t.empty() || (t.front() >= 'a' && t.front() <= 'z') ||
                              t.find_first_of(" \t") == std::string_view::npos;
        if ((tagliata || sotto_le_prime(pagina, posto)) && !sotto_testata) return false;
        const std::string k = chiave(pagina, posto, t);
        if (k.empty()) return false;
        const auto it = volte_.find(k);
        if (it == volte_.end()) return false;
        if (!tagliata) return it->second.ripetuta;
        return it->second.fila_massima >= std::min<std::size_t>(kPagineInFila, righe_.size());
    }
    void conta(std::size_t pagina, std::size_t posto, std::string_view t) {
        if (t.empty()) return;
        std::string k = chiave(pagina, posto, t);
        if (k.empty()) return;
        if (const auto n = numero(t)) numeri_.push_back({pagina, *n});
        auto [it, nuova] = volte_.try_emplace(std::move(k), Visto{pagina});
        Visto& v = it->second;
        if (!nuova) {
            if (pagina - v.pagina <= 2) v.ripetuta = true;
            v.fila = pagina - v.pagina == 1 ? v.fila + 1 : 1;
            v.fila_massima = std::max(v.fila_massima, v.fila);
        }
        v.pagina = pagina;
    }
    void fine_pagina(std::size_t righe) { righe_.push_back(righe); }
    // The line holds a price past a column gap: a row of the list, no running head nor foot.
    void con_prezzo(std::size_t pagina, std::size_t posto) {
        if (prezzi_.size() <= pagina) prezzi_.resize(pagina + 1);
        auto& [primo, ultimo] = prezzi_[pagina];
        if (!primo) primo = posto;
        ultimo = posto;
    }
    // The lone numbers among the first or the last lines of the pages that number them: each
    // runs on by one from the one on an earlier page, or to the one on a later page.
    void numera() {
        for (std::size_t i = 0; i < numeri_.size(); ++i) {
            const Numero& n = numeri_[i];
            const bool segue =
                i > 0 && numeri_[i - 1].pagina < n.pagina && numeri_[i - 1].valore + 1 == n.valore;
            const bool precede = i + 1 < numeri_.size() && numeri_[i + 1].pagina > n.pagina &&
                                 numeri_[i + 1].valore == n.valore + 1;
            if (segue || precede) pagine_numerate_.insert(n.pagina * kPagineMassime + n.valore);
        }
    }
    // Whether a line of digits alone is the number of page `pagina`, wherever it stands in the
    // page's margins.
    bool numero_di_pagina(std::size_t pagina, std::string_view t) const {
        const auto n = numero(t);
        return n && pagine_numerate_.contains(pagina * kPagineMassime + *n);
    }
    // Whether the line is among the first or the last lines of its page.
    bool in_margine(std::size_t pagina, std::size_t posto) const {
        const std::size_t righe = pagina < righe_.size() ? righe_[pagina] : 0;
        return posto < kRigheMargine || posto + kRigheMargine >= righe;
    }
    // Whether the line is the first or the last of its page.
    bool estrema(std::size_t pagina, std::size_t posto) const {
        return posto == 0 || pagina >= righe_.size() || posto + 1 >= righe_[pagina];
    }

  private:
    // Whether the line stands below a priced row of its page and above another: the page's heads
    // stand above its rows and its feet below them, so a line between them is the list's own,
    // though a list that repeats its rows from page to page prints it at the same place ("a 4
    // vie" under a label three lines from the foot of each page).
    bool tra_le_voci(std::size_t pagina, std::size_t posto) const {
        if (pagina >= prezzi_.size() || !prezzi_[pagina].first) return false;
        const auto& [primo, ultimo] = prezzi_[pagina];
        return *primo < posto && posto < ultimo;
    }
    // Whether the line is past the first lines of its page, among those a header repeated atop
    // each page may fill, and not among its last ones.
    bool sotto_le_prime(std::size_t pagina, std::size_t posto) const {
        const std::size_t righe = pagina < righe_.size() ? righe_[pagina] : 0;
        return posto >= kRigheMargine && posto < kRigheTesta && posto + kRigheMargine < righe;
    }
    // The line's place from the top or from the foot, and its words; empty in the body.
    std::string chiave(std::size_t pagina, std::size_t posto, std::string_view t) const {
        const std::size_t righe = pagina < righe_.size() ? righe_[pagina] : 0;
        if (posto < kRigheMargine) return "+" + std::to_string(posto) + " " + parole(t);
        if (posto + kRigheMargine >= righe)
            return "-" + std::to_string(righe - posto) + " " + parole(t);
        if (posto < kRigheTesta) return "+" + std::to_string(posto) + " " + parole(t);
        return {};
    }
    static constexpr std::size_t kPagineInFila = 3;
    static constexpr std::size_t kPagineMassime = 1000000;
    // A text of one to six digits as a number.
    static std::optional<std::size_t> numero(std::string_view t) {
        if (t.empty() || t.size() > 6 || t.find_first_not_of("0123456789") != t.npos)
            return std::nullopt;
        std::size_t n = 0;
        for (const char c : t) n = n * 10 + static_cast<std::size_t>(c - '0');
        return n;
    }
    struct Numero {
        std::size_t pagina = 0, valore = 0;
    };
    std::vector<Numero> numeri_;  // the lone numbers in the margins, in the pages' order
    std::unordered_set<std::size_t> pagine_numerate_;
    struct Visto {
        std::size_t pagina = 0;  // the last page it was seen on
        bool ripetuta = false;
        std::size_t fila = 1, fila_massima = 1;  // pages in a row it was seen on
    };
    std::unordered_map<std::string, Visto> volte_;
    std::vector<std::size_t> righe_;  // each page's lines that are not blank
    // Each page's first and last line with a price past a column gap.
    std::vector<std::pair<std::optional<std::size_t>, std::size_t>> prezzi_;
};

// Two passes over the text, holding only each page's count of lines and the lines of its
// margins.
Margini margini_delle_pagine(const Modelli& re, std::string_view text) {
    Margini m;
    std::size_t righe = 0;
    per_ogni_riga(text, [&](std::string_view line) {
        if (line == "\f") {
            m.fine_pagina(righe);
            righe = 0;
        } else if (!trim_white_space(line).empty()) {
            ++righe;
        }
    });
    m.fine_pagina(righe);
    std::size_t pagina = 0, posto = 0;
    per_ogni_riga(text, [&](std::string_view line) {
        if (line == "\f") {
            ++pagina;
            posto = 0;
            return;
        }
        const std::string_view t = trim_white_space(line);
        if (t.empty()) return;
        if (regex_search(re.coda, t)) m.con_prezzo(pagina, posto);
        m.conta(pagina, posto++, t);
    });
    m.numera();
    return m;
}

// The longest title a chapter's number may stand before.
constexpr std::size_t kTitoloMassimo = 1000;
// How far left of a row's text a line must start to stand apart from it, in columns.
constexpr std::size_t kScartoColonna = 2;
// How many rows must leave a gap after their code for the list's text column to be known.
constexpr std::size_t kRigheColonnaTesti = 5;
// How many rows cut mid-sentence above a code tell a list of centred cells.
constexpr std::size_t kGiunteTagliate = 10;
// The most lines a held line gathers below it before a code tells whose they are: a text of up
// to ten printed lines.
constexpr std::size_t kRigheSospesa = 10;
// The longest text a label printed between the rows may have, in characters.
constexpr std::size_t kEtichettaMassima = 160;
// The longest line that may close an item's sentence left open on the line above, in characters.
constexpr std::size_t kFineVoceMassima = 24;

// Whether a title holds a word of three letters or more. A letter is a character with a case:
// quotes and dashes ("“L”", "–") are no letters, though their bytes are past ASCII.
bool ha_parola(std::string_view t) {
    std::size_t lettere = 0;
    for (std::size_t at = 0; at < t.size();) {
        const char b = t[at];
        const Utf8Char c =
            static_cast<unsigned char>(b) < 0x80 ? Utf8Char{char32_t(b), 1} : decode_utf8_at(t, at);
        const std::size_t lunghezza = std::max<std::size_t>(c.length, 1);
        const std::string_view carattere = t.substr(at, lunghezza);
        const bool lettera = c.length == 1
                                 ? (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')
                                 : c.length > 0 && maiuscole(carattere) != minuscole(carattere);
        lettere = lettera ? lettere + 1 : 0;
        if (lettere >= 3) return true;
        at += lunghezza;
    }
    return false;
}

// Whether the code key `chiave` lies under `capo`, segment by segment.
bool sotto(std::string_view chiave, std::string_view capo) {
    return chiave.size() > capo.size() && chiave.starts_with(capo) && chiave[capo.size()] == '.';
}

bool ha_prezzo_pdf(const Modelli& re, std::string_view t) {
    return regex_search(re.coda, t) || regex_search(re.unita_prezzo, t);
}

// Characters of UTF-8 text: the bytes that do not continue a sequence.
std::size_t caratteri(std::string_view t) {
    return static_cast<std::size_t>(std::ranges::count_if(
        t, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The text of a line before its unit and price; the whole line when it holds none.
std::string_view testo_della_riga(const Modelli& re, std::string_view t) {
    if (const auto m = regex_search(re.coda, t))
        return m->groups[0] ? t.substr(0, m->groups[0]->second) : std::string_view();
    if (const auto m = regex_search(re.unita_prezzo, t))
        return trim_white_space(t.substr(0, m->start));
    return t;
}

// The labour figure of a match whose groups from `prima` (1-based) are a currency before it, the
// figure, and a "%" or a currency after it.
FiguraMdo figura_mdo(std::string_view riga, const RegexMatch& m, std::size_t prima) {
    FiguraMdo f;
    const auto cifra = m.group(riga, prima + 1);
    if (!cifra) return f;
    f.valore = parse_importo_pdf(*cifra);
    const auto dopo = m.group(riga, prima + 2);
    if (dopo && *dopo == "%")
        f.segno = SegnoMdo::percento;
    else if (dopo || m.group(riga, prima))
        f.segno = SegnoMdo::importo;
    return f;
}

bool alfanumerico(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where the price of a line that ends in one past a column gap ends on the printed line, the
// line's text starting at `colonna`; none for any other line.
std::optional<std::size_t> fine_prezzo_coda(const Modelli& re, std::string_view t,
                                            std::size_t colonna) {
    const auto m = regex_search(re.coda, t);
    if (!m) return std::nullopt;
    return colonna + caratteri(t.substr(0, m->groups[2]->second));
}

// The row's fields: the line that ends in a unit and a price past a column gap gives them (the
// block's `riga_prezzo`), with the figures after the price; else, in a list that does not print
// its prices in a column (`prezzi_in_colonna`), the first unit and price written anywhere (what
// follows them on their line is dropped, but for a labour figure marked "%" or "€"); every other
// text is the description, lines joined by a blank.
RigaPdf riga_del_blocco(const Modelli& re, Blocco&& b, bool prezzi_in_colonna) {
    RigaPdf out;
    out.numero = b.numero;
    out.capitolo = b.capitolo;
    RigaLetta& r = out.r;
    if (!b.codice.empty()) r.codice = std::move(b.codice);
    std::optional<std::size_t> dove;
    std::size_t taglio = 0;
    if (b.fine_prezzo) {
        const std::string_view riga = b.righe[*b.riga_prezzo];
        const auto m = regex_search(re.coda, riga);
        dove = b.riga_prezzo;
        taglio = m->groups[0] ? m->groups[0]->second : 0;
        if (const auto um = m->group(riga, 2)) r.um = std::string(*um);
        if (b.unita_accostata) {
            std::size_t blank = riga.substr(0, taglio).find_last_of(" \t");
            // The unit of two words lists write ("a corpo") is taken whole.
            if (blank != std::string_view::npos &&
                riga.substr(blank + 1, taglio - blank - 1) == "corpo" && blank >= 2 &&
                riga.substr(blank - 2, 2) == " a")
                blank -= 2;
            const std::size_t inizio = blank == std::string_view::npos ? 0 : blank + 1;
            r.um = std::string(riga.substr(inizio, taglio - inizio));
            taglio = blank == std::string_view::npos ? 0 : blank;
        }
        if (r.um) *r.um += b.seguito_unita;
        r.prezzo = parse_importo_pdf(*m->group(riga, 3));
        std::string_view dopo = m->group(riga, 4).value_or(std::string_view());
        while (const auto q = regex_search(re.mdo_segnata, dopo)) {
            out.figure.push_back(figura_mdo(dopo, *q, kGruppiMdoSegnata));
            dopo.remove_prefix(q->end);
        }
    }
    // A list that prints its units and prices in columns of their own has none inside a text
    // ("spessore (EN 1849-1) m 0,55;").
    for (std::size_t i = 0; i < b.righe.size() && !dove && !prezzi_in_colonna; ++i) {
        const std::string_view riga = b.righe[i];
        const auto m = regex_search(re.unita_prezzo, riga);
        if (!m) continue;
        dove = i;
        taglio = m->start;
        r.um = std::string(*m->group(riga, 1));
        r.prezzo = parse_importo_pdf(*m->group(riga, 2));
        const std::string_view dopo = riga.substr(m->end);
        if (const auto q = regex_search(re.mdo_segnata, dopo)) {
            const FiguraMdo f = figura_mdo(dopo, *q, kGruppiMdoSegnata);
            if (f.segno != SegnoMdo::nessuno) out.figure.push_back(f);
        }
    }
    if (b.incollata_da)
        for (std::size_t i = *b.incollata_da; i < b.righe.size(); ++i)
            accoda_parole(out.incollato, b.righe[i]);
    // The text, the unit on the line above the price's cut from it or not.
    const auto componi = [&](bool senza_unita) {
        std::string d;
        for (std::size_t i = 0; i < b.righe.size(); ++i) {
            std::string_view parte = b.righe[i];
            if (dove && i == *dove) parte = parte.substr(0, taglio);
            if (senza_unita && i == *b.riga_unita) parte = parte.substr(0, b.fine_testo_unita);
            // A line that ends in a hyphen glued to its word was wrapped at it ("125-" above
            // "200 mm"): the next line goes on with no blank between.
            if (d.size() >= 2 && d.back() == '-' && alfanumerico(d[d.size() - 2])) {
                std::string resto;
                accoda_parole(resto, parte);
                d += resto;
            } else {
                accoda_parole(d, parte);
            }
        }
        return d;
    };
    const auto unita_sopra = [&] {
        return std::string(
            trim_white_space(std::string_view(b.righe[*b.riga_unita]).substr(b.fine_testo_unita)));
    };
    r.descrizione = componi(b.unita_in_capo());
    if (b.unita_in_capo()) {
        r.um = unita_sopra();
    } else if (b.riga_unita && !b.riga_prezzo) {
        // No price in the row: the row below may give it, as a sheet's row without a code.
        out.unita_in_capo = unita_sopra();
        out.senza_unita = componi(true);
        if (b.unita_attaccata) out.riga_unita = b.righe[*b.riga_unita];
    }
    return out;
}

// A row whose unit stands on its code's line and whose price the list prints on a row below it
// without a code, alone or beside its text's next words (the sheet's cells set at the top of their
// rows): the unit is the row's, as a sheet's reading takes it, and leaves its text. One read from
// a text's end (one blank after it) is counted in `dal_testo`.
void unita_dalla_riga_sopra(std::vector<RigaPdf>& righe, CodiciNonLetti& dal_testo) {
    for (std::size_t i = 0; i + 1 < righe.size(); ++i) {
        RigaPdf& x = righe[i];
        const RigaLetta& sotto = righe[i + 1].r;
        if (!x.unita_in_capo || !x.r.codice || x.r.um || sotto.codice || !ha_prezzo(sotto) ||
            sotto.um)
            continue;
        x.r.um = std::move(*x.unita_in_capo);
        x.r.descrizione = std::move(x.senza_unita);
        if (!x.riga_unita.empty()) dal_testo.conta(x.riga_unita);
    }
}

// Whether a word is a unit as lists write them, in a list that prints its units in a column:
// a known one of two letters or more ("kg", "m²", "cad"), or known ones joined by "/" or "x",
// the second with a figure before it ("m/mm", "mqxcm", "mqx2mm"). A letter alone may be a
// text's own ("tipo B").
bool forma_di_unita(std::string_view parola) {
    if (parola.size() < 2) return false;
    if (unita_nota(parola)) return true;
    for (const char giunta : {'/', 'x'}) {
        const std::size_t at = parola.find(giunta);
        if (at == std::string_view::npos || at == 0 || !unita_nota(parola.substr(0, at))) continue;
        std::string_view dopo = parola.substr(at + 1);
        if (giunta == 'x')
            while (!dopo.empty() && dopo.front() >= '0' && dopo.front() <= '9')
                dopo.remove_prefix(1);
        if (unita_nota(dopo)) return true;
    }
    return false;
}

// How far a page may print a column from where another page prints it, in characters, the more
// the further right: a browser sets each page's columns a few characters off the others', and a
// page's characters are its places rounded to a grid of its own, whose step follows the widths of
// the page's letters (a short page of a few rows, a line that fills its cell).
std::size_t scarto_di_pagina(std::size_t colonna) {
    return 2 + colonna / 25;
}

// Whether a word starting at `dove` on its printed line stands in the units' column, the list's
// or the page's, or among the columns most units start at (`fascia`, where given). A line that
// fills its cell sets the unit after it at its page's grid: a few characters left of where the
// units past a gap stand, never right of it.
bool in_colonna_unita(std::size_t dove,
                      const std::array<std::optional<std::size_t>, 2>& colonne_unita,
                      std::optional<std::pair<std::size_t, std::size_t>> fascia = std::nullopt) {
    if (fascia && dove + scarto_di_pagina(fascia->first) >= fascia->first &&
        dove <= fascia->second + 1)
        return true;
    return std::ranges::any_of(colonne_unita, [&](std::optional<std::size_t> c) {
        return c && dove + scarto_di_pagina(*c) >= *c && dove <= *c + 1;
    });
}

// A line of a block's text, starting at `colonna` on the printed line: the block's price line
// moves to it when it ends in a price past a gap further right than the one held, or when the
// block held none past a gap. `colonne_unita`: where the list prints its units, over the list
// and on the line's page; `fascia_unita`: the columns most of them start at, where a line
// without a price may print its row's unit (a print whose every line sets its characters at a
// grid of its own spreads its units over a few columns). `fine_colonna_prezzo`: where the header
// puts the end of the prices' column, a column of its own right of it: an amount ending past it
// is that column's (a safety charge beside an empty price), never the row's price.
void aggiungi_riga(const Modelli& re, Blocco& b, std::string_view t, std::size_t colonna,
                   const std::unordered_set<std::string>& unita,
                   const std::array<std::optional<std::size_t>, 2>& colonne_unita,
                   std::optional<std::pair<std::size_t, std::size_t>> fascia_unita,
                   std::optional<std::size_t> fine_colonna_prezzo) {
    const auto fine = fine_prezzo_coda(re, t, colonna);
    const bool oltre_il_prezzo = fine && fine_colonna_prezzo && *fine > *fine_colonna_prezzo;
    if (oltre_il_prezzo) {
        // No price on this line: the row stays without one unless another line gives it.
    } else if (fine) {
        if (!b.fine_prezzo || *fine > *b.fine_prezzo) {
            b.riga_prezzo = b.righe.size();
            b.fine_prezzo = fine;
            b.unita_accostata = false;
            b.unita_dal_testo = false;
            const auto m = regex_search(re.coda, t);
            if (!m->groups[1] && m->groups[0]) {
                // Its text's last word, or its only one: the unit printed on a line of its own
                // with the price, at the row's foot.
                const std::string_view testo = t.substr(0, m->groups[0]->second);
                const std::size_t blank = testo.find_last_of(" \t");
                const std::string_view ultima =
                    blank == std::string_view::npos ? testo : testo.substr(blank + 1);
                // A unit of one letter only where the list prints its units ("m" one blank
                // after a full line, in the units' column, the list's or the page's).
                const std::size_t dove = colonna + caratteri(testo.substr(0, blank + 1));
                const bool in_colonna =
                    blank != std::string_view::npos && in_colonna_unita(dove, colonne_unita);
                b.unita_accostata = unita.contains(std::string(ultima)) ||
                                    (!unita.empty() && forma_di_unita(ultima)) ||
                                    (in_colonna && unita_nota(ultima));
                b.unita_dal_testo = b.unita_accostata && blank != std::string_view::npos;
            }
            // A unit printed above, on the code's row, is the row's where the price's line
            // prints none.
            b.unita_sopra = b.riga_unita && !m->groups[1] && !b.unita_accostata;
        }
    } else if (!b.riga_prezzo && regex_search(re.unita_prezzo, t)) {
        b.riga_prezzo = b.righe.size();
    } else if (b.fine_prezzo && *b.riga_prezzo + 1 == b.righe.size() && b.seguito_unita.empty()) {
        // Under the price's line, a word of a few letters or digits at the line's end that a unit
        // of two joined goes on with ("mqx2m" and "m", "mqx" and "2mm"): the rest of the unit,
        // wrapped in its narrow cell, past a gap or one blank after a line that fills its own.
        const std::size_t blank = t.find_last_of(" \t");
        const std::string_view resto =
            blank == std::string_view::npos ? std::string_view() : t.substr(blank + 1);
        const auto m = regex_search(re.coda, b.righe.back());
        std::string_view unita;
        if (m && m->groups[1]) {
            unita = *m->group(b.righe.back(), 2);
        } else if (m && b.unita_accostata && m->groups[0]) {
            const std::string_view testo =
                std::string_view(b.righe.back()).substr(0, m->groups[0]->second);
            unita = testo.substr(testo.find_last_of(" \t") + 1);
        }
        if (unita.find_first_of("x/") != std::string_view::npos && !resto.empty() &&
            resto.size() <= 4 &&
            std::ranges::all_of(
                resto, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }) &&
            forma_di_unita(std::string(unita) + std::string(resto))) {
            b.seguito_unita = std::string(resto);
            t = trim_white_space(t.substr(0, blank));
        }
    }
    if (!b.riga_prezzo && !b.riga_unita) {
        // A unit ending a line that holds no price, in the units' column: one blank after a
        // text that fills its cell, or past a gap.
        const std::size_t blank = t.find_last_of(" \t");
        const std::string_view ultima =
            blank == std::string_view::npos ? std::string_view() : t.substr(blank + 1);
        const std::string_view prima = blank == std::string_view::npos
                                           ? std::string_view()
                                           : trim_white_space(t.substr(0, blank));
        if (!prima.empty() &&
            (unita.contains(std::string(ultima)) || forma_di_unita(ultima) || unita_nota(ultima)) &&
            in_colonna_unita(colonna + caratteri(t.substr(0, blank + 1)), colonne_unita,
                             fascia_unita)) {
            b.riga_unita = b.righe.size();
            b.fine_testo_unita = prima.size();
            b.unita_attaccata = blank == prima.size();
        }
    }
    b.larghezza_ultima = caratteri(testo_della_riga(re, t));
    b.righe.emplace_back(t);
}

// The errors this template has always given: no price found; an empty description makes the
// item unusable without a message of its own.
VoceImportata come_tabellare(VoceImportata v) {
    if (v.error == "prezzo mancante")
        v.error = "prezzo non trovato";
    else if (v.error == "descrizione mancante")
        v.error.reset();
    return v;
}

// Whether a line could label the rows below it: a short text that starts with a capital (not a
// digit, nor a sign), ends no sentence and holds no price.
bool forma_di_etichetta(const Modelli& re, std::string_view t) {
    if (t.empty() || caratteri(t) > kEtichettaMassima || ha_prezzo_pdf(re, t)) return false;
    if (static_cast<unsigned char>(t.front()) < 0x80 && (t.front() < 'A' || t.front() > 'Z'))
        return false;
    const char ultimo = t.back();
    if (ultimo == '.' || ultimo == ':' || ultimo == ';' || ultimo == ',') return false;
    std::size_t primo = 1;
    while (primo < t.size() && (static_cast<unsigned char>(t[primo]) & 0xC0) == 0x80) ++primo;
    return scritto_in_maiuscole(t.substr(0, primo));
}

// Whether a header cell names the price: "Prezzo", "Importo", "Euro", "€" (in any case).
bool intestazione_prezzo(std::string_view cella) {
    const std::string t = minuscole(cella);
    return t.find("prezz") != std::string::npos || t.find("import") != std::string::npos ||
           t.find("euro") != std::string::npos || t.find("€") != std::string::npos;
}

// The year a header cell names ("Prezzo 2023"), 0 when none.
int anno_intestato(std::string_view cella) {
    const auto cifra = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t at = 0; at < cella.size();) {
        if (!cifra(cella[at])) {
            ++at;
            continue;
        }
        std::size_t fine = at;
        while (fine < cella.size() && cifra(cella[fine])) ++fine;
        const std::string_view w = cella.substr(at, fine - at);
        if (w.size() == 4 && (w.starts_with("19") || w.starts_with("20"))) {
            int anno = 0;
            std::from_chars(w.data(), w.data() + w.size(), anno);
            return anno;
        }
        at = fine;
    }
    return 0;
}

// Whether a text announces the rows below it: it ends with a colon.
bool annuncia_righe(std::string_view t) {
    t = trim_white_space(t);
    return !t.empty() && t.back() == ':';
}

// Whether a text stops where its next line must go on with it: a comma, a colon, a hyphen.
bool resta_aperto(std::string_view t) {
    t = trim_white_space(t);
    if (t.empty()) return false;
    const char ultimo = t.back();
    return ultimo == ',' || ultimo == ';' || ultimo == ':' || ultimo == '-' || ultimo == '(';
}

// The cells of a printed line: the texts between gaps of two blanks or more.
std::vector<std::string_view> celle(std::string_view t) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < t.size()) {
        std::size_t fine = t.find("  ", at);
        if (fine == std::string_view::npos) fine = t.size();
        const std::string_view cella = trim_white_space(t.substr(at, fine - at));
        if (!cella.empty()) out.push_back(cella);
        at = fine + 2;
    }
    return out;
}

// Whether a text holds an amount: a digit, a comma, a digit.
bool ha_importo(std::string_view t) {
    for (std::size_t at = t.find(','); at != std::string_view::npos; at = t.find(',', at + 1))
        if (at > 0 && at + 1 < t.size() && t[at - 1] >= '0' && t[at - 1] <= '9' &&
            t[at + 1] >= '0' && t[at + 1] <= '9')
            return true;
    return false;
}

// Whether a line is a table's header: three cells or more, one naming the price, and no amount.
bool testata_della_pagina(std::string_view t) {
    const std::vector<std::string_view> c = celle(t);
    return c.size() >= 3 && !ha_importo(t) && std::ranges::any_of(c, intestazione_prezzo);
}

// A code wider than its column, wrapped inside its cell by the printer: the row's first line
// holds the code's first piece and the row's text, the lines under it the code's other pieces
// where the code starts ("NP-" over "001", "E16CA" over "M.001." over "001", "01.A01" over
// ".001"), alone or before the text's next line.
// The code whole, by the line (from 0, as `per_ogni_riga` counts them) of its first piece.
using CodiciGiunti = std::unordered_map<std::size_t, std::string>;

struct CodiciSpezzati {
    // The text with each piece below a first line made blanks, so that no later rule reads a
    // piece as a code or a text, and a blank between a code and a text glued to it; empty when
    // no code was wrapped or glued.
    std::string testo;
    CodiciGiunti codici;
    // The codes read apart from a text's first word glued to them (`parola_incollata`): the
    // reading cannot vouch for where the code ends.
    CodiciNonLetti incollati;
};

// The first part of a code, up to its first separator ("PUG2025" of "PUG2025/01.E16").
std::string_view testa_del_codice(std::string_view codice) {
    return codice.substr(0, std::min(codice.find_first_of("./-_"), codice.size()));
}

bool separatore(char c) {
    return c == '.' || c == '/' || c == '-' || c == '_';
}

// Whether a word is made of a code's characters alone.
bool parola_di_codice(std::string_view w) {
    return !w.empty() &&
           std::ranges::all_of(w, [](char c) { return alfanumerico(c) || separatore(c); });
}

bool ha_cifra(std::string_view w) {
    return w.find_first_of("0123456789") != w.npos;
}

// Where a text's first word glued to a code starts in a word of a code's characters: a capital
// and two lower-case letters or more to the word's end, after a digit, past the word's last
// separator ("01.A01.003Tubo"). A code that cannot wrap in a cell narrower than itself runs into
// the text's cell, and its last glyph may touch the text's first.
std::optional<std::size_t> parola_incollata(std::string_view w) {
    const std::size_t sep = w.find_last_of("./-_");
    if (sep == std::string_view::npos) return std::nullopt;
    std::size_t k = w.size();
    while (k > sep + 1 && w[k - 1] >= 'a' && w[k - 1] <= 'z') --k;
    if (w.size() - k < 2 || k < sep + 3 || w[k - 1] < 'A' || w[k - 1] > 'Z' || w[k - 2] < '0' ||
        w[k - 2] > '9')
        return std::nullopt;
    return k - 1;
}

// A printed line's first word and where the text after it starts: its byte, and its column in
// characters (none when the word is alone).
struct PrimaParola {
    std::string_view parola;
    std::size_t colonna = 0;
    std::optional<std::size_t> testo;
    std::size_t colonna_testo = 0;
};

// One walk over the line's bytes up to the text after its first word, its characters counted as
// it goes (a byte that continues a character counts none).
std::optional<PrimaParola> prima_parola(std::string_view line) {
    const auto bianco = [](char c) { return c == ' ' || c == '\t'; };
    const auto conta = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::size_t i = 0, colonna = 0;
    for (; i < line.size() && bianco(line[i]); ++i) ++colonna;
    if (i == line.size()) return std::nullopt;
    PrimaParola p;
    p.colonna = colonna;
    const std::size_t inizio = i;
    for (; i < line.size() && !bianco(line[i]); ++i) colonna += conta(line[i]);
    p.parola = line.substr(inizio, i - inizio);
    for (; i < line.size() && bianco(line[i]); ++i) ++colonna;
    if (i < line.size()) {
        p.testo = i;
        p.colonna_testo = colonna;
    }
    return p;
}

// How far a piece or a text may stand from its column: the printed line's characters are the
// page's places rounded, a column apart from line to line.
constexpr std::size_t kScartoPezzo = 1;

bool vicine(std::size_t a, std::size_t b) {
    return a + kScartoPezzo >= b && a <= b + kScartoPezzo;
}

// Whether the list sets its rows' texts in a column of their own right of the codes: more lines
// under a line that starts with a code-shaped word and a text past a gap start at that text's
// column, the codes' column empty or holding a code's piece before it, than start at the codes'
// column in lower case (a text going on flush with its code, where a number starting a text's
// line is no piece of a code).
bool testi_a_parte(const std::vector<std::optional<PrimaParola>>& prime) {
    std::size_t a_parte = 0, a_filo = 0;
    const PrimaParola* sopra = nullptr;
    for (const std::optional<PrimaParola>& p : prime) {
        if (p && sopra) {
            const bool dopo_pezzo =
                p->testo && vicine(p->colonna, sopra->colonna) &&
                vicine(p->colonna_testo, sopra->colonna_testo) &&
                sopra->colonna_testo >= sopra->colonna + caratteri(sopra->parola) + 2;
            if ((p->colonna > sopra->colonna + kScartoPezzo &&
                 vicine(p->colonna, sopra->colonna_testo)) ||
                dopo_pezzo)
                ++a_parte;
            else if (vicine(p->colonna, sopra->colonna) && p->parola.front() >= 'a' &&
                     p->parola.front() <= 'z')
                ++a_filo;
        }
        sopra = p && p->testo && parola_di_codice(p->parola) &&
                        (ha_cifra(p->parola) || separatore(p->parola.back()))
                    ? &*p
                    : nullptr;
    }
    return a_parte > a_filo;
}

std::pair<std::size_t, std::size_t> colonna_piu_frequente(
    const std::unordered_map<std::size_t, std::size_t>& conte);

// The codes wrapped inside their cell. A first line starts at its page's left with a word of a
// code's characters with a digit, or ending with a separator, and a text after it; each line
// under it is a piece of the code while the piece above ends with a separator, the piece starts
// with one, or the piece above fills the cell (up to a blank before the text, or as wide as the
// widest piece); a piece starts where the code starts, is a word of a code's characters with a
// digit or in capitals, no wider than the cell, alone or before a text at the text's column (the
// first line's or the last piece's, or a blank past a piece that reaches it) that holds no price
// and is no title in capitals, and is no code with separators that starts as the code so far (a
// code of its own) unless it stands a cell's own next line below the piece above, where the list
// spaces its rows further apart (`nella_cella`, by line): there the code's cell goes on ("01.A"
// over "01.0" over "01"). A row cut by the page goes on under the next page's lines that repeat
// its page's first ones (the table's header). The pieces joined must make a code with
// separators; only in a list that sets its texts apart (`testi_a_parte`). A first line whose code
// has a text's first word glued to it (`parola_incollata`) is read apart from it and counted, and
// one whose code's word reaches the page's texts' column one blank before the rest is counted.
CodiciSpezzati codici_spezzati(const Modelli& re, std::string_view text,
                               const std::vector<bool>& nella_cella) {
    // Each line and its first word, read once: every rule below looks at them again.
    std::vector<std::string_view> righe;
    std::vector<std::optional<PrimaParola>> prime;
    per_ogni_riga(text, [&](std::string_view line) {
        righe.push_back(line);
        prime.push_back(prima_parola(line));
    });
    CodiciSpezzati out;
    if (!testi_a_parte(prime)) return out;
    // Each line's page's leftmost column, where its codes stand: a line that starts right of it
    // (a text's line led by a number, "9/10 delle quali") opens no code.
    // And where the page's rows start their texts: the column most lines start at right of the
    // codes' one, or after a code with separators and a gap, when a few do.
    std::vector<std::size_t> sinistra(righe.size());
    std::vector<std::optional<std::size_t>> testi(righe.size());
    for (std::size_t da = 0; da < righe.size();) {
        std::size_t a = da, minima = std::numeric_limits<std::size_t>::max();
        for (; a < righe.size() && righe[a] != "\f"; ++a)
            if (prime[a]) minima = std::min(minima, prime[a]->colonna);
        std::unordered_map<std::size_t, std::size_t> conte;
        for (std::size_t k = da; k < a; ++k) {
            const std::optional<PrimaParola>& p = prime[k];
            if (!p) continue;
            if (p->colonna > minima + kScartoPezzo)
                ++conte[p->colonna];
            else if (p->testo && p->colonna_testo >= p->colonna + caratteri(p->parola) + 2 &&
                     parola_di_codice(p->parola) && ha_cifra(p->parola) &&
                     p->parola.find_first_of("./-_") < p->parola.size() - 1)
                ++conte[p->colonna_testo];
        }
        std::fill(sinistra.begin() + static_cast<std::ptrdiff_t>(da),
                  sinistra.begin() + static_cast<std::ptrdiff_t>(a), minima);
        if (const auto [colonna, volte] = colonna_piu_frequente(conte); volte >= kUnitaInColonna)
            std::fill(testi.begin() + static_cast<std::ptrdiff_t>(da),
                      testi.begin() + static_cast<std::ptrdiff_t>(a), colonna);
        da = a + 1;
    }
    std::vector<std::pair<std::size_t, std::size_t>> pezzi;  // a line, the bytes of its piece
    // A line, and the byte of the text's word glued to its code.
    std::vector<std::pair<std::size_t, std::size_t>> incollate;
    std::size_t inizio_pagina = 0;
    // Whether line `k` repeats one of the first lines (blank ones not counted) of the page
    // starting at `pagina`.
    const auto ripete_testa = [&](std::size_t k, std::size_t pagina) {
        const std::string p = parole(righe[k]);
        std::size_t viste = 0;
        for (std::size_t q = pagina; q < righe.size() && righe[q] != "\f" && viste < kRigheTesta;
             ++q) {
            const std::string r = parole(righe[q]);
            if (r.empty()) continue;
            if (r == p) return true;
            ++viste;
        }
        return false;
    };
    for (std::size_t i = 0; i < righe.size(); ++i) {
        if (righe[i] == "\f") {
            inizio_pagina = i + 1;
            continue;
        }
        const std::optional<PrimaParola>& prima = prime[i];
        if (!prima || !prima->testo || prima->colonna > sinistra[i] + kScartoPezzo ||
            !parola_di_codice(prima->parola) ||
            !(ha_cifra(prima->parola) || separatore(prima->parola.back())))
            continue;
        // A code with a text's word glued to it is read apart from it, and told; a word that
        // runs from the codes' column into the texts' one, a blank before the rest, is told too:
        // a code glued to a text's first word that the reading cannot tell apart ("1.600").
        if (const auto at = parola_incollata(prima->parola);
            at && regex_search(re.codice_intero, prima->parola.substr(0, *at))) {
            incollate.emplace_back(
                i, static_cast<std::size_t>(prima->parola.data() - righe[i].data()) + *at);
            out.incollati.conta(trim_white_space(righe[i]));
            continue;
        }
        if (testi[i] && prima->colonna_testo == prima->colonna + caratteri(prima->parola) + 1 &&
            prima->colonna + caratteri(prima->parola) >= *testi[i] &&
            regex_search(re.codice_intero, prima->parola)) {
            out.incollati.conta(trim_white_space(righe[i]));
            continue;
        }
        const std::size_t cella = prima->colonna_testo - prima->colonna;
        std::string codice(prima->parola);
        std::string_view ultimo = prima->parola;
        std::size_t larghezza = caratteri(ultimo);         // the widest piece so far
        std::size_t colonna_testo = prima->colonna_testo;  // where the text's last line stood
        std::vector<std::pair<std::size_t, std::size_t>> questi;
        std::optional<std::size_t> pagina_nuova;  // the first line of the next page, once passed
        std::size_t j = i + 1;
        while (j < righe.size()) {
            if (righe[j] == "\f") {
                if (pagina_nuova) break;
                pagina_nuova = ++j;
                // A piece with a digit that repeats a line atop the page before is no header's:
                // a code cut by that page went on there as this one goes on here ("M.0").
                while (j < righe.size() && righe[j] != "\f" &&
                       (trim_white_space(righe[j]).empty() ||
                        (ripete_testa(j, inizio_pagina) &&
                         !(prime[j] && parola_di_codice(prime[j]->parola) &&
                           ha_cifra(prime[j]->parola)))))
                    ++j;
                continue;
            }
            const std::string_view line = righe[j];
            const std::optional<PrimaParola>& p = prime[j];
            if (!p || !vicine(p->colonna, prima->colonna) || !parola_di_codice(p->parola)) break;
            const std::string_view pezzo = p->parola;
            // The code so far stops where its cell is cut: at a separator, or full, to the
            // text's blank or as wide as its widest piece (a printed line's blanks are the page's
            // places rounded: a cell's width in characters drifts from row to row).
            larghezza = std::max(larghezza, caratteri(pezzo));
            const bool tagliato = separatore(ultimo.back()) || separatore(pezzo.front()) ||
                                  caratteri(ultimo) + 2 >= std::min(cella, larghezza);
            // A piece with separators inside that starts as the code so far is a code of its
            // own ("NP-003" under "NP-002", "1.01.2" under "1.01.1.b"), but for one spaced from
            // the piece above as a cell's own lines are, where rows stand further apart: a new
            // row cannot start inside the code's cell. A piece of thin characters may take more
            // of them than its cell holds.
            const std::size_t sopra = questi.empty() ? i : questi.back().first;
            const bool in_cella = j == sopra + 1 && j < nella_cella.size() && nella_cella[j];
            if (!tagliato || (!ha_cifra(pezzo) && maiuscole(pezzo) != pezzo) ||
                caratteri(pezzo) > cella + 2 * kScartoPezzo ||
                (!in_cella && regex_search(re.codice_intero, pezzo) &&
                 testa_del_codice(pezzo) == testa_del_codice(codice)))
                break;
            if (p->testo) {
                // The text at its column (as the row's first line or its last one set it), or
                // pushed a blank past a piece that reaches it.
                const std::string_view resto = line.substr(*p->testo);
                const bool spinto = p->colonna_testo > prima->colonna_testo &&
                                    p->colonna_testo <= p->colonna + caratteri(pezzo) + 2;
                if (!(vicine(p->colonna_testo, prima->colonna_testo) ||
                      vicine(p->colonna_testo, colonna_testo) || spinto) ||
                    ha_prezzo_pdf(re, resto) || (scritto_in_maiuscole(resto) && ha_parola(resto)))
                    break;
                colonna_testo = p->colonna_testo;
            }
            codice += pezzo;
            ultimo = pezzo;
            const auto at = static_cast<std::size_t>(pezzo.data() - line.data());
            questi.emplace_back(j, at);
            ++j;
        }
        if (questi.empty() || codice.size() > 40 || !regex_search(re.codice_intero, codice))
            continue;
        out.codici.emplace(i, std::move(codice));
        for (const auto& [k, at] : questi) pezzi.emplace_back(k, at);
        i = questi.back().first;
        if (pagina_nuova && i >= *pagina_nuova) inizio_pagina = *pagina_nuova;
    }
    if (pezzi.empty() && incollate.empty()) return out;
    std::size_t prossimo = 0, prossima = 0;
    for (std::size_t k = 0; k < righe.size(); ++k) {
        std::string line(righe[k]);
        while (prossimo < pezzi.size() && pezzi[prossimo].first == k) {
            const std::size_t at = pezzi[prossimo].second;
            const std::size_t fine = std::min(line.find_first_of(" \t", at), line.size());
            std::fill(line.begin() + static_cast<std::ptrdiff_t>(at),
                      line.begin() + static_cast<std::ptrdiff_t>(fine), ' ');
            ++prossimo;
        }
        if (prossima < incollate.size() && incollate[prossima].first == k)
            line.insert(incollate[prossima++].second, 1, ' ');
        out.testo += line;
        out.testo += '\n';
    }
    return out;
}

// Whether the list prints the lines that go on with a row's text in the text's column, right
// of the codes, as most do: then a line that starts left of the text is no part of it. A line
// left of the text with a label's shape that a code follows may be a label; any other is a row's
// text printed flush with the codes.
bool testo_rientrato(const Modelli& re, std::string_view text, const CodiciGiunti& giunti) {
    std::optional<std::size_t> colonna_testo;
    std::size_t rientrate = 0, a_filo = 0;
    bool a_sinistra = false;  // the last line stood left of the text
    std::size_t numero = 0;
    per_ogni_riga(text, [&](std::string_view line) {
        // A page may place its columns elsewhere: its lines are told from its own codes.
        if (line == "\f") colonna_testo.reset();
        const std::string_view t = trim_white_space(line);
        if (t.empty() || riga_da_saltare(line)) {
            ++numero;
            return;
        }
        const auto colonna = static_cast<std::size_t>(t.data() - line.data());
        // A code wrapped in its cell: its text starts after its first piece.
        if (giunti.contains(numero++)) {
            a_sinistra = false;
            const auto p = prima_parola(line);
            colonna_testo = p && p->testo ? std::optional(*p->testo) : std::nullopt;
            return;
        }
        // A code, a chapter's number, or a code the layout cannot read.
        auto m = regex_search(re.riga_voce, line);
        if (!m) {
            m = regex_search(re.intestazione, line);
            if (m && !scritto_in_maiuscole(*m->group(line, 2))) m.reset();
        }
        const bool codice = m || codice_in_testa(line);
        if (a_sinistra && !codice) ++a_filo;
        a_sinistra = false;
        if (codice) {
            colonna_testo.reset();
            if (!m) return;
            if (m->groups[1] && m->groups[1]->first > colonna) colonna_testo = m->groups[1]->first;
            return;
        }
        if (!colonna_testo) return;
        if (colonna + kScartoColonna >= *colonna_testo)
            ++rientrate;
        else if (forma_di_etichetta(re, t))
            a_sinistra = true;
        else
            ++a_filo;
    });
    return rientrate >= 2 * a_filo;
}

// The column most lines counted in `conte` start at (the leftmost of a tie), and how many do.
std::pair<std::size_t, std::size_t> colonna_piu_frequente(
    const std::unordered_map<std::size_t, std::size_t>& conte) {
    std::size_t colonna = 0, piu = 0;
    for (const auto& [c, volte] : conte)
        if (volte > piu || (volte == piu && c < colonna)) {
            colonna = c;
            piu = volte;
        }
    return {colonna, piu};
}

// Where the texts of the rows start, when the list prints them in a column of their own: the
// column after the code's gap that most rows share, once a few rows and nearly all of those
// that leave a gap after their code start their text there.
std::optional<std::size_t> colonna_dei_testi(const Modelli& re, std::string_view text,
                                             const CodiciGiunti& giunti) {
    std::unordered_map<std::size_t, std::size_t> conte;
    std::size_t righe = 0, numero = 0;
    per_ogni_riga(text, [&](std::string_view line) {
        // A code wrapped in its cell sets its text in the texts' column.
        if (giunti.contains(numero++)) {
            if (const auto p = prima_parola(line); p && p->testo) {
                ++conte[p->colonna_testo];
                ++righe;
            }
            return;
        }
        const auto m = regex_search(re.riga_voce, line);
        if (!m || !m->groups[1] || m->groups[1]->first < m->groups[0]->second + 2) return;
        ++conte[caratteri(line.substr(0, m->groups[1]->first))];
        ++righe;
    });
    const auto [colonna, piu] = colonna_piu_frequente(conte);
    std::size_t vicine = 0;
    for (const auto& [c, volte] : conte)
        if (c + kScartoColonna >= colonna && c <= colonna + kScartoColonna) vicine += volte;
    if (righe < kRigheColonnaTesti || vicine * 5 < righe * 4) return std::nullopt;
    return colonna;
}

// The units the list prints in a column of their own, past a gap after the text: those at
// least a few of its rows give.
std::unordered_set<std::string> unita_della_lista(const Modelli& re, std::string_view text) {
    std::unordered_map<std::string, std::size_t> conte;
    per_ogni_riga(text, [&](std::string_view line) {
        const auto m = regex_search(re.coda, line);
        if (m && m->groups[1]) ++conte[std::string(*m->group(line, 2))];
    });
    std::unordered_set<std::string> out;
    for (const auto& [unita, volte] : conte)
        if (volte >= kUnitaInColonna) out.insert(unita);
    return out;
}

// Where the list prints its units, in characters from the line's start: the column most of the
// units printed past a gap start at, when a few rows print one; and so on each page that prints
// a few, since a page may set its columns a few characters off the others (a browser's print).
struct ColonnaUnita {
    std::optional<std::size_t> lista;
    std::vector<std::optional<std::size_t>> pagine;
    // The columns nine in ten of them start at, from the twentieth to the last twentieth.
    std::optional<std::pair<std::size_t, std::size_t>> fascia;
    // The list's column and the page's, where a unit may stand.
    std::array<std::optional<std::size_t>, 2> in_pagina(std::size_t pagina) const {
        return {lista, pagina < pagine.size() ? pagine[pagina] : std::nullopt};
    }
};

ColonnaUnita colonna_delle_unita(const Modelli& re, std::string_view text) {
    const auto piu_frequente = [](const std::unordered_map<std::size_t, std::size_t>& conte,
                                  std::size_t righe) -> std::optional<std::size_t> {
        const auto [colonna, piu] = colonna_piu_frequente(conte);
        if (piu < kUnitaInColonna || piu * 2 < righe) return std::nullopt;
        return colonna;
    };
    ColonnaUnita out;
    std::unordered_map<std::size_t, std::size_t> conte, in_pagina;
    std::size_t righe = 0, righe_pagina = 0;
    std::vector<std::size_t> tutte;
    per_ogni_riga(text, [&](std::string_view line) {
        if (line == "\f") {
            out.pagine.push_back(piu_frequente(in_pagina, righe_pagina));
            in_pagina.clear();
            righe_pagina = 0;
            return;
        }
        const auto m = regex_search(re.coda, line);
        if (!m || !m->groups[1]) return;
        const std::size_t colonna = caratteri(line.substr(0, m->groups[1]->first));
        ++conte[colonna];
        ++in_pagina[colonna];
        tutte.push_back(colonna);
        ++righe;
        ++righe_pagina;
    });
    out.pagine.push_back(piu_frequente(in_pagina, righe_pagina));
    out.lista = piu_frequente(conte, righe);
    if (tutte.size() >= kUnitaInColonna) {
        std::ranges::sort(tutte);
        out.fascia = {tutte[tutte.size() / 20], tutte[tutte.size() - 1 - tutte.size() / 20]};
    }
    // A page's own only where the list has a column of its units at all.
    if (!out.lista) out.pagine.clear();
    return out;
}

// Whether the list prints its prices past a gap at the end of their lines, as a column of their
// own: a few lines do, and four times as many as those with a unit and a price inside their text.
bool prezzi_in_colonna(const Modelli& re, std::string_view text) {
    std::size_t in_colonna = 0, nel_testo = 0;
    per_ogni_riga(text, [&](std::string_view line) {
        if (regex_search(re.coda, line))
            ++in_colonna;
        else if (regex_search(re.unita_prezzo, line))
            ++nel_testo;
    });
    return in_colonna >= kUnitaInColonna && in_colonna >= 4 * nel_testo;
}

// Whether the list's codes are words of letters and digits without separators ("E01001a"), on
// a few rows of their own: then such a word opens a row as a code with separators does.
bool codici_senza_separatori(const Modelli& re, std::string_view text, const CodiciGiunti& giunti) {
    std::size_t righe = 0, numero = 0;
    per_ogni_riga(text, [&](std::string_view line) {
        if (giunti.contains(numero++) || regex_search(re.riga_voce, line)) return;
        if (const auto c = codice_in_testa(line);
            c && c->find_first_of("./-_") == c->npos && trim_white_space(line).starts_with(*c))
            ++righe;
    });
    return righe >= kUnitaInColonna;
}

// How much further down a line must stand than a cell's own next line to open another row, and
// how little to be one of the cell's: a row's cell leaves some room above and below its text.
constexpr double kSaltoRiga = 1.12;
constexpr double kSaltoCella = 1.06;
// The least step from a line to the next in the same cell, in the lines' heights.
constexpr double kAltezzaMinima = 0.7;

// The room from one line's foot to the next within a cell, where the list leaves more between its
// rows than between a cell's lines: of the steps from each line to the next on a page, the
// smallest that a tenth of them (and a few) stay within `kSaltoCella` of, when a tenth of them
// (and a few) are more than `kSaltoRiga` times it and less than twice it. None otherwise: the
// list spaces its rows as its lines, or its lines' places are not known.
std::optional<double> interlinea_delle_celle(const std::vector<std::optional<PostoRiga>>* posti) {
    if (!posti) return std::nullopt;
    std::vector<double> passi;
    std::optional<double> sopra;
    for (const std::optional<PostoRiga>& p : *posti) {
        if (!p) {
            sopra.reset();
            continue;
        }
        // Lines closer than a line's height are no cell's own next line: the interleaved lines
        // of a header's cells set at the middle of their row, or words set above one another.
        if (sopra && p->fondo > *sopra && p->fondo - *sopra >= p->altezza * kAltezzaMinima)
            passi.push_back(p->fondo - *sopra);
        sopra = p->fondo;
    }
    std::ranges::sort(passi);
    const std::size_t bastano = std::max<std::size_t>(5, passi.size() / 10);
    const auto fra = [&](double da, double a) {
        return static_cast<std::size_t>(std::ranges::upper_bound(passi, a) -
                                        std::ranges::lower_bound(passi, da));
    };
    for (const double passo : passi) {
        if (fra(passo, passo * kSaltoCella) < bastano) continue;
        if (fra(passo * kSaltoRiga, passo * 2) < bastano) return std::nullopt;
        return passo;
    }
    return std::nullopt;
}

// For each line, whether it stands a cell's own next line below the line above (within
// `kSaltoCella` of `interlinea`, the list's room between a cell's lines where its rows stand
// further apart); empty where that room is not known.
std::vector<bool> righe_nella_cella(const std::vector<std::optional<PostoRiga>>* posti,
                                    std::optional<double> interlinea) {
    std::vector<bool> out;
    if (!posti || !interlinea) return out;
    out.resize(posti->size());
    for (std::size_t k = 1; k < posti->size(); ++k) {
        const std::optional<PostoRiga>&a = (*posti)[k - 1], &b = (*posti)[k];
        out[k] = a && b && b->fondo > a->fondo && b->fondo - a->fondo < *interlinea * kSaltoCella;
    }
    return out;
}

// Where the last priced rows of more than one line printed their price: at their foot, or with
// lines of their text below it.
class PrezziAlPiede {
  public:
    void riga(const Blocco& b) {
        if (b.codice.empty() || b.righe.size() < 2 || !b.riga_prezzo) return;
        ultime_.push_back(*b.riga_prezzo + 1 == b.righe.size());
        if (ultime_.size() > kUltime) ultime_.pop_front();
    }
    // A new chapter may be printed otherwise.
    void nuovo_capitolo() { ultime_.clear(); }
    // Whether the rows end with their price, as the last ones all did in this chapter.
    bool al_piede() const {
        return ultime_.size() >= 2 && std::ranges::all_of(ultime_, [](bool p) { return p; });
    }

  private:
    static constexpr std::size_t kUltime = 4;
    std::deque<bool> ultime_;
};

// How long the lines of the rows' texts are when the next line goes on with them: the width of
// the text's column, where the printer wrapped, in characters (a page may place its columns
// elsewhere, never its widths).
class LarghezzaTesto {
  public:
    void piena(std::size_t caratteri) {
        ++conte_[std::min(caratteri, conte_.size() - 1)];
        ++righe_;
    }
    // The length nine in ten full lines stay within, once a few were seen.
    std::optional<std::size_t> larghezza() const {
        if (righe_ < kRigheMinime) return std::nullopt;
        std::size_t viste = 0;
        for (std::size_t i = 0; i < conte_.size(); ++i) {
            viste += conte_[i];
            if (viste * 10 >= righe_ * 9) return i;
        }
        return conte_.size() - 1;
    }

  private:
    static constexpr std::size_t kRigheMinime = 5;
    std::array<std::size_t, 512> conte_{};
    std::size_t righe_ = 0;
};

// The walk over the text, line by line.
class LetturaTabellare {
  public:
    // `codici_muti`: the list's codes say nothing of nesting (no code heads another), so that a
    // text the layout sets on rows of its own under an item is handed on as a row of its own,
    // for the assembly to tell whether it ends that item or heads the items below.
    // `giunti`: the codes wrapped inside their cell, by the line of their first piece
    // (`codici_spezzati`, whose text `text` is).
    LetturaTabellare(const Modelli& re, std::string_view text, const CodiciGiunti& giunti,
                     bool codici_muti = false,
                     const std::vector<std::optional<PostoRiga>>* posti = nullptr)
        : re_(re),
          giunti_(giunti),
          codici_muti_(codici_muti),
          posti_(posti),
          interlinea_(interlinea_delle_celle(posti)),
          // The pages' running heads and feet: a line that stands at the same place among the
          // first or the last lines of two pages or more, compared word by word.
          margini_(margini_delle_pagine(re, text)),
          rientrato_(testo_rientrato(re, text, giunti)),
          unita_(unita_della_lista(re, text)),
          colonna_unita_(colonna_delle_unita(re, text)),
          prezzi_in_colonna_(prezzi_in_colonna(re, text)),
          codici_interi_(codici_senza_separatori(re, text, giunti)),
          colonna_testi_(colonna_dei_testi(re, text, giunti)) {}

    void riga(std::string_view line);
    // The rows read, in order, their labour figures made shares.
    std::vector<RigaPdf> fine() &&;

    // The lines above the list's first row on its page, up to a blank line above them: its
    // header as printed (and the page's running heads, where no blank line parts them).
    std::vector<std::string> testata() const {
        // The last line kept is the first row's own.
        if (!iniziata_) return {};
        return {testata_.begin(), testata_.end() - 1};
    }
    // Whether the list's codes are words without separators ("E01001a").
    bool codici_interi() const { return codici_interi_; }
    // How many texts set on rows of their own went on with the item above because a code after
    // them seemed to tell so: a reading with `codici_muti` may hand them on apart.
    std::size_t incollate() const { return incollate_; }
    CodiciNonLetti persi;
    // What the reading cannot vouch for: lines of a text that begin with a number shaped like a
    // code, a number alone kept in a text, units read from the end of a text, variants coded
    // under their article.
    CodiciNonLetti numeri_in_testa, numeri_nel_testo, unita_dal_testo, varianti;
    // Items that end with a text of their own lines announcing the rows below (":"), which no
    // code tells to be those rows' heading.
    CodiciNonLetti annunci_in_coda;
    // Lines left out as repeated at their place on every page that stand where the list's own
    // labels do: under the table's header, at the rows' texts' column. A label atop each page's
    // rows (or under its last) is printed so, and its items would take the label above.
    CodiciNonLetti ripetute_nelle_voci;
    // Whether the list prints each code at the middle of its row's lines (cells centred
    // vertically): most rows whose last line ends no sentence end in a line cut mid-sentence
    // that the code's text below goes on.
    bool celle_centrate() const {
        return giunte_tagliate_ >= kGiunteTagliate && giunte_tagliate_ * 2 > giunte_;
    }

  private:
    // A line that may be the label of the rows below it, held until the next line tells.
    struct Sospesa {
        std::string testo;
        std::size_t colonna = 0;
        std::size_t numero = 0;
        // The first line of a page under a row: it may be a label, or the row going on at a
        // place of the page's own.
        bool capo_pagina = false;
        bool etichetta = true;  // it has a label's shape where a label may stand
        // It opens a sentence on a line of its own under an item with its price, or under a
        // heading in capitals (`riga_a_capo`): the text of the items below when their code names
        // a level no row did.
        bool dopo_voce = false;
        // The list spaces it from the line above as its rows are spaced (`riga_nuova`).
        bool riga_propria = false;
        // The lines below it in its column, while no code has come: with it they are one text.
        std::vector<std::pair<std::string, std::size_t>> seguito{};
    };

    void chiudi();
    void apri(std::string_view codice, std::size_t colonna, std::string_view line,
              std::optional<std::pair<std::size_t, std::size_t>> testo, bool capitolo);
    void apri_etichetta(std::string_view t, std::size_t colonna, std::size_t numero);
    void a_parte(std::string_view t, std::size_t colonna, std::size_t numero);
    void accoda(std::string_view t, std::size_t colonna);
    void risolvi_sospesa(std::optional<std::size_t> apre, std::string_view codice = {});
    bool livello_saltato(std::string_view codice) const;
    bool codici_annidati_qui() const;
    bool riga_a_capo(const Blocco& b, std::string_view t) const;
    bool fine_della_voce(const Blocco& b, std::string_view t) const;
    // The line being read stands below the line above as another row does, or as a cell's own
    // next line: told only where the list spaces its rows apart (`interlinea_`).
    bool riga_nuova() const { return interlinea_ && salto_ && *salto_ > *interlinea_ * kSaltoRiga; }
    bool stessa_cella() const {
        return interlinea_ && salto_ && *salto_ > 0 && *salto_ < *interlinea_ * kSaltoCella;
    }
    bool in_colonna(std::size_t colonna) const;
    bool etichetta_dopo(const Blocco& b, std::string_view t) const;
    void leggi_intestazione(std::string_view t);
    void leggi_celle_intestazione(const std::vector<std::string_view>& c, bool intera);
    bool intestazione_sopra_cifre(std::string_view line);
    bool piede_con_pagina(std::size_t pagina, std::size_t posto, std::string_view t) const;
    bool intestazione_ripetuta(std::string_view line);
    bool parole_della_testata(std::string_view line);
    bool etichetta_ripetuta(std::size_t colonna, std::string_view t);
    bool numero_in_testa(std::string_view line) const;
    bool seguito_del_codice(std::string_view line, std::size_t colonna, std::string_view t);
    std::optional<std::string> ultima_aperta() const;
    void giunta(std::string_view sopra, std::string_view testo);

    const Modelli& re_;
    const CodiciGiunti& giunti_;
    const bool codici_muti_;
    // Where each line stands on its page, when known, and the room between a cell's own lines
    // where the list leaves more between its rows.
    const std::vector<std::optional<PostoRiga>>* posti_;
    const std::optional<double> interlinea_;
    std::optional<double> fondo_sopra_;  // the foot of the page's last line read
    std::optional<double> salto_;        // from that line's foot to the line's being read
    const Margini margini_;
    const bool rientrato_;
    const std::unordered_set<std::string> unita_;  // the units printed in their column
    const ColonnaUnita colonna_unita_;             // where they are printed
    const bool prezzi_in_colonna_;                 // `prezzi_in_colonna`
    const bool codici_interi_;                     // codes without separators are the list's
    // The last row read was a title in capitals: a text below it opens the rows' texts.
    bool dopo_titolo_ = false;
    std::vector<RigaPdf> righe_;
    std::optional<Blocco> aperto_;
    std::optional<Sospesa> sospesa_;
    PrezziAlPiede piede_;
    LarghezzaTesto larghezza_;
    std::string capitolo_;             // the first segment of the last code
    std::optional<bool> mdo_importo_;  // what the table's header says of the labour figures
    // Which of the figures after the price the header names the labour, from 0.
    std::optional<std::size_t> figura_mdo_;
    // How many amounts after a row's first the header puts the list's price (last year's price
    // printed before this year's).
    std::size_t prezzo_dopo_ = 0;
    bool intestazione_letta_ = false;
    // What the table's header names beside the price: the labour, another share of the price
    // (the safety charges: "Oneri sicurezza %", "di cui oneri sicurezza", "OS"), the price
    // itself. The labour is read only from a column named so, never from a safety column.
    bool mdo_intestata_ = false, quota_intestata_ = false, prezzo_intestato_ = false;
    // Where the prices' column ends, a column the header names standing right of it: an amount
    // ending past it is no price.
    std::optional<std::size_t> fine_colonna_prezzo_;
    // The last lines before the list's first row, as printed, and the line being read.
    std::vector<std::string> sopra_;
    std::string_view riga_intera_;
    const std::optional<std::size_t> colonna_testi_;  // where the rows' texts start
    std::string articolo_;  // the last code of the codes' column: the article of a variant
    std::unordered_set<std::string> chiavi_;  // the keys of the codes read so far
    // The rows of more than one line with a code below, and those whose last line the code's
    // text goes on.
    std::size_t giunte_ = 0, giunte_tagliate_ = 0;
    // The last line of the row above a code printed without a text on its line (between the two
    // lines of a row of two, in a list of centred cells): judged with the line below the code.
    std::optional<std::string> giunta_attesa_;
    // Every line of the page so far was a running head, and the next may still be one.
    bool sotto_testata_ = false;
    // Every line of the page so far was left out as a running head or the table's header, however
    // many.
    bool in_testa_ = true;
    // A line of the page named the table's columns, the price's among them: the lines below it
    // are the table's.
    bool testata_in_pagina_ = false;
    std::unordered_set<std::string> etichette_ripetute_;  // those in `ripetute_nelle_voci`
    // The lines of the list's first row's page up to that row's first line, from the last blank
    // line above it (`testata`); and the header's words with their columns, once taken apart.
    std::vector<std::string> testata_;
    bool iniziata_ = false;  // a row was opened
    std::size_t pagina_testata_ = 0;
    std::vector<std::pair<std::size_t, std::string>> parole_testata_;
    std::size_t incollate_ = 0;
    std::size_t numero_ = 0, pagina_ = 0, in_pagina_ = 0;
};

void LetturaTabellare::chiudi() {
    if (!aperto_) return;
    piede_.riga(*aperto_);
    // A unit one blank after a text is read from the text's end: the user checks it.
    if (aperto_->unita_in_capo() ? aperto_->unita_attaccata : aperto_->unita_dal_testo)
        unita_dal_testo.conta(aperto_->righe[*(aperto_->unita_in_capo() ? aperto_->riga_unita
                                                                        : aperto_->riga_prezzo)]);
    righe_.push_back(riga_del_blocco(re_, std::move(*aperto_), prezzi_in_colonna_));
    aperto_.reset();
}

void LetturaTabellare::apri(std::string_view codice, std::size_t colonna, std::string_view line,
                            std::optional<std::pair<std::size_t, std::size_t>> testo,
                            bool capitolo) {
    giunta_attesa_.reset();
    dopo_titolo_ = false;
    if (!capitolo)
        if (auto sopra = ultima_aperta()) {
            const std::string_view proprio =
                testo ? trim_white_space(testo_della_riga(
                            re_, line.substr(testo->first, testo->second - testo->first)))
                      : std::string_view();
            if (proprio.empty())
                giunta_attesa_ = std::move(*sopra);
            else
                giunta(*sopra, proprio);
        }
    chiudi();
    const std::string chiave = chiave_codice(codice);
    chiavi_.insert(chiave);
    const std::string_view capo = std::string_view(chiave).substr(0, chiave.find('.'));
    if (capitolo || capo != capitolo_) piede_.nuovo_capitolo();
    capitolo_ = capo;
    Blocco b;
    b.codice = std::string(codice);
    b.colonna_riga = colonna;
    b.capitolo = capitolo;
    b.colonna_testo = testo ? testo->first : line.size();
    // Only a code printed on the line may fill its cell (a variant's is made of two).
    const std::less_equal<const char*> prima;
    if (!capitolo && testo && prima(line.data(), codice.data()) &&
        prima(codice.data() + codice.size(), line.data() + line.size()))
        b.codice_pieno = testo->first ==
                         static_cast<std::size_t>(codice.data() - line.data()) + codice.size() + 1;
    b.numero = numero_;
    const std::string_view t =
        testo ? trim_white_space(line.substr(testo->first, testo->second - testo->first))
              : std::string_view();
    aggiungi_riga(re_, b, t, testo ? testo->first : colonna, unita_,
                  colonna_unita_.in_pagina(pagina_), colonna_unita_.fascia, fine_colonna_prezzo_);
    aperto_ = std::move(b);
    iniziata_ = true;
    // The first row with a price tells where the header's words stand over its figures.
    if (!sopra_.empty() && intestazione_sopra_cifre(line)) sopra_.clear();
}

void LetturaTabellare::apri_etichetta(std::string_view t, std::size_t colonna, std::size_t numero) {
    // Under rows whose texts stand right of their codes, its lines stand in the texts' column:
    // a line there that starts with a figure shaped like a code ("16.01.1996 e successive")
    // goes on with it, as with a coded row's text.
    const std::size_t codici =
        aperto_ && aperto_->colonna_riga < colonna ? aperto_->colonna_riga : colonna;
    chiudi();
    Blocco b;
    b.colonna_riga = codici;
    b.colonna_testo = colonna;
    b.numero = numero;
    aggiungi_riga(re_, b, t, colonna, unita_, colonna_unita_.in_pagina(pagina_),
                  colonna_unita_.fascia, fine_colonna_prezzo_);
    aperto_ = std::move(b);
    iniziata_ = true;
}

void LetturaTabellare::accoda(std::string_view t, std::size_t colonna) {
    Blocco& b = *aperto_;
    // The line above went on here: the printer wrapped it at the column's edge.
    if (!b.codice.empty() && colonna + 1 >= b.colonna_testo && b.larghezza_ultima > 0)
        larghezza_.piena(b.larghezza_ultima);
    aggiungi_riga(re_, b, t, colonna, unita_, colonna_unita_.in_pagina(pagina_),
                  colonna_unita_.fascia, fine_colonna_prezzo_);
}

// The text of the open row's last line, when the row has more than one line (a label, any).
std::optional<std::string> LetturaTabellare::ultima_aperta() const {
    if (!aperto_ || (!aperto_->codice.empty() && aperto_->righe.size() < 2)) return std::nullopt;
    return std::string(trim_white_space(testo_della_riga(re_, aperto_->righe.back())));
}

// The joint between the open row, whose last line is `sopra`, and the code below it, whose text
// is `testo` (on the code's line, or on the line below a code printed without one), when that
// line ends no sentence: cut when it is full and the code's text goes on in lower case with a
// word that would not have fit on it, as a row's own lines are wrapped.
void LetturaTabellare::giunta(std::string_view sopra, std::string_view testo) {
    const auto larghezza = larghezza_.larghezza();
    if (!larghezza || testo.empty()) return;
    // A line that ends a sentence ends a row in either layout.
    if (sopra.empty() || sopra.back() == '.' || sopra.back() == ';' || sopra.back() == ':') return;
    ++giunte_;
    if (testo.front() < 'a' || testo.front() > 'z') return;
    const std::string_view parola = testo.substr(0, std::min(testo.find(' '), testo.size()));
    const std::size_t spazio = *larghezza - std::min(caratteri(sopra), *larghezza);
    if (spazio <= caratteri(parola) + 1 + *larghezza / 12) ++giunte_tagliate_;
}

// Whether a line of the codes' column that starts with a code-shaped word is a row's text going
// on ("1.8 m" under "da m 1.4 a m", "8x8 cm"): an item is open, the list starts its rows' texts
// in a column of their own past a gap, and the word is a number of one or two parts alone on
// its line, or stands one blank before a text that starts left of that column and is no code's
// own.
bool LetturaTabellare::numero_in_testa(std::string_view line) const {
    if (!aperto_ || !colonna_testi_) return false;
    const std::string_view t = trim_white_space(line);
    const std::size_t fine = t.find_first_of(" \t");
    // Alone on its line, a number of one or two parts ("1.200", "3/8"), where a code of the list
    // would come with its text.
    if (fine == std::string_view::npos)
        return t.find_first_not_of("0123456789./-") == std::string_view::npos &&
               std::ranges::count_if(t, [](char c) { return c == '.' || c == '/' || c == '-'; }) <=
                   1 &&
               t.back() >= '0' && t.back() <= '9';
    if (t[fine] != ' ' || fine + 1 >= t.size() || t[fine + 1] == ' ' || t[fine + 1] == '\t')
        return false;
    // A text that starts with a capital and holds a word is a code's own ("1.09.1 Indagine
    // sismica", a title); a text going on starts in lower case or with a figure ("1.8 m", "27.900
    // W").
    const std::string_view resto = t.substr(fine + 1);
    if (!(resto.front() >= 'a' && resto.front() <= 'z') &&
        !(resto.front() >= '0' && resto.front() <= '9') && ha_parola(resto))
        return false;
    const auto inizio = static_cast<std::size_t>(resto.data() - line.data());
    return caratteri(line.substr(0, inizio)) + kScartoColonna < *colonna_testi_;
}

// The code that heads `codice`: up to its last separator ("3.03.7.z" gives "3.03.7.").
std::string capo_di(std::string_view codice) {
    while (!codice.empty() &&
           std::string_view("./-_").find(codice.back()) != std::string_view::npos)
        codice.remove_suffix(1);
    const std::size_t ultimo = codice.find_last_of("./-_");
    return std::string(codice.substr(0, ultimo == std::string_view::npos ? 0 : ultimo + 1));
}

// A variant's code under its article's: glued to a code without separators ("E01001a1"), else
// after the article's last separator or a point ("1.01.3.a1").
std::string codice_di_variante(std::string_view articolo, std::string_view variante) {
    std::string out(articolo);
    const bool diviso = out.find_first_of("./-_") != std::string::npos;
    const char ultimo = out.empty() ? ' ' : out.back();
    if (diviso && ultimo != '.' && ultimo != '/' && ultimo != '-' && ultimo != '_') out += '.';
    out += variante;
    return out;
}

// A line held as a label is one when a code follows it; else it goes on with the row above.
// `apre` is the text's column of the code that follows the line, none when no code does, and
// `codice` that code. Held with the lines below it, it is a label only when that code names a
// level no row did, under another than the row above: the text of that level, which the
// printer set on rows of its own ("1.01.1.b", the article's text, "1.01.2.a").
void LetturaTabellare::risolvi_sospesa(std::optional<std::size_t> apre, std::string_view codice) {
    if (!sospesa_) return;
    Sospesa s = std::move(*sospesa_);
    sospesa_.reset();
    // Left of the text the code after it opens, on a page of its own columns; but a line that
    // starts in lower case goes on with the row above wherever the page prints it (a page may
    // print a lone line of a row cut by it at its left edge).
    const bool minuscola = !s.testo.empty() && s.testo.front() >= 'a' && s.testo.front() <= 'z';
    const bool a_sinistra =
        s.capo_pagina && apre && rientrato_ && !minuscola && s.colonna + kScartoColonna < *apre;
    const bool saltato = apre && (s.etichetta || s.dopo_voce) && livello_saltato(codice);
    // A text the layout sets on rows of its own. Where no code heads another, the codes cannot
    // tell whose it is: it is a row of the list, which the assembly reads as a sheet's row
    // without a code (the end of the item above when that item stops mid-sentence, else the
    // heading of the items below); elsewhere, kept with the item above, it is told to the check
    // as that item's end (`incollata_da`).
    const bool a_se = s.etichetta || s.dopo_voce || s.riga_propria;
    // Where the codes around it nest, a line the list spaces as its rows is a row of the list
    // too: the assembly tells from those codes whose text it is, as it does a sheet's row
    // without a code (a label between sibling items heads those below it, up to the next).
    const bool tra_codici = s.riga_propria && codici_annidati_qui();
    // The item's last words stay its own, wherever the page or the list's spacing sets them.
    const bool fine = s.seguito.empty() && aperto_ && fine_della_voce(*aperto_, s.testo);
    if (!fine && (a_sinistra || (apre && s.etichetta && s.seguito.empty()) || saltato ||
                  (a_se && codici_muti_) || tra_codici)) {
        a_parte(s.testo, s.colonna, s.numero);
        for (const auto& [testo, colonna] : s.seguito) {
            if (aperto_)
                accoda(testo, colonna);
            else
                a_parte(testo, colonna, s.numero);
        }
        return;
    }
    Blocco& b = *aperto_;
    if (s.capo_pagina) {
        // The row goes on at this page's place: its columns are taken again from here.
        const std::size_t rientro =
            b.colonna_testo > b.colonna_riga ? b.colonna_testo - b.colonna_riga : 0;
        b.colonna_testo = s.colonna;
        b.colonna_riga = s.colonna > rientro ? s.colonna - rientro : 0;
    }
    incollate_ += a_se;
    // A page's first lines under an item among codes that nest, or that say nothing of nesting:
    // the page hides the room above them, so they may be a row of their own as well as the
    // item's end (a title kept there, "a 6 vie SCAVI E MOVIMENTI DI TERRA (2)"); the check is
    // told.
    const bool capo_tra_codici =
        s.capo_pagina && b.riga_prezzo && (codici_annidati_qui() || codici_muti_);
    if ((a_se || capo_tra_codici) && !b.incollata_da) b.incollata_da = b.righe.size();
    accoda(s.testo, s.colonna);
    for (const auto& [testo, colonna] : s.seguito) accoda(testo, colonna);
    // A text that opens on a line of its own and announces the rows below ends no item: the
    // reading keeps it with the item above, where the codes say nothing else, and says so.
    const std::string_view ultima = s.seguito.empty() ? s.testo : s.seguito.back().first;
    if (s.dopo_voce && annuncia_righe(ultima)) annunci_in_coda.conta(b.codice);
}

// Whether `codice`, which opens a row after the open one, names a level that no row named, under
// another than the open row's: "1.01.2.a" after "1.01.1.b", or after the heading "1.01", where
// no row was "1.01.2".
bool LetturaTabellare::livello_saltato(std::string_view codice) const {
    if (!aperto_ || aperto_->codice.empty() || codice.empty()) return false;
    const std::string padre = chiave_padre(chiave_codice(codice));
    return !padre.empty() && !chiavi_.contains(padre) &&
           padre != chiave_padre(chiave_codice(aperto_->codice));
}

// Whether the open row's code stands under a code some row bore ("3.03.7.a" under "3.03.7"): the
// codes there say where a row without a code stands.
bool LetturaTabellare::codici_annidati_qui() const {
    if (!aperto_ || aperto_->codice.empty() || aperto_->capitolo) return false;
    const std::string padre = chiave_padre(chiave_codice(aperto_->codice));
    return !padre.empty() && chiavi_.contains(padre);
}

// Whether a line in the text's column under row `b` may open a text of its own rather than go on
// with `b`'s: `b` is an item with its price, or a heading in capitals, whose last line ends
// where a sentence may, the line opens a sentence, and, where the width of the texts' column is
// known, it would have fit on the line above had the printer meant it to go on there. Only the
// code after it tells (`livello_saltato`).
bool LetturaTabellare::riga_a_capo(const Blocco& b, std::string_view t) const {
    if (b.codice.empty() || !inizia_frase(t)) return false;
    const std::string_view sopra = testo_della_riga(re_, b.righe.back());
    if (!b.riga_prezzo && !scritto_in_maiuscole(sopra)) return false;
    if (resta_aperto(sopra) || finisce_a_meta_frase(sopra)) return false;
    const auto larghezza = larghezza_.larghezza();
    if (!larghezza) return true;
    const std::string_view parola = t.substr(0, std::min(t.find(' '), t.size()));
    const std::size_t spazio = *larghezza - std::min(b.larghezza_ultima, *larghezza);
    return spazio > caratteri(parola) + 1;
}

// Whether a line under item `b` is that item's last words, wherever the page sets it and
// whatever its capitals ("“L”.", "UNI EN 1401."): the item stops mid-sentence, and the line is
// short, ends the sentence and holds no word of a title (a word of letters alone, where no figure
// stands). A title never closes a sentence left open above it.
bool LetturaTabellare::fine_della_voce(const Blocco& b, std::string_view t) const {
    t = trim_white_space(t);
    if (b.codice.empty() || b.capitolo || t.empty() || t.back() != '.' ||
        caratteri(t) > kFineVoceMassima)
        return false;
    if (ha_parola(t) && t.find_first_of("0123456789") == std::string_view::npos) return false;
    return finisce_a_meta_frase(testo_della_riga(re_, b.righe.back()));
}

// A text printed apart from the rows: a label, whose next lines follow it; or a title in
// capitals, which names a part of the list (the lines under it up to the next code are notes on
// it, left out). Both are read as a sheet's rows without a code.
void LetturaTabellare::a_parte(std::string_view t, std::size_t colonna, std::size_t numero) {
    apri_etichetta(t, colonna, numero);
    if (scritto_in_maiuscole(t) && !ha_prezzo_pdf(re_, t)) {
        chiudi();
        dopo_titolo_ = true;
    }
}

// A line that starts past the start of the open row's text continues that text, whatever word
// it starts with.
bool LetturaTabellare::in_colonna(std::size_t colonna) const {
    return !aperto_ || aperto_->colonna_testo <= aperto_->colonna_riga ||
           colonna < aperto_->colonna_testo;
}

// Whether a line in the text's column, below row `b`, may label the rows below rather than go on
// with `b`'s text: a label's shape, after a line that does not need it, and either `b` ended with
// its price at its foot, or the line would have fit on the line above, with room to spare, had
// the printer meant it to go on there.
bool LetturaTabellare::etichetta_dopo(const Blocco& b, std::string_view t) const {
    if (b.codice.empty() || !forma_di_etichetta(re_, t)) return false;
    if (resta_aperto(testo_della_riga(re_, b.righe.back()))) return false;
    // A price below the row's first line ends its text; on a row of one line, as the rows
    // before it printed theirs.
    if (b.riga_prezzo && *b.riga_prezzo + 1 == b.righe.size() &&
        (*b.riga_prezzo > 0 || piede_.al_piede()))
        return true;
    const auto larghezza = larghezza_.larghezza();
    if (!larghezza) return false;
    const std::string_view parola = t.substr(0, std::min(t.find(' '), t.size()));
    const std::size_t spazio = *larghezza - std::min(b.larghezza_ultima, *larghezza);
    return spazio > caratteri(parola) + 1 + *larghezza / 6;
}

// The table's header, the first line that names the labour among cells of its own: whether it
// says the labour figures are amounts or shares, and, when it names the price before it, which
// of the figures after the price is the labour (the safety cost may stand between them).
// The cells of a table's header printed over several lines (cells wrapped in their column:
// "Prezzo" over "unitario" over "(€)"), each with its lines top to bottom: the pieces of the
// lines that overlap one another's columns make one cell.
std::vector<std::vector<std::string>> celle_in_righe(const std::vector<std::string>& righe) {
    struct Colonna {
        std::size_t da = 0, a = 0;
        std::vector<std::string> righe;
    };
    std::vector<Colonna> colonne;
    for (const std::string& riga : righe) {
        std::size_t at = 0;
        while (at < riga.size()) {
            const std::size_t inizio = riga.find_first_not_of(" \t", at);
            if (inizio == std::string::npos) break;
            std::size_t fine = riga.find("  ", inizio);
            if (fine == std::string::npos) fine = riga.size();
            const std::string_view cella =
                trim_white_space(std::string_view(riga).substr(inizio, fine - inizio));
            const std::size_t da = caratteri(std::string_view(riga).substr(0, inizio));
            const std::size_t a = da + caratteri(cella);
            const auto it = std::ranges::find_if(
                colonne, [&](const Colonna& c) { return da < c.a && c.da < a; });
            if (it == colonne.end()) {
                colonne.push_back({da, a, {std::string(cella)}});
            } else {
                it->da = std::min(it->da, da);
                it->a = std::max(it->a, a);
                it->righe.emplace_back(cella);
            }
            at = fine;
        }
    }
    std::ranges::sort(colonne, {}, &Colonna::da);
    std::vector<std::vector<std::string>> out;
    for (Colonna& c : colonne) out.push_back(std::move(c.righe));
    return out;
}

// The same, each column's words joined top to bottom.
std::vector<std::string> celle_impilate(const std::vector<std::string>& righe) {
    std::vector<std::string> out;
    for (const std::vector<std::string>& cella : celle_in_righe(righe)) {
        std::string testo;
        for (const std::string& riga : cella) accoda_parole(testo, riga);
        out.push_back(std::move(testo));
    }
    return out;
}

// A printed line's words, each with the columns it spans, in characters.
struct ParolaStampata {
    std::size_t da = 0, a = 0;
    std::string_view testo;
};

std::vector<ParolaStampata> parole_stampate(std::string_view riga) {
    std::vector<ParolaStampata> out;
    std::size_t at = 0;
    while (at < riga.size()) {
        const std::size_t inizio = riga.find_first_not_of(" \t", at);
        if (inizio == std::string_view::npos) break;
        std::size_t fine = riga.find_first_of(" \t", inizio);
        if (fine == std::string_view::npos) fine = riga.size();
        const std::size_t da = caratteri(riga.substr(0, inizio));
        out.push_back({da, da + caratteri(riga.substr(inizio, fine - inizio)),
                       riga.substr(inizio, fine - inizio)});
        at = fine;
    }
    return out;
}

// The lines above the list's first row that may be its header wrapped over several lines.
constexpr std::size_t kRigheIntestazione = 4;

void LetturaTabellare::leggi_intestazione(std::string_view t) {
    if (ha_importo(t)) return;
    // Before the first row, a header wrapped over lines names the price and the labour on its
    // lines together ("Prezzo" over "unitario", "Manodopera" under nothing), where no line alone
    // may name both.
    if (righe_.empty() && !aperto_) {
        if (sopra_.size() == kRigheIntestazione) sopra_.erase(sopra_.begin());
        sopra_.emplace_back(riga_intera_);
        // Its lines below one that named enough are kept all the same: the first row tells
        // which of its words stand over which figure.
        if (intestazione_letta_) return;
        if (sopra_.size() >= 2) {
            const std::vector<std::string> impilate = celle_impilate(sopra_);
            leggi_celle_intestazione(
                std::vector<std::string_view>(impilate.begin(), impilate.end()), true);
            if (intestazione_letta_) return;
        }
    }
    if (!intestazione_letta_) leggi_celle_intestazione(celle(t), false);
}

// The header read by where its words stand over the first row's unit, price and figures: each
// word right of the row's text belongs to the first of them that ends past the word's start. A
// header printed with one blank between its cells ("U.M. Prezzo di cui Incidenza") names the
// labour's figure so, which its cells cannot tell apart, and a row's first amount under a share
// of the price other than the labour ("di cui sicurezza (€)") is no price when a later one stands
// under the price's words. Nothing is changed when no figure stands under the labour's words.
bool LetturaTabellare::intestazione_sopra_cifre(std::string_view line) {
    const auto m = regex_search(re_.coda, line);
    if (!m || !m->groups[0] || !m->groups[2]) return false;
    // The columns of the row's unit, price and figures after it, in characters.
    std::vector<std::pair<std::size_t, std::size_t>> colonne;
    const auto colonna = [&](std::size_t da, std::size_t a) {
        colonne.emplace_back(caratteri(line.substr(0, da)), caratteri(line.substr(0, a)));
    };
    // The groups from 0: the text, the unit, the price, the figures after it.
    if (m->groups[1]) colonna(m->groups[1]->first, m->groups[1]->second);
    const std::size_t prima_cifra = colonne.size();
    colonna(m->groups[2]->first, m->groups[2]->second);
    if (m->groups[3]) {
        std::size_t at = m->groups[3]->first;
        while (at < m->groups[3]->second) {
            const std::string_view dopo = line.substr(at, m->groups[3]->second - at);
            const auto q = regex_search(re_.mdo_segnata, dopo);
            if (!q || !q->groups[kGruppiMdoSegnata]) break;
            colonna(at + q->groups[kGruppiMdoSegnata]->first,
                    at + q->groups[kGruppiMdoSegnata]->second);
            at += q->end;
        }
    }
    if (colonne.size() < prima_cifra + 2) return true;  // no figure after the price
    const std::size_t testo = caratteri(line.substr(0, m->groups[0]->second));
    std::vector<std::string> nomi(colonne.size());
    // A word that starts at a figure's last character stands past it: the printed line's
    // characters are the page's places rounded, and the next column's words start right where
    // the figure ends (a header one blank apart, "Prezzo Incidenza"); not so for a figure of one
    // or two characters, which a word over it may start at.
    const auto passata = [](const std::pair<std::size_t, std::size_t>& cifra, std::size_t da) {
        return cifra.second <= da + (cifra.second - cifra.first >= 3 ? 1 : 0);
    };
    for (const std::string& riga : sopra_)
        for (const ParolaStampata& p : parole_stampate(riga)) {
            if (p.da < testo) continue;
            // A header's words start at their cell's left, a figure ends at its right: a word
            // stands over the first figure that ends past its start.
            std::size_t vicina = 0;
            while (vicina + 1 < colonne.size() && passata(colonne[vicina], p.da)) ++vicina;
            if (!nomi[vicina].empty()) nomi[vicina] += ' ';
            nomi[vicina] += p.testo;
        }
    for (std::size_t i = prima_cifra; i < nomi.size(); ++i) {
        if (nomi[i].empty()) continue;
        if (intestazione_manodopera(nomi[i]) && !intestazione_prezzo(nomi[i]))
            mdo_intestata_ = true;
        else if (intestazione_altra_quota(nomi[i]))
            quota_intestata_ = true;
        else if (i == prima_cifra && intestazione_prezzo(nomi[i]))
            prezzo_intestato_ = true;
    }
    // The price's words over the row's first amount and another column's over the next: the
    // prices' column ends halfway between their ends (figures stand at their cell's right).
    if (prezzo_intestato_ && !nomi[prima_cifra + 1].empty())
        fine_colonna_prezzo_ = (colonne[prima_cifra].second + colonne[prima_cifra + 1].second) / 2;
    // The row's first amount under words that name another share of the price ("di cui
    // sicurezza (€)"), a later one under the price's: the list's price is that later one, the
    // amounts before it no figures of the row.
    if (intestazione_altra_quota(nomi[prima_cifra]) && !intestazione_manodopera(nomi[prima_cifra]))
        for (std::size_t i = prima_cifra + 1; i < nomi.size(); ++i)
            if (intestazione_prezzo(nomi[i]) && !intestazione_altra_quota(nomi[i]) &&
                !intestazione_manodopera(nomi[i])) {
                prezzo_dopo_ = i - prima_cifra;
                break;
            }
    for (std::size_t i = prima_cifra + 1; i < nomi.size(); ++i)
        if (intestazione_manodopera(nomi[i]) && !intestazione_prezzo(nomi[i])) {
            // Counted after the list's price, which the header may put past last year's.
            const std::size_t figura = i - prima_cifra - 1;
            if (figura < prezzo_dopo_) return true;
            figura_mdo_ = figura - prezzo_dopo_;
            mdo_importo_ = mdo_intestata_importo(nomi[i]);
            intestazione_letta_ = true;
            return true;
        }
    return true;
}

void LetturaTabellare::leggi_celle_intestazione(const std::vector<std::string_view>& c,
                                                bool intera) {
    if (c.size() < 3) return;
    // The cells that name an amount: the first stands over the first amount of a row; of those
    // that name the price, the list's price is the first, or the one under the latest year
    // ("Prezzo 2023" over "Prezzo 2022"); one that names another share of the price ("di cui
    // sicurezza (€)") is never the price, wherever it stands.
    std::optional<std::size_t> primo, prezzo, mdo;
    int anno = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (!mdo && intestazione_manodopera(c[i])) {
            mdo = i;
        } else if (!mdo && intestazione_altra_quota(c[i])) {
            if (!primo) primo = i;
        } else if (!mdo && intestazione_prezzo(c[i])) {
            if (!primo) primo = i;
            if (!prezzo) prezzo = i;
            const int a = anno_intestato(c[i]);
            if (a > anno) {
                anno = a;
                prezzo = i;
            }
        }
    }
    if (prezzo) {
        prezzo_intestato_ = true;
        mdo_intestata_ = mdo_intestata_ || mdo.has_value();
        quota_intestata_ = quota_intestata_ || std::ranges::any_of(c, [](std::string_view x) {
                               return intestazione_altra_quota(x) && !intestazione_manodopera(x);
                           });
    }
    if (!prezzo) primo.reset();
    if (!mdo && (!primo || prezzo == primo)) return;
    if (intera && !(mdo && primo)) return;
    intestazione_letta_ = true;
    if (mdo) mdo_importo_ = mdo_intestata_importo(c[*mdo]);
    if (!primo) return;
    prezzo_dopo_ = *prezzo - *primo;
    if (mdo && *mdo > *prezzo) figura_mdo_ = *mdo - *prezzo - 1;
}

// A line among the first or the last of its page with the page's number in a cell of its own
// ("Pagina 3 di 40" beside the list's name or its date): a running head or foot, though its
// words change from page to page.
bool LetturaTabellare::piede_con_pagina(std::size_t pagina, std::size_t posto,
                                        std::string_view t) const {
    if (!margini_.in_margine(pagina, posto)) return false;
    // The first or the last line of the page may end with its number and the count of pages
    // after a text of its own.
    if (margini_.estrema(pagina, posto) && regex_search(re_.pagina_in_coda, t)) return true;
    const std::vector<std::string_view> c = celle(t);
    return std::ranges::any_of(
        c, [&](std::string_view x) { return regex_search(re_.pagina, x).has_value(); });
}

// A line at a later page's top, under nothing but running heads and the header's other lines,
// whose every word the first page's header prints at about its place: a line of the header
// repeated atop the page, however its lines stand (a header whose cells stand at the middle of
// their row interleaves their lines over as many lines as its tallest cell has, and more).
bool LetturaTabellare::intestazione_ripetuta(std::string_view line) {
    if (!in_testa_ || pagina_ <= pagina_testata_) return false;
    return parole_della_testata(line);
}

// Whether every word of the line is one the first page's header prints at about its place.
bool LetturaTabellare::parole_della_testata(std::string_view line) {
    if (!iniziata_ || testata_.size() < 2) return false;
    if (parole_testata_.empty())
        for (const std::string& riga : testata())
            for (const ParolaStampata& p : parole_stampate(riga))
                parole_testata_.emplace_back(p.da, std::string(p.testo));
    const std::vector<ParolaStampata> parole = parole_stampate(line);
    return !parole.empty() && std::ranges::all_of(parole, [&](const ParolaStampata& p) {
        return std::ranges::any_of(parole_testata_, [&](const auto& h) {
            const std::size_t scarto = scarto_di_pagina(h.first);
            return h.second == p.testo && p.da + scarto >= h.first && p.da <= h.first + scarto;
        });
    });
}

// Whether a line left out as repeated at its place on every page stands where the list's labels
// do: below the table's header on its page, its first word at the column where the rows' texts
// start, a capital or a figure first, and no line of the header itself. A running head stands
// above the header, a running foot in the page's margin, centred or at the codes' column; a
// header's wrapped lines ("Descrizione" over "dei lavori") start in lower case. A label atop the
// first page's rows is taken among the header's lines there, and left out again atop the next
// pages as the header repeated: it is counted so too.
bool LetturaTabellare::etichetta_ripetuta(std::size_t colonna, std::string_view t) {
    if (!testata_in_pagina_ || !colonna_testi_ || t.empty() ||
        (t.front() >= 'a' && t.front() <= 'z'))
        return false;
    if (colonna + kScartoColonna < *colonna_testi_ || colonna > *colonna_testi_ + kScartoColonna)
        return false;
    return !testata_della_pagina(t);
}

// A line right under a row whose code fills its cell, that starts where the code starts with a
// word of a code's characters and a digit (or of capitals alone on the line), shorter than the
// cell, alone or past a gap before the row's text at its column: the rest of the code, which the
// printer wrapped inside its cell ("PUG2025/01.E16CA" over "M.001.001"). A code of the list's own
// (one that begins as the code above), a title in capitals or a line with a price after it opens a
// row of its own. The rest is added to the code and the text after it to the row's.
bool LetturaTabellare::seguito_del_codice(std::string_view line, std::size_t colonna,
                                          std::string_view t) {
    Blocco& b = *aperto_;
    if (colonna != b.colonna_riga || b.colonna_testo <= b.colonna_riga) return false;
    const std::string_view parola = t.substr(0, std::min(t.find_first_of(" \t"), t.size()));
    // Of letters alone, only capitals alone on their line ("M" of "…E16CA" over "M"): a word of
    // a text is in lower case.
    const bool cifre = parola.find_first_of("0123456789") != std::string_view::npos;
    if (parola.size() + 2 > b.colonna_testo - b.colonna_riga ||
        (!cifre && (parola.size() < t.size() || maiuscole(parola) != parola)) ||
        !std::ranges::all_of(parola,
                             [](char c) {
                                 return alfanumerico(c) ||
                                        std::string_view("./-_").find(c) != std::string_view::npos;
                             }) ||
        testa_del_codice(parola) == testa_del_codice(b.codice))
        return false;
    const std::string_view resto = trim_white_space(t.substr(parola.size()));
    const auto dove = static_cast<std::size_t>(resto.data() - line.data());
    if (!resto.empty()) {
        // The text stands in its own column, past a gap after the code's cell.
        if (dove < colonna + parola.size() + 2 || dove + 1 < b.colonna_testo ||
            dove > b.colonna_testo + 1 || ha_prezzo_pdf(re_, resto) ||
            (scritto_in_maiuscole(resto) && ha_parola(resto)))
            return false;
    }
    b.codice += parola;
    articolo_ = b.codice;
    if (!resto.empty()) accoda(resto, dove);
    return true;
}

void LetturaTabellare::riga(std::string_view line) {
    ++numero_;
    if (line == "\f") {
        ++pagina_;
        in_pagina_ = 0;
        fondo_sopra_.reset();
        sotto_testata_ = false;
        in_testa_ = true;
        testata_in_pagina_ = false;
        if (aperto_) aperto_->pagina_nuova = true;
        if (!iniziata_) testata_.clear();
        return;
    }
    const std::string_view t = trim_white_space(line);
    if (t.empty()) {
        // A header's lines stand together: a blank line parts it from the heads above.
        if (righe_.empty() && !aperto_) sopra_.clear();
        if (!iniziata_) testata_.clear();
        return;
    }
    const std::size_t posto = in_pagina_++;
    riga_intera_ = line;
    if (!iniziata_) {
        testata_.emplace_back(line);
        pagina_testata_ = pagina_;
    }
    salto_.reset();
    if (posti_ && numero_ <= posti_->size()) {
        const std::optional<PostoRiga>& p = (*posti_)[numero_ - 1];
        if (p && fondo_sopra_) salto_ = p->fondo - *fondo_sopra_;
        fondo_sopra_ = p ? std::optional(p->fondo) : std::nullopt;
    }
    if (!intestazione_letta_ || (righe_.empty() && !aperto_)) leggi_intestazione(t);
    const auto colonna = static_cast<std::size_t>(t.data() - line.data());
    // A number alone in the text's column, inside a page, is the end of a text cut there, not a
    // page's number.
    const bool numero_nel_testo =
        aperto_ && (!in_colonna(colonna) || (aperto_->codice.empty() && stessa_cella())) &&
        !margini_.estrema(pagina_, posto) &&
        t.find_first_not_of("0123456789") == std::string_view::npos &&
        !margini_.numero_di_pagina(pagina_, t);
    const bool saltata =
        (riga_da_saltare(line) && !numero_nel_testo) || regex_search(re_.pagina, t);
    const bool ripetuta =
        !saltata && (margini_.ripetuta(pagina_, posto, t, sotto_testata_) ||
                     (!piede_con_pagina(pagina_, posto, t) && intestazione_ripetuta(line)));
    if (saltata || ripetuta || piede_con_pagina(pagina_, posto, t)) {
        // Counted on every page, each text once among the examples.
        if (ripetuta && !piede_con_pagina(pagina_, posto, t) && etichetta_ripetuta(colonna, t)) {
            if (etichette_ripetute_.insert(parole(t)).second)
                ripetute_nelle_voci.conta(t);
            else
                ++ripetute_nelle_voci.conteggio;
        }
        if (testata_della_pagina(t)) testata_in_pagina_ = true;
        sotto_testata_ = (posto == 0 || sotto_testata_) && posto + 1 < kRigheTesta;
        return;
    }
    if (testata_della_pagina(t)) testata_in_pagina_ = true;
    sotto_testata_ = false;
    in_testa_ = false;
    // The first line of a code wrapped inside its cell opens its row with the code whole.
    if (const auto giunto = giunti_.find(numero_ - 1);
        giunto != giunti_.end() && in_colonna(colonna)) {
        const auto p = prima_parola(line);
        const std::optional<std::pair<std::size_t, std::size_t>> testo =
            p->testo ? std::optional(std::pair(*p->testo, line.size())) : std::nullopt;
        risolvi_sospesa(testo ? testo->first : line.size(), giunto->second);
        apri(giunto->second, colonna, line, testo, false);
        articolo_ = giunto->second;
        return;
    }
    if (aperto_ && aperto_->codice_pieno) {
        if (seguito_del_codice(line, colonna, t)) return;
        aperto_->codice_pieno = false;
    }
    if (giunta_attesa_) {
        // The line below a code printed without a text: the code's text, unless it opens a row.
        const std::string sopra = std::move(*giunta_attesa_);
        giunta_attesa_.reset();
        if (!regex_search(re_.riga_voce, line) && !regex_search(re_.intestazione, line))
            giunta(sopra, trim_white_space(testo_della_riga(re_, t)));
    }
    if (numero_nel_testo && aperto_)
        numeri_nel_testo.conta(aperto_->codice + " … " + std::string(t));
    // A variant's letter and digits in the codes' column, past a gap: a row under the article
    // above, its code the article's and the variant's.
    if (aperto_ && !articolo_.empty() && in_colonna(colonna))
        if (const auto m = regex_search(re_.variante, line)) {
            // Under an item with its price, the variant is its article's, as the item is.
            if (aperto_->codice == articolo_ && aperto_->riga_prezzo)
                articolo_ = capo_di(articolo_);
            const std::string codice = codice_di_variante(articolo_, *m->group(line, 1));
            varianti.conta(codice);
            risolvi_sospesa(m->groups[1]->first, codice);
            apri(codice, colonna, line, m->groups[1], false);
            return;
        }
    bool testo_numerato = false;  // a row's text going on with a number shaped like a code
    if (const auto m = regex_search(re_.riga_voce, line)) {
        const auto [inizio, fine] = *m->groups[0];
        const std::string_view codice = line.substr(inizio, fine - inizio);
        if (codice.size() <= 40 && codice.find_first_of("0123456789") != codice.npos &&
            in_colonna(colonna)) {
            testo_numerato = numero_in_testa(line);
            if (!testo_numerato) {
                risolvi_sospesa(m->groups[1] ? m->groups[1]->first : line.size(), codice);
                apri(codice, colonna, line, m->groups[1], false);
                articolo_ = codice;
                return;
            }
            numeri_in_testa.conta(line);
        }
    }
    if (codici_interi_ && in_colonna(colonna))
        if (const auto codice = codice_in_testa(line);
            codice && codice->find_first_of("./-_") == codice->npos && t.starts_with(*codice) &&
            codice->size() <= 40) {
            const auto fine =
                static_cast<std::size_t>(codice->data() - line.data()) + codice->size();
            const std::size_t inizio = line.find_first_not_of(" \t", fine);
            std::optional<std::pair<std::size_t, std::size_t>> testo;
            if (inizio != std::string_view::npos) testo = std::pair(inizio, line.size());
            risolvi_sospesa(testo ? testo->first : line.size(), *codice);
            apri(*codice, colonna, line, testo, false);
            articolo_ = *codice;
            return;
        }
    if (const auto m = regex_search(re_.intestazione, line)) {
        const std::string_view titolo = *m->group(line, 2);
        if (titolo.size() <= kTitoloMassimo && scritto_in_maiuscole(titolo) && ha_parola(titolo) &&
            !ha_prezzo_pdf(re_, titolo) && in_colonna(colonna)) {
            risolvi_sospesa(m->groups[1]->first, *m->group(line, 1));
            apri(*m->group(line, 1), colonna, line, m->groups[1], true);
            return;
        }
    }
    const bool titolo = scritto_in_maiuscole(t) && ha_parola(t) && !ha_prezzo_pdf(re_, t);
    // A line below a held one, in its column and without a price: the same text, until a code
    // tells whose it is (a page's first line is told by the line below it, unless it may open a
    // text of its own).
    if (sospesa_ && (!sospesa_->capo_pagina || sospesa_->dopo_voce) &&
        (!titolo || stessa_cella()) && !riga_nuova() && !ha_prezzo_pdf(re_, t) &&
        sospesa_->seguito.size() + 1 < kRigheSospesa &&
        colonna + kScartoColonna >= sospesa_->colonna &&
        colonna <= sospesa_->colonna + kScartoColonna) {
        sospesa_->seguito.emplace_back(std::string(t), colonna);
        return;
    }
    risolvi_sospesa(std::nullopt);
    if (!aperto_) {
        // In a list of codes without separators, or of codes that do not nest, its titles and
        // the texts under them head the rows below, from the first: a title names a part, a text
        // after it opens the rows' texts.
        if ((codici_interi_ || codici_muti_) && (titolo || dopo_titolo_)) {
            a_parte(t, colonna, numero_);
            dopo_titolo_ = titolo;
        }
        return;  // before the first code, or after a title
    }
    Blocco& b = *aperto_;
    const bool sinistra = in_colonna(colonna);  // left of the text, where the codes stand
    // There, a title of words alone in the text's column after a row ended by its price opens a
    // part of the list: no line of that row (a line in capitals with a figure, "REI 120", ends
    // the row's text).
    if (codici_interi_ && titolo && t.find_first_of("0123456789") == std::string_view::npos &&
        !b.codice.empty() && b.riga_prezzo &&
        !resta_aperto(testo_della_riga(re_, b.righe.back())) && !fine_della_voce(b, t)) {
        chiudi();
        a_parte(t, colonna, numero_);
        dopo_titolo_ = true;
        return;
    }
    // A chapter's number stands before a title in capitals: a line below it that is not in
    // capitals is a note on the chapter ("Avvertenze: i prezzi ..."), as is every line up to the
    // next code, and no part of its title.
    if (b.capitolo && !titolo) {
        chiudi();
        return;
    }
    // The first line of a page under a row: the page may place its columns elsewhere, so where
    // it stands is told by the code that follows it, if one does.
    if (b.pagina_nuova && !b.codice.empty() && !codice_in_testa(line)) {
        b.pagina_nuova = false;
        // A title in capitals under an item with its price that ends no sentence midway names
        // the part below, as it does inside a page: the page hides only the room above it.
        const std::string_view sopra = testo_della_riga(re_, b.righe.back());
        const bool titolo_dopo_voce =
            titolo && b.riga_prezzo && !resta_aperto(sopra) && !finisce_a_meta_frase(sopra);
        sospesa_ = Sospesa{
            std::string(t),   colonna, numero_, true, titolo_dopo_voce || etichetta_dopo(b, t),
            riga_a_capo(b, t)};
        return;
    }
    b.pagina_nuova = false;
    if (b.codice.empty()) {
        // A title after a label, or a row of its own; else the label's next line.
        if ((titolo && !stessa_cella()) || riga_nuova())
            a_parte(t, colonna, numero_);
        else
            accoda(t, colonna);
        return;
    }
    // A title left of the text after a priced row, or on a row of its own, opens a part of the
    // list, not a line of the row.
    if (titolo && b.riga_prezzo && (sinistra || riga_nuova()) && !fine_della_voce(b, t)) {
        a_parte(t, colonna, numero_);
        return;
    }
    // Left of the text, where the codes stand, a line that starts as an item yet opened none is
    // an item the template could not read.
    if (sinistra && !testo_numerato && codice_in_testa(line)) {
        if (numero_in_testa(line)) {
            numeri_in_testa.conta(line);
            accoda(t, colonna);
            return;
        }
        persi.conta(line);
        accoda(t, colonna);
        return;
    }
    // In a list that prints its texts right of the codes, a line left of a row's text is no part
    // of it: a title, or the label of the rows below. A page may place its text a column or two
    // off the page before.
    if (colonna + kScartoColonna < b.colonna_testo && b.colonna_testo > b.colonna_riga &&
        rientrato_ && !b.righe.front().empty() && (titolo || forma_di_etichetta(re_, t)) &&
        !fine_della_voce(b, t)) {
        a_parte(t, colonna, numero_);
        return;
    }
    // A line spaced as the cell's own lines goes on with them, whatever its words.
    if (!sinistra && !stessa_cella() && etichetta_dopo(b, t)) {
        sospesa_ = Sospesa{std::string(t), colonna, numero_, false, true, false, riga_nuova()};
        return;
    }
    // A row of its own may start where the page sets it, left of the row above's text.
    if (!stessa_cella() && ((!sinistra && riga_a_capo(b, t)) || (b.riga_prezzo && riga_nuova()))) {
        sospesa_ = Sospesa{std::string(t), colonna, numero_, false, false, true, riga_nuova()};
        return;
    }
    // Under a heading among codes that nest, a line spaced as the list's rows is a row of its own.
    if (riga_nuova() && codici_annidati_qui()) {
        sospesa_ = Sospesa{std::string(t), colonna, numero_, false, false, false, true};
        return;
    }
    accoda(t, colonna);
}

std::vector<RigaPdf> LetturaTabellare::fine() && {
    risolvi_sospesa(std::nullopt);
    chiudi();
    // The list's price where the header puts it, past last year's: the amounts before it are
    // no figures of the row.
    if (prezzo_dopo_ > 0)
        for (RigaPdf& riga : righe_) {
            std::vector<FiguraMdo>& f = riga.figure;
            if (f.size() < prezzo_dopo_ || !f[prezzo_dopo_ - 1].valore ||
                f[prezzo_dopo_ - 1].segno == SegnoMdo::percento)
                continue;
            riga.r.prezzo = *f[prezzo_dopo_ - 1].valore;
            f.erase(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(prezzo_dopo_));
        }
    // The labour among the figures after each price: the one the header names; without a header
    // that tells, a lone figure, or the only one marked "%" (a safety cost is an amount). Never
    // where the header names the price and no labour, or a safety column and no labour's place:
    // a figure there is another share of the price.
    const bool senza_mdo =
        !figura_mdo_ && (quota_intestata_ || (prezzo_intestato_ && !mdo_intestata_));
    for (RigaPdf& riga : righe_) {
        const std::vector<FiguraMdo>& f = riga.figure;
        if (senza_mdo) {
            riga.mdo = {};
        } else if (figura_mdo_) {
            if (*figura_mdo_ < f.size()) riga.mdo = f[*figura_mdo_];
        } else if (f.size() == 1) {
            riga.mdo = f.front();
        } else if (std::ranges::count(f, SegnoMdo::percento, &FiguraMdo::segno) == 1) {
            riga.mdo = *std::ranges::find(f, SegnoMdo::percento, &FiguraMdo::segno);
        }
    }
    // A bare labour figure is an amount when the header says so; said neither way, when the
    // figures marked say so, or when some passes 100, which no share can.
    std::size_t percento = 0, importo = 0, oltre = 0;
    for (const RigaPdf& riga : righe_) {
        const FiguraMdo& f = riga.mdo;
        if (!f.valore) continue;
        percento += f.segno == SegnoMdo::percento;
        importo += f.segno == SegnoMdo::importo;
        oltre += f.segno == SegnoMdo::nessuno && *f.valore > 100.0;
    }
    const bool importi = mdo_importo_          ? *mdo_importo_
                         : importo != percento ? importo > percento
                                               : oltre > 0;
    for (RigaPdf& riga : righe_) {
        const FiguraMdo& f = riga.mdo;
        if (!f.valore) continue;
        RigaLetta& r = riga.r;
        const bool in_importo =
            f.segno == SegnoMdo::importo || (f.segno == SegnoMdo::nessuno && importi);
        const NumeroCella* prezzo = std::get_if<NumeroCella>(&r.prezzo);
        r.mdo =
            in_importo ? quota_mdo_da_importo(*f.valore, prezzo ? prezzo->valore : 0.0) : *f.valore;
    }
    return std::move(righe_);
}

// Whether some code of the rows heads a later one ("1.01" over "1.01.2").
bool codici_annidati(const std::vector<RigaPdf>& righe) {
    std::unordered_set<std::string> chiavi;
    for (const RigaPdf& r : righe) {
        if (!r.r.codice) continue;
        std::string chiave = chiave_codice(*r.r.codice);
        for (const std::string_view capo : prefissi_codice(chiave))
            if (chiavi.contains(std::string(capo))) return true;
        chiavi.insert(std::move(chiave));
    }
    return false;
}

// How many lines of a page must hold a second row beside the first for the page to be two lists
// side by side.
constexpr std::size_t kRigheAffiancate = 3;

// The pages (from 1) that print two lists side by side which no gap parts: on a few lines of the
// page, a price is followed, one blank or more after, by a code that opens a row of its own
// ("… m³ 8,63 B.01 Fornitura …"). Such rows cannot be told apart line by line.
std::vector<std::size_t> pagine_affiancate(const Modelli& re, std::string_view text) {
    std::vector<std::size_t> out;
    std::size_t pagina = 1, righe = 0;
    const auto fine_pagina = [&] {
        if (righe >= kRigheAffiancate) out.push_back(pagina);
        righe = 0;
    };
    per_ogni_riga(text, [&](std::string_view line) {
        if (line == "\f") {
            fine_pagina();
            ++pagina;
            return;
        }
        std::string_view resto = line;
        while (const auto m = regex_search(re.prezzo_seguito, resto)) {
            resto.remove_prefix(m->end);
            if (const auto c = codice_in_testa(resto);
                c && trim_white_space(resto).starts_with(*c) && regex_search(re.riga_voce, resto)) {
                ++righe;
                break;
            }
        }
    });
    fine_pagina();
    return out;
}

}  // namespace

// The share of a list's priced lines that its items must account for, in tenths, and how many
// priced lines a text needs for the share to be judged (a few lines are no list).
constexpr std::size_t kDecimiLetti = 9;
constexpr std::size_t kRighePrezzateMinime = 20;

// How many lines of the text end in a price (past a gap, after a unit, or alone), page by page:
// what the printed list prices, whichever rows the reading made of them. Only a line ending in a
// figure, "€" or "%" with a comma in it is tried against the pattern.
std::vector<std::size_t> righe_prezzate(const Modelli& re, std::string_view text) {
    std::vector<std::size_t> out(1, 0);
    per_ogni_riga(text, [&](std::string_view line) {
        if (line == "\f") {
            out.push_back(0);
            return;
        }
        const std::string_view t = trim_white_space(line);
        if (t.empty() || t.find(',') == std::string_view::npos) return;
        if (!(t.back() >= '0' && t.back() <= '9') && t.back() != '%' && !t.ends_with("€")) return;
        if (regex_search(re.coda, t)) ++out.back();
    });
    return out;
}

// A printed list's priced lines and its rows with a code and a price, page by page.
struct PrezziStampati {
    std::vector<std::size_t> righe, lette;
};

PrezziStampati prezzi_stampati(const Modelli& re, std::string_view text,
                               const std::vector<RigaPdf>& righe) {
    PrezziStampati out{righe_prezzate(re, text), {}};
    out.lette.assign(out.righe.size(), 0);
    // The page of each row's line, its pages' breaks counted as `LetturaTabellare` counts them.
    std::vector<std::size_t> salti;
    std::size_t numero = 0;
    per_ogni_riga(text, [&](std::string_view line) {
        ++numero;
        if (line == "\f") salti.push_back(numero);
    });
    for (const RigaPdf& x : righe) {
        if (!ha_prezzo(x.r) || !x.r.codice) continue;
        const auto p =
            static_cast<std::size_t>(std::ranges::upper_bound(salti, x.numero) - salti.begin());
        ++out.lette[std::min(p, out.lette.size() - 1)];
    }
    return out;
}

// Where a printed list's valid items fall short of the lines that print a price, fewer than nine
// in ten of them: what it read, and the page of the first priced line no row took (where the
// rows with a price so far are more than one behind the priced lines).
std::optional<std::string> prezzi_non_letti(const PrezziStampati& p, std::size_t valide) {
    std::size_t prezzate = 0;
    for (const std::size_t n : p.righe) prezzate += n;
    if (prezzate < kRighePrezzateMinime || valide * 10 >= prezzate * kDecimiLetti)
        return std::nullopt;
    std::size_t pagina = p.righe.size(), fin_qui = 0, lette_fin_qui = 0;
    for (std::size_t i = 0; i < p.righe.size(); ++i) {
        fin_qui += p.righe[i];
        lette_fin_qui += p.lette[i];
        if (lette_fin_qui + 1 < fin_qui) {
            pagina = i + 1;
            break;
        }
    }
    return "lettura PDF: lette come voci valide " + std::to_string(valide) + " delle " +
           std::to_string(prezzate) +
           " righe con un prezzo, meno di nove su dieci; la prima riga con un prezzo non letta è "
           "a pagina " +
           std::to_string(pagina) +
           ": nessuna voce è importata; prova un altro modello o importa il listino da un foglio "
           "di calcolo o da un CSV";
}

Result<std::vector<VoceImportata>> parse_pdf_tabellare(
    std::string_view text, CodiciNonLetti* non_letti, std::vector<SegnaleImport>* segnali,
    const std::vector<std::optional<PostoRiga>>* posti, std::vector<std::size_t>* righe_codice) {
    const Modelli re = TRY(compila());
    const PagineInColonne colonne = pagine_in_colonne(text);
    if (!colonne.pagine.empty()) {
        text = colonne.testo;
        posti = nullptr;  // the lines are no longer the extractor's
    }
    // The lines that start a page, from 1, to tell each item's page; none where the pages were
    // split into columns, whose lines are no longer where the page prints them.
    std::vector<std::size_t> salti;
    if (colonne.pagine.empty()) {
        std::size_t numero = 0;
        per_ogni_riga(text, [&](std::string_view line) {
            ++numero;
            if (line == "\f") salti.push_back(numero);
        });
    }
    if (const std::vector<std::size_t> affiancate = pagine_affiancate(re, text);
        !affiancate.empty()) {
        std::string pagine;
        for (std::size_t i = 0; i < affiancate.size() && i < kEsempiSegnale; ++i)
            pagine += (i > 0 ? ", " : "") + std::to_string(affiancate[i]);
        if (affiancate.size() > kEsempiSegnale) pagine += "…";
        return fail(AppError::other(
            "lettura PDF: elenco stampato su due colonne affiancate che non si possono separare "
            "(pagine " +
            pagine +
            "): nessuna voce è importata; importa il listino da un foglio di calcolo o da un CSV"));
    }
    // Codes wrapped inside their cell, read whole: the pieces under their first line are made
    // blanks, line for line, so that the lines' places still hold.
    CodiciSpezzati spezzati =
        codici_spezzati(re, text, righe_nella_cella(posti, interlinea_delle_celle(posti)));
    if (!spezzati.testo.empty()) text = spezzati.testo;
    const auto leggi = [&](LetturaTabellare& l) {
        per_ogni_riga(text, [&](std::string_view line) { l.riga(line); });
        return std::move(l).fine();
    };
    LetturaTabellare prima(re, text, spezzati.codici, false, posti);
    std::vector<RigaPdf> righe = leggi(prima);
    // Read again where no code heads another and some text set apart went on with an item only
    // because a code followed it: the assembly tells those texts' place as a sheet's rows.
    std::optional<LetturaTabellare> seconda;
    if (prima.incollate() > 0 && !codici_annidati(righe)) {
        seconda.emplace(re, text, spezzati.codici, true, posti);
        righe = leggi(*seconda);
    }
    LetturaTabellare& lettura = seconda ? *seconda : prima;
    unita_dalla_riga_sopra(righe, lettura.unita_dal_testo);
    if (lettura.celle_centrate())
        return fail(AppError::other(
            "lettura PDF: elenco con le celle centrate in verticale (il codice e il prezzo a metà "
            "delle righe della voce): le voci non si possono separare; importa il listino da un "
            "foglio di calcolo o da un CSV"));
    const PrezziStampati prezzi = prezzi_stampati(re, text, righe);
    CodiciNonLetti persi = std::move(lettura.persi);
    if (segnali) {
        const auto aggiungi = [&](std::string_view chiave, CodiciNonLetti&& c) {
            if (c.conteggio > 0)
                segnali->push_back({std::string(chiave), c.conteggio, std::move(c.esempi)});
        };
        CodiciNonLetti pagine;
        for (const std::size_t p : colonne.pagine) pagine.conta(std::to_string(p));
        aggiungi("pdfColonne", std::move(pagine));
        aggiungi("pdfNumeriInTesta", std::move(lettura.numeri_in_testa));
        aggiungi("pdfCodiciIncollati", std::move(spezzati.incollati));
        aggiungi("pdfNumeriNelTesto", std::move(lettura.numeri_nel_testo));
        aggiungi("pdfUnitaDalTesto", std::move(lettura.unita_dal_testo));
        aggiungi("pdfVarianti", std::move(lettura.varianti));
        aggiungi("pdfAnnuncioInCoda", std::move(lettura.annunci_in_coda));
        aggiungi("pdfRipetutaNelleVoci", std::move(lettura.ripetute_nelle_voci));
    }

    if (righe_codice && colonne.pagine.empty())
        for (const RigaPdf& x : righe)
            if (x.r.codice) righe_codice->push_back(x.numero);
    const bool annidati = codici_annidati(righe);
    ColumnMapping m;
    m.col_codice = 0;
    // Every composed text held against the codes, apart from the rules that composed it, as a
    // sheet's are: its signs go with the reading's own.
    ControlloComposizione controllo;
    controllo.intestazione(celle_in_righe(lettura.testata()));
    std::vector<VoceImportata> out;
    const auto uscita = [&](VoceComposta&& v) {
        controllo.voce(
            {v.ordine, v.voce.codice, v.voce.capitolo, std::move(v.fonti), v.voce.valid});
        if (colonne.pagine.empty() && v.riga > 0)
            v.voce.posto = PostoStampato{
                static_cast<std::size_t>(std::ranges::upper_bound(salti, v.riga) - salti.begin()) +
                    1,
                v.riga};
        out.push_back(come_tabellare(std::move(v.voce)));
    };
    std::size_t ordine = 0;
    // The row handed to the composition, and to the check, in order.
    // A text the layout set on rows of its own and the codes joined to the item above goes to
    // the check as a row of its own that the item ends with.
    const auto consegna = [&](RigaPdf& x, const std::function<void(RigaLetta &&)>& riga) {
        x.r.ordine = ordine++;
        std::string_view proprio = x.r.descrizione;
        if (!x.incollato.empty() && proprio.ends_with(x.incollato))
            proprio = trim_white_space(proprio.substr(0, proprio.size() - x.incollato.size()));
        controllo.riga(
            {x.r.ordine, x.r.codice, ha_prezzo(x.r),
             proprio.empty() ? x.r.titolo.value_or(std::string()) : std::string(proprio)});
        if (!x.incollato.empty()) {
            controllo.riga({ordine, std::nullopt, false, x.incollato, true});
            x.r.fonti.push_back({ordine++, RuoloFonte::coda});
        }
        riga(std::move(x.r));
    };
    if (!annidati && (lettura.codici_interi() || seconda)) {
        // Codes without separators that do not nest, or codes that do not nest with texts set
        // apart between the items: the rows are read as a sheet of rows is,
        // its titles in capitals naming the chapter, a text alone heading the coded items below
        // it, a variant written whole under its article ("E01001a" under "E01001") taking the
        // article's text.
        m.struttura = StrutturaRighe::righe;
        m.capitolo_da_titoli = true;
        m.articoli_per_righe = true;
        ComposizioneVoci voci(m, uscita);
        RigheInVoci righe_in_voci(m, voci);
        for (RigaPdf& x : righe) {
            if (!x.r.codice && !ha_prezzo(x.r) && sembra_titolo(x.r.descrizione))
                x.r.titolo = x.r.descrizione;
            consegna(x, [&](RigaLetta&& r) { righe_in_voci.riga(std::move(r), x.numero); });
        }
        righe_in_voci.fine();
        voci.fine();
    } else {
        m.struttura = StrutturaRighe::gerarchica;
        LivelliCapitolo livelli;
        for (const RigaPdf& r : righe)
            if (r.r.codice) livelli.riga(*r.r.codice, r.r.descrizione, ha_prezzo(r.r));
        m.livelli_capitolo = livelli.livelli();
        // The next row with a code after each row.
        std::vector<std::size_t> seguente(righe.size(), righe.size());
        for (std::size_t i = righe.size(); i-- > 1;)
            seguente[i - 1] = righe[i].r.codice ? i : seguente[i];
        ComposizioneVoci voci(m, uscita);
        const auto a_voci = [&](RigaPdf& x) {
            consegna(x, [&](RigaLetta&& r) { voci.riga(std::move(r), x.numero); });
        };
        bool iniziata = false;
        for (std::size_t i = 0; i < righe.size(); ++i) {
            RigaPdf& x = righe[i];
            // A label before any row with a code has nothing to label.
            if (!x.r.codice) {
                if (iniziata) a_voci(x);
                continue;
            }
            // A chapter's number is a code only when the next code lies under it: a title
            // numbered on its own is no item that lacks a price.
            const std::size_t j = seguente[i];
            if (x.capitolo && (j == righe.size() || !sotto(chiave_codice(*righe[j].r.codice),
                                                           chiave_codice(*x.r.codice))))
                continue;
            a_voci(x);
            iniziata = true;
        }
        voci.fine();
    }
    if (segnali) {
        // Where most items print a unit, an item with a price and none lost it: left in its text
        // ("volticine in mq laterizio") or cut from it.
        const auto con_unita = std::ranges::count_if(
            out, [](const VoceImportata& v) { return v.valid && v.um.has_value(); });
        CodiciNonLetti senza_unita;
        if (2 * static_cast<std::size_t>(con_unita) > out.size())
            for (const VoceImportata& v : out)
                if (v.valid && !v.um) senza_unita.conta(v.codice.value_or(v.descrizione));
        if (senza_unita.conteggio > 0)
            segnali->push_back(
                {"pdfUnitaAssente", senza_unita.conteggio, std::move(senza_unita.esempi)});
        for (SegnaleImport& s : controllo.segnali()) segnali->push_back(std::move(s));
    }
    if (std::optional<std::string> corti = prezzi_non_letti(
            prezzi, static_cast<std::size_t>(std::ranges::count(out, true, &VoceImportata::valid))))
        return fail(AppError::other(std::move(*corti)));
    if (non_letti) *non_letti = std::move(persi);
    return out;
}
