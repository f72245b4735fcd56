#include "foglio/mappa_indovinata.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foglio/intestazione_doppia.h"
#include "foglio/registro_celle.h"
#include "foglio/struttura_prezzario.h"
#include "importi/importi.h"
#include "text/codice.h"
#include "text/white_space.h"

namespace {

// The rows looked at past the header: enough to tell a column's kind, few enough to stay quick
// on a list of many thousand items.
constexpr std::size_t kRigheEsaminate = 2000;
// The first rows, kept to draw the candidates from and read by all of them.
constexpr std::size_t kRigheTesta = 2000;
// The bytes of text the first rows may hold before the candidates are drawn.
constexpr std::size_t kTestoTesta = std::size_t{16} << 20;
// How many candidates the first rows are read by, and how many of them the rest.
constexpr std::size_t kCandidateMassime = 24;
constexpr std::size_t kCandidateTenute = 3;
// The columns that may be mapped: no price list has more, and a row of millions of fields is not
// weighed column by column.
constexpr std::size_t kColonneEsaminate = 256;
// A header's cells are short; a longer text is data that happens to hold a header's word.
constexpr std::size_t kLunghezzaIntestazione = 40;
// How many non-empty rows may stand before the header (a title, a date, the publisher) when
// they are not told from it by its words, and how many rows a header is looked for among.
constexpr std::size_t kRigheSopraIntestazione = 6;
constexpr std::size_t kRigheCercaIntestazione = 30;
// How many sheets are looked at for one header they share; of the sheets of one list after the
// first, how many rows below the header each gives at least to judge the code by (the first
// `kRigheEsaminate` are shared among them), and how many bytes of cells and text all of them.
constexpr std::size_t kFogliEsaminati = 200;
constexpr std::size_t kRigheMinimeAltroFoglio = 50;
constexpr std::size_t kTestoAltriFogli = std::size_t{4} << 20;
// The bytes the first sheet's rows may take, kept while the other sheets are looked at, so that a
// list beginning on it is guessed without reading it again; past them it is read again.
constexpr std::size_t kRighePrimoTenute = std::size_t{64} << 20;

enum Campo : std::size_t { descrizione, mdo, introduzione, capitolo, codice, prezzo, um, n_campi };

// The words that name each field in a header, in the order a column is classified: a column is
// taken by the first field whose words its header contains, so "DESCRIZIONE dell'ARTICOLO" is
// the description and never the code, and "Costo manodopera" the labour share, not the price.
const std::array<std::vector<std::string_view>, n_campi>& parole_campi() {
    static const std::array<std::vector<std::string_view>, n_campi> parole = {{
        {"descrizione", "descr", "denominazione", "oggetto", "designazione", "declaratoria"},
        {"mdo", "manodopera", "mano d'opera", "mano opera", "incidenza", "m.o.", "m. o.", "labour",
         "labor"},
        {"introduzione", "intestazione"},
        {"capitolo", "livello", "categoria", "cap.", "sezione", "chapter", "category", "section"},
        {"codice", "cod.", "tariffa", "articolo", "art.", "voce", "n.p.", "code", "item"},
        {"prezz", "importo", "euro", "€", "costo", "totale", "price", "amount"},
        {"u.m", "um", "unita", "misura", "unit"},
    }};
    return parole;
}

// A header's text as its words are looked for: lower case, "_" a blank, accents off.
std::string testo_intestazione(std::string_view text) {
    std::string t = minuscole(text);
    std::string out;
    out.reserve(t.size());
    for (std::size_t at = 0; at < t.size(); ++at) {
        const char c = t[at];
        if (c == '_') {
            out += ' ';
            continue;
        }
        if (static_cast<unsigned char>(c) == 0xC3 && at + 1 < t.size()) {
            const auto n = static_cast<unsigned char>(t[at + 1]);
            const char plain = n >= 0xA0 && n <= 0xA5   ? 'a'
                               : n >= 0xA8 && n <= 0xAB ? 'e'
                               : n >= 0xAC && n <= 0xAF ? 'i'
                               : n >= 0xB2 && n <= 0xB6 ? 'o'
                               : n >= 0xB9 && n <= 0xBC ? 'u'
                                                        : '\0';
            if (plain) {
                out += plain;
                ++at;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// A header's words: its runs of letters and digits ("incidenza_ru" → "incidenza", "ru").
std::vector<std::string_view> parole_di(std::string_view header) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < header.size()) {
        const auto alnum = [&](std::size_t i) {
            const auto u = static_cast<unsigned char>(header[i]);
            return std::isalnum(u) || u >= 0x80;
        };
        while (at < header.size() && !alnum(at)) ++at;
        std::size_t end = at;
        while (end < header.size() && alnum(end)) ++end;
        if (end > at) out.push_back(header.substr(at, end - at));
        at = end;
    }
    return out;
}

bool ha_parola(const std::string& header, std::initializer_list<std::string_view> parole) {
    const std::vector<std::string_view> p = parole_di(header);
    return std::ranges::any_of(
        p, [&](std::string_view w) { return std::ranges::find(parole, w) != parole.end(); });
}

bool contiene_una(const std::string& header, std::initializer_list<std::string_view> parole) {
    return std::ranges::any_of(
        parole, [&](std::string_view w) { return header.find(w) != std::string::npos; });
}

// Whether a header names the labour by words of its own, as publishers write them: "manodopera",
// "M.O.", "MdO", "risorse umane" and its "RU", "costo del personale", "Labour".
bool parole_manodopera(const std::string& header) {
    return contiene_una(header, {"mdo", "manodopera", "mano d'opera", "mano opera", "m.o.", "m. o.",
                                 "risorse umane", "personale", "labour", "labor"}) ||
           ha_parola(header, {"ru"});
}

// Whether a header names another's share of the price: equipment and hire ("AT", "attrezzature",
// "noli"), products and materials ("PR"), transport, safety, overheads, profit.
bool parole_altra_quota(const std::string& header) {
    return contiene_una(header, {"sicur", "material", "noli", "nolo", "trasport", "spese", "oneri",
                                 "utile", "utili", "attrezz", "prodott"}) ||
           ha_parola(header, {"at", "pr", "os"});
}

// Whether a header names a cost: the price without overheads and profit ("Prezzo senza S. G.",
// "senza spese generali e utili", "Totale parziale", "Costo").
bool parole_costo(const std::string& header) {
    return contiene_una(header, {"costo", "senza s", "parziale"});
}

// Whether a header names a share of the price other than the labour (the safety costs,
// overheads, profit, equipment, products: "Incidenza sicurezza %", "Oneri sicurezza (€)", "OS",
// "INCIDENZA_AT") and neither the price nor the labour outright: such a column is none of an
// item's fields, though "incidenza", "totale" or "€" is in it.
bool altra_quota_del_prezzo(const std::string& header) {
    return parole_altra_quota(header) && !contiene_una(header, {"prezz"}) &&
           !parole_manodopera(header);
}

// How strongly a header names the price a list sells at: the price itself before an amount or a
// total, those before a bare currency, a cost last ("Prezzo senza S. G.", "Totale parziale");
// then the later year.
std::pair<int, int> rango_prezzo(std::string_view header) {
    int parola = 0;
    const std::string h(header);
    if (parole_costo(h))
        parola = 0;
    else if (header.find("prezz") != std::string_view::npos)
        parola = 3;
    else if (header.find("importo") != std::string_view::npos ||
             header.find("totale") != std::string_view::npos)
        parola = 2;
    else
        parola = 1;
    int anno = 0;
    for (std::size_t at = 0; at + 4 <= header.size(); ++at) {
        const std::string_view q = header.substr(at, 4);
        const bool cifre = std::ranges::all_of(q, [](char c) { return c >= '0' && c <= '9'; });
        const bool solo =
            (at == 0 || !(header[at - 1] >= '0' && header[at - 1] <= '9')) &&
            (at + 4 == header.size() || !(header[at + 4] >= '0' && header[at + 4] <= '9'));
        if (cifre && solo && (q.starts_with("19") || q.starts_with("20")))
            anno = std::max(anno, std::stoi(std::string(q)));
    }
    return {parola, anno};
}

// Whether a header names an item's dimension, as lists head the column that tells the items of
// one article apart: "Dimensione", "Dimensioni", "Dim.", "Formato".
bool colonna_dimensione(const std::string& header) {
    return ha_parola(header, {"dimensione", "dimensioni", "dim", "formato", "formati"});
}

// Whether a header names the labour with its own words ("% Manodopera", "Inc. MdO",
// "INCIDENZA_RU"), not only as an incidence.
bool manodopera_propria(const std::string& header) {
    return parole_manodopera(header);
}

// Whether a header names another's share ("Incidenza sicurezza %", "Inc. materiali",
// "INCIDENZA_AT") and not the labour's: such a column is never the labour, wherever the labour is
// looked for.
bool quota_altrui(const std::string& header) {
    return !manodopera_propria(header) && parole_altra_quota(header);
}

// Whether a header (as `testo_intestazione` gives it) names the field `campo` by its words.
bool nomina(const std::string& header, std::size_t campo) {
    if (campo == mdo && parole_manodopera(header)) return true;
    return std::ranges::any_of(parole_campi()[campo], [&](std::string_view w) {
        return header.find(w) != std::string::npos;
    });
}

// Words that may name the code column too, but only when no column has a stronger name: a
// running number is headed so ("N. INTERVENTO").
constexpr std::array<std::string_view, 5> kParoleNumero = {"n.", "n°", "numero", "nr.", "nr"};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string testo_di(const RigaFoglio& row, std::size_t c) {
    if (c >= row.size()) return {};
    return std::string(trim_white_space(testo_cella(row[c])));
}

bool riga_vuota(const RigaFoglio& row) {
    return std::ranges::all_of(row, [](const CellaFoglio& c) {
        return !std::holds_alternative<NumeroCella>(c) && trim_white_space(testo_cella(c)).empty();
    });
}

// A price written as text: an optional sign and euro sign, digits grouped by thousands with a
// point, comma or blank, and one to four decimals after a point or a comma ("€ 1 826,34",
// "8.28", "1.234,5"). A code such as "1.01." or "01.02.003" is not one.
bool sembra_importo(std::string_view text) {
    std::string s;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.substr(at, 3) == "\xE2\x82\xAC") {
            at += 2;
            continue;
        }
        s += text[at];
    }
    std::string_view t = trim_white_space(s);
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    t = trim_white_space(t);
    if (t.empty() || !is_digit(t.front())) return false;
    // The decimals: the last point or comma followed by one to four digits and nothing else.
    const std::size_t mark = t.find_last_of(".,");
    std::string_view intera = t;
    if (mark != std::string_view::npos) {
        const std::string_view dec = t.substr(mark + 1);
        const bool decimali = !dec.empty() && dec.size() <= 4 && std::ranges::all_of(dec, is_digit);
        // A last group of exactly three digits may be thousands ("1.234"): either reading is an
        // amount as long as the groups before it are whole.
        if (!decimali) return false;
        intera = t.substr(0, mark);
    }
    // Whole part: digits, or groups of three after the first separated by one mark.
    std::size_t digits = 0;
    bool grouped = false;
    for (std::size_t at = 0; at < intera.size(); ++at) {
        const char c = intera[at];
        if (is_digit(c)) {
            ++digits;
            continue;
        }
        if (c != '.' && c != ',' && c != ' ') return false;
        if (digits == 0 || (grouped && digits != 3) || (!grouped && digits > 3)) return false;
        grouped = true;
        digits = 0;
    }
    return digits > 0 && (!grouped || digits == 3);
}

// Whether a figure is written with `mark` followed by more than three digits, as a binary float is
// written out ("8.6300000000000008"): that mark is the decimal one, never a thousands' separator.
bool decimali_lunghi(std::string_view text, char mark) {
    const std::string_view t = trim_white_space(text);
    const std::size_t at = t.find(mark);
    if (at == std::string_view::npos || at == 0 || t.find(mark, at + 1) != std::string_view::npos)
        return false;
    const std::string_view intera = t.substr(t[0] == '-' ? 1 : 0, at - (t[0] == '-' ? 1 : 0));
    const std::string_view dec = t.substr(at + 1);
    return !intera.empty() && std::ranges::all_of(intera, is_digit) && dec.size() > 3 &&
           std::ranges::all_of(dec, is_digit);
}

// A code: short, with a digit, no blank, only letters, digits and the separators . - / _
bool sembra_codice(std::string_view text) {
    if (text.empty() || text.size() > 40 || std::ranges::none_of(text, is_digit)) return false;
    if (sembra_importo(text)) return false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool ok = is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '.' || c == '-' || c == '/' || c == '_' || u >= 0x80;
        if (!ok) return false;
    }
    return true;
}

// A bare number or letter that heads a list's part ("1", "01", "A").
bool codice_nudo(std::string_view text) {
    if (text.empty() || text.size() > 3) return false;
    if (std::ranges::all_of(text, is_digit)) return true;
    return text.size() == 1 &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// A code that reads as a number ("01.001", "001", "1.1.2"): led by a zero, or with more than one
// point and no comma.
bool codice_numerico(std::string_view text) {
    if (text.size() >= 2 && text[0] == '0' && is_digit(text[1])) return true;
    return std::ranges::count(text, '.') >= 2 && text.find(',') == std::string_view::npos &&
           text.find(' ') == std::string_view::npos;
}

// What stands before a code's last point ("1.1" → "1").
std::string_view prefisso(std::string_view text) {
    const std::size_t dot = text.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : text.substr(0, dot);
}

// Whether the cell holds what a code column holds, numbers that read as codes included.
bool sembra_codice_o_nudo(std::string_view text) {
    return sembra_codice(text) || codice_nudo(text) || codice_numerico(text);
}

}  // namespace

bool unita_nota(std::string_view text) {
    static const std::unordered_set<std::string_view> unita = {
        "m",    "m2",       "m3",    "m²",   "m³",   "mq",         "mc",        "ml",
        "cm",   "mm",       "km",    "kg",   "g",    "t",          "q",         "ql",
        "l",    "lt",       "h",     "ora",  "ore",  "cad",        "n",         "nr",
        "pz",   "a corpo",  "corpo", "%",    "ha",   "giorno",     "giorni",    "gg",
        "mese", "mesi",     "anno",  "kw",   "kwh",  "dm3",        "dm³",       "cm2",
        "cm²",  "m/giorno", "km/h",  "t/km", "kg/m", "cad/giorno", "mq/giorno", "ora/uomo"};
    // No unit is longer: a description is not lower-cased only to be told so.
    if (trim_white_space(text).size() > 16) return false;
    std::string t = minuscole(trim_white_space(text));
    while (!t.empty() && t.back() == '.') t.pop_back();
    return unita.contains(t);
}

namespace {

// What a column's cells below the header hold.
struct Colonna {
    std::size_t piene = 0;       // cells that are not blank
    std::size_t importi = 0;     // numbers, or texts that read as amounts
    std::size_t codici = 0;      // texts that read as codes
    std::size_t lunghezza = 0;   // bytes of all its texts
    std::size_t corte = 0;       // texts of at most 12 bytes that are no amount
    std::size_t unita = 0;       // texts that are a known unit of measure
    std::size_t numerici = 0;    // amounts written as codes: led by a zero, or nesting
    std::size_t di_seguito = 0;  // whole numbers one more than the row before (1, 2, 3 …)
    std::unordered_set<std::size_t> distinti;  // the hashes of its distinct texts

    // A running number: never the code, never the price.
    bool progressivo() const { return piene >= 4 && di_seguito * 10 >= (piene - 1) * 8; }
    // Amounts that are codes: never the price.
    bool di_codici() const { return importi > 0 && numerici * 2 >= importi; }
};

bool cella_importo(const CellaFoglio& cell) {
    if (const auto* n = std::get_if<NumeroCella>(&cell)) return numero_da_file_valido(*n);
    const auto* t = std::get_if<std::string>(&cell);
    return t && sembra_importo(*t);
}

std::vector<Colonna> esamina_colonne(const std::vector<const RigaFoglio*>& dati, std::size_t n) {
    std::vector<Colonna> cols(n);
    std::vector<std::string> prima(n);
    std::vector<std::optional<double>> numero_prima(n);
    for (const RigaFoglio* row : dati)
        for (std::size_t c = 0; c < row->size() && c < n; ++c) {
            const std::string text = testo_di(*row, c);
            if (text.empty()) continue;
            Colonna& col = cols[c];
            ++col.piene;
            col.lunghezza += text.size();
            const bool importo = cella_importo((*row)[c]);
            col.importi += importo;
            const bool testo = std::holds_alternative<std::string>((*row)[c]);
            // Codes nest: "1.2" after "1.1", "1.1" after "1".
            const bool nidifica =
                testo && !prefisso(text).empty() &&
                (prefisso(text) == prefisso(prima[c]) || prefisso(text) == prima[c]);
            col.codici += testo && text.size() <= 40 && (sembra_codice_o_nudo(text) || nidifica);
            if (importo && testo && (codice_numerico(text) || nidifica)) ++col.numerici;
            std::optional<double> numero;
            if (const auto* d = std::get_if<NumeroCella>(&(*row)[c])) numero = *d;
            // A figure written with leading zeros ("001", "002") is a code, never a running number.
            else if (!text.empty() && text.size() <= 9 && std::ranges::all_of(text, is_digit) &&
                     (text.size() == 1 || text[0] != '0'))
                numero = std::stod(text);
            if (numero && numero_prima[c] && *numero == *numero_prima[c] + 1) ++col.di_seguito;
            numero_prima[c] = numero;
            // Only a short text may be a code the next one extends.
            if (text.size() <= 40)
                prima[c] = text;
            else
                prima[c].clear();
            col.corte += !importo && text.size() <= 12;
            col.unita += unita_nota(text);
            col.distinti.insert(std::hash<std::string>{}(text));
        }
    return cols;
}

// The fields that a header row names, column by column.
struct Nomi {
    std::array<std::optional<std::size_t>, n_campi> campo{};
    // Every column that names each field, left to right; the headers' texts as written.
    std::array<std::vector<std::size_t>, n_campi> tutte{};
    std::vector<std::string> testi;
    // A price column the price preferred over: the next best.
    std::optional<std::size_t> altra_prezzo;
    // The columns headed as a price, the likeliest first.
    std::vector<std::size_t> prezzi;
    // The code column is named only by a running number's words ("N. INTERVENTO").
    bool codice_debole = false;

    bool qualcosa() const {
        return std::ranges::any_of(campo, [](const auto& c) { return c.has_value(); });
    }
};

Nomi campi_intestazione(const RigaFoglio& row) {
    Nomi nomi;
    auto& found = nomi.campo;
    for (std::size_t c = 0; c < row.size() && c < kColonneEsaminate; ++c) {
        nomi.testi.push_back(testo_di(row, c));
        if (std::holds_alternative<NumeroCella>(row[c])) continue;
        const std::string text = testo_intestazione(testo_di(row, c));
        if (text.empty() || text.size() > kLunghezzaIntestazione) continue;
        if (altra_quota_del_prezzo(text) && !nomina(text, descrizione)) continue;
        for (std::size_t f = 0; f < n_campi; ++f) {
            if (!nomina(text, f)) continue;
            if (!found[f]) found[f] = c;
            nomi.tutte[f].push_back(c);
            break;
        }
    }
    // "Incidenza" alone names a share, not whose: a column headed with the labour's own words
    // ("% Manodopera", "Inc. MdO") is the labour before it, and a share named as another's
    // ("Incidenza sicurezza %") never is. Of the labour as an amount and as a share, the share:
    // it is what is stored, as printed.
    {
        const auto propria = [&](std::size_t c) {
            return manodopera_propria(testo_intestazione(nomi.testi[c]));
        };
        std::erase_if(nomi.tutte[mdo], [&](std::size_t c) {
            return quota_altrui(testo_intestazione(nomi.testi[c]));
        });
        const auto rango = [&](std::size_t c) {
            return (propria(c) ? 2 : 0) + (mdo_intestata_importo(nomi.testi[c]) != true ? 1 : 0);
        };
        found[mdo].reset();
        for (const std::size_t c : nomi.tutte[mdo])
            if (!found[mdo] || rango(c) > rango(*found[mdo])) found[mdo] = c;
    }
    // Of the columns headed as a price, the one the list sells at; the next is told.
    if (nomi.tutte[prezzo].size() > 1) {
        std::vector<std::size_t> ordine = nomi.tutte[prezzo];
        std::ranges::stable_sort(ordine, [&](std::size_t a, std::size_t b) {
            return rango_prezzo(testo_intestazione(nomi.testi[a])) >
                   rango_prezzo(testo_intestazione(nomi.testi[b]));
        });
        found[prezzo] = ordine[0];
        nomi.altra_prezzo = ordine[1];
        nomi.prezzi = std::move(ordine);
    } else {
        nomi.prezzi = nomi.tutte[prezzo];
    }
    if (!found[codice])
        for (std::size_t c = 0; c < row.size() && c < kColonneEsaminate && !found[codice]; ++c) {
            if (std::holds_alternative<NumeroCella>(row[c])) continue;
            const std::string text = testo_intestazione(testo_di(row, c));
            if (text.empty() || text.size() > kLunghezzaIntestazione) continue;
            if (std::ranges::any_of(found, [&](const auto& f) { return f == c; })) continue;
            if (std::ranges::any_of(kParoleNumero, [&](std::string_view w) {
                    return text.starts_with(w) || text == w;
                })) {
                found[codice] = c;
                nomi.codice_debole = true;
            }
        }
    return nomi;
}

// The free columns that score, best first (the leftmost on a tie), at most `quante`.
template <class Score>
std::vector<std::size_t> migliori(std::size_t n, const std::vector<bool>& prese, std::size_t quante,
                                  Score&& score) {
    std::vector<std::pair<double, std::size_t>> scored;
    for (std::size_t c = 0; c < n; ++c) {
        if (prese[c]) continue;
        const double s = score(c);
        if (s > 0) scored.emplace_back(-s, c);
    }
    std::ranges::stable_sort(scored, {}, &std::pair<double, std::size_t>::first);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < scored.size() && i < quante; ++i) out.push_back(scored[i].second);
    return out;
}

template <class Score>
std::optional<std::size_t> migliore(std::size_t n, const std::vector<bool>& prese, Score&& score) {
    const std::vector<std::size_t> best = migliori(n, prese, 1, score);
    if (best.empty()) return std::nullopt;
    return best.front();
}

// The rows' structure: "continua" when rows with a code and no price are followed by rows without
// a code that carry the price; "gerarchica" when they head rows whose codes extend theirs.
StrutturaRighe indovina_struttura(const std::vector<const RigaFoglio*>& dati,
                                  std::size_t col_codice, std::size_t col_prezzo) {
    std::size_t continua = 0, gerarchica = 0;
    std::optional<std::string> in_attesa;  // the key of the last row with a code and no price
    for (const RigaFoglio* row : dati) {
        const std::string code = testo_di(*row, col_codice);
        const bool prezzo = !testo_di(*row, col_prezzo).empty();
        if (code.empty()) {
            if (prezzo && in_attesa) {
                ++continua;
                in_attesa.reset();
            }
            continue;
        }
        const std::string key = chiave_codice(code);
        if (in_attesa && key.size() > in_attesa->size() + 1 && key.starts_with(*in_attesa) &&
            key[in_attesa->size()] == '.')
            ++gerarchica;
        if (prezzo)
            in_attesa.reset();
        else
            in_attesa = key;
    }
    if (gerarchica > 0 && gerarchica >= continua) return StrutturaRighe::gerarchica;
    if (continua > 0) return StrutturaRighe::continua;
    return StrutturaRighe::righe;
}

// Whether a labour column holds amounts: its header says a currency or an amount and no
// percentage, or, said neither way, some of its figures pass 100.
bool mdo_in_importo(const std::string& intestazione, const std::vector<const RigaFoglio*>& dati,
                    std::size_t c) {
    if (const auto importo = mdo_intestata_importo(intestazione)) return *importo;
    for (const RigaFoglio* row : dati) {
        if (c >= row->size()) continue;
        std::optional<double> v;
        if (const auto* d = std::get_if<NumeroCella>(&(*row)[c]))
            v = *d;
        else if (const auto* t = std::get_if<std::string>(&(*row)[c]))
            if (auto p = parse_prezzo(*t, ","); p) v = *p;
        if (v && *v > 100.0) return true;
    }
    return false;
}

// Whether a labour column holds shares as fractions of one, as a workbook keeps a cell shown as a
// percentage ("25,00%" is 0,25): every figure lies within 0 and 1, and not all of them are 0 or 1.
// No list prints every labour share under one per cent.
bool mdo_in_frazione(const std::vector<const RigaFoglio*>& dati, std::size_t c) {
    bool frazione = false;
    for (const RigaFoglio* row : dati) {
        if (c >= row->size()) continue;
        const auto* d = std::get_if<NumeroCella>(&(*row)[c]);
        if (!d) {
            if (!trim_white_space(testo_cella((*row)[c])).empty()) return false;
            continue;
        }
        if (!numero_da_file_valido(*d) || *d < 0.0 || *d > 1.0) return false;
        frazione = frazione || (*d > 0.0 && *d < 1.0);
    }
    return frazione;
}

// The columns of the code: the code's own and those beside it, left and right, that hold short
// codes too and are no other field's, when together they tell more items apart than it alone
// ("1.01" | "2" | "a").
std::vector<std::size_t> colonne_del_codice(const std::vector<Colonna>& cols,
                                            const std::vector<const RigaFoglio*>& dati,
                                            std::size_t c, const std::vector<bool>& prese,
                                            std::size_t n) {
    const auto parte = [&](std::size_t x) {
        const Colonna& col = cols[x];
        return !prese[x] && col.piene > 0 && !col.progressivo() &&
               col.codici * 10 >= col.piene * 6 && col.lunghezza <= col.piene * 12;
    };
    // The distinct codes the columns from `da` to `a` make together, and the rows that have one;
    // a leading part printed once, on its group's first row, counts on each row of the group, as
    // the reading takes it (foglio/parti_codice.h).
    const auto distinti = [&](std::size_t da, std::size_t a) {
        std::unordered_set<std::string> uniti;
        std::size_t righe = 0;
        std::vector<std::string> parti(a - da + 1);
        for (const RigaFoglio* row : dati) {
            std::vector<std::string> testi(a - da + 1);
            std::optional<std::size_t> ultima;
            for (std::size_t x = da; x <= a; ++x)
                if (!(testi[x - da] = testo_di(*row, x)).empty()) ultima = x - da;
            if (ultima)
                for (std::size_t i = 0; i <= *ultima; ++i) {
                    if (!testi[i].empty()) {
                        parti[i] = testi[i];
                        for (std::size_t j = i + 1; j < parti.size(); ++j) parti[j].clear();
                    } else {
                        testi[i] = parti[i];
                    }
                }
            std::string u;
            for (const std::string& t : testi) {
                if (t.empty()) continue;
                if (!u.empty()) u += '.';
                u += t;
            }
            if (u.empty()) continue;
            ++righe;
            uniti.insert(std::move(u));
        }
        return std::pair(uniti.size(), righe);
    };
    // A column joins only while the code repeats itself (on more than one row in a hundred) and
    // the column tells apart more than one row in a hundred: codes that are already distinct take
    // nothing (a column that holds the list's part letter beside them).
    std::size_t da = c, a = c;
    auto [quanti, righe] = distinti(c, c);
    const auto ripetuti = [&] { return (righe - quanti) * 100 > righe; };
    const auto meglio = [&](std::size_t piu) {
        return piu > quanti && (piu - quanti) * 100 > righe;
    };
    while (da > 0 && parte(da - 1) && ripetuti()) {
        const auto [piu, r] = distinti(da - 1, a);
        if (!meglio(piu)) break;
        --da;
        quanti = piu;
        righe = r;
    }
    while (a + 1 < n && parte(a + 1) && ripetuti()) {
        const auto [piu, r] = distinti(da, a + 1);
        if (!meglio(piu)) break;
        ++a;
        quanti = piu;
        righe = r;
    }
    if (da == a) return {};
    std::vector<std::size_t> out;
    for (std::size_t x = da; x <= a; ++x) out.push_back(x);
    return out;
}

// The separator the list's codes use: of ".", "-", "/", the one they hold most, "." when none.
std::string separatore_codici(const std::vector<const RigaFoglio*>& dati,
                              const std::vector<std::size_t>& colonne) {
    std::size_t punti = 0, trattini = 0, barre = 0;
    for (const RigaFoglio* row : dati)
        for (const std::size_t c : colonne) {
            const std::string t = testo_di(*row, c);
            if (t.size() > 40 || t.find(' ') != std::string::npos) continue;
            punti += std::ranges::count(t, '.');
            trattini += std::ranges::count(t, '-');
            barre += std::ranges::count(t, '/');
        }
    if (trattini > punti && trattini >= barre) return "-";
    if (barre > punti && barre > trattini) return "/";
    return ".";
}

// The rows that hold a title alone (`titolo_di`): one text with a letter, in capitals, led by a
// code ("1.02 - MISURE INCLINOMETRICHE") or standing out, nothing else on the row.
std::size_t righe_titolo(const std::vector<const RigaFoglio*>& dati) {
    std::size_t n = 0;
    for (const RigaFoglio* row : dati) n += titolo_di(*row).has_value();
    return n;
}

// The rows a header may stand among: its candidates, the rules' choice first. A row with an
// amount or a code is data, so the search stops there (a heading "1;SCAVI" is no header).
struct Intestazione {
    std::optional<std::size_t> riga;
    Nomi nomi;
    std::size_t altezza = 1;  // the rows it spans: two when a lower row names merged columns
};

// The header standing at row `i`: over two rows when the next one names the columns its merged
// cells head ("Prezzo unitario (€)" over "2024 | 2025"), its columns then read upper and lower.
Intestazione intestazione_a(const std::vector<RigaFoglio>& rows, std::size_t i) {
    if (i + 1 < rows.size())
        if (const auto doppia = intestazione_su_due_righe(rows[i], rows[i + 1]))
            return {i, campi_intestazione(*doppia), 2};
    return {i, campi_intestazione(rows[i]), 1};
}

// The first row past the header `h` (0 without a header).
std::size_t dopo(const Intestazione& h) {
    return h.riga ? *h.riga + h.altezza : 0;
}

// The fields a header names.
std::size_t quanti_campi(const Nomi& n) {
    return static_cast<std::size_t>(
        std::ranges::count_if(n.campo, [](const auto& c) { return c.has_value(); }));
}

// Whether a row is a header by its words alone: it names the description or the price and
// another field, and holds no amount.
bool intestazione_forte(const RigaFoglio& row, const Nomi& f) {
    return (f.campo[descrizione] || f.campo[prezzo]) && quanti_campi(f) >= 2 &&
           std::ranges::none_of(row, cella_importo);
}

std::vector<Intestazione> intestazioni_candidate(const std::vector<RigaFoglio>& rows) {
    std::vector<Intestazione> out;
    // A row among the first that names the description or the price and another field is a
    // header whatever stands above it (titles, dates, years, notes): such rows come first.
    for (std::size_t i = 0; i < rows.size() && i < kRigheCercaIntestazione; ++i) {
        if (riga_vuota(rows[i])) continue;
        Intestazione h = intestazione_a(rows, i);
        if (intestazione_forte(rows[i], h.nomi)) {
            out.push_back(std::move(h));
            break;
        }
    }
    std::size_t seen = 0;
    for (std::size_t i = 0; i < rows.size() && seen < kRigheSopraIntestazione; ++i) {
        if (riga_vuota(rows[i])) continue;
        // A row with an amount is data: the header, if any, stood above it ("euro (otto/28)"
        // beside a price names no column).
        if (std::ranges::any_of(rows[i], cella_importo)) break;
        // So is a row with a code: a heading, whatever its words.
        if (std::ranges::any_of(rows[i], [](const CellaFoglio& c) {
                const auto* t = std::get_if<std::string>(&c);
                return t &&
                       (sembra_codice(trim_white_space(*t)) || codice_nudo(trim_white_space(*t)));
            }))
            break;
        // The first row that is not empty when it names anything, a later one when it names
        // the description or the price (a title may stand above the header).
        Intestazione h = intestazione_a(rows, i);
        const Nomi& f = h.nomi;
        const bool gia =
            std::ranges::any_of(out, [&](const Intestazione& x) { return x.riga == i; });
        if (!gia && (seen == 0 ? f.qualcosa() : f.campo[descrizione] || f.campo[prezzo]))
            out.push_back(std::move(h));
        ++seen;
    }
    if (out.empty()) out.push_back({});
    return out;
}

// A cell's figure: a number, or a text that reads as one by either decimal mark.
std::optional<double> figura_di(const CellaFoglio& cell) {
    if (const auto* d = std::get_if<NumeroCella>(&cell)) return static_cast<double>(*d);
    const auto* t = std::get_if<std::string>(&cell);
    if (!t || trim_white_space(*t).empty()) return std::nullopt;
    if (const auto v = parse_prezzo(*t, ",")) return *v;
    if (const auto v = parse_prezzo(*t, ".")) return *v;
    return std::nullopt;
}

// The labour's column of a list whose header does not name it, by what the columns hold: of the
// columns no other field took, the only one whose figures read as shares (each from 0 to 100,
// not all alike, no running number nor codes) on most rows that carry a price. None when no
// column, or more than one, holds such figures: the user is told the labour is missing.
std::optional<std::size_t> mdo_dalle_cifre(const std::vector<Colonna>& cols,
                                           const std::vector<const RigaFoglio*>& dati,
                                           const std::vector<bool>& prese, std::size_t col_prezzo,
                                           std::size_t n) {
    std::size_t con_prezzo = 0;
    for (const RigaFoglio* row : dati)
        con_prezzo += col_prezzo < row->size() && cella_importo((*row)[col_prezzo]);
    std::optional<std::size_t> trovata;
    for (std::size_t c = 0; c < n; ++c) {
        const Colonna& col = cols[c];
        if (prese[c] || c == col_prezzo || col.piene * 2 < con_prezzo || col.piene == 0 ||
            col.importi < col.piene || col.progressivo() || col.di_codici() ||
            col.distinti.size() < 2)
            continue;
        const bool quote = std::ranges::all_of(dati, [&](const RigaFoglio* row) {
            if (c >= row->size()) return true;
            const std::optional<double> v = figura_di((*row)[c]);
            return !v ? trim_white_space(testo_cella((*row)[c])).empty() : *v >= 0.0 && *v <= 100.0;
        });
        if (!quote) continue;
        if (trovata) return std::nullopt;
        trovata = c;
    }
    return trovata;
}

// The chapter's column of a list whose header does not name it, by what the columns hold: of the
// columns no other field took, the one of texts (no amounts, codes nor units, words rather than
// letters) that runs alike over groups of rows, each text repeated on the rows of its group: two
// texts or more, fewer than a third of its cells.
std::optional<std::size_t> capitolo_dai_testi(const std::vector<Colonna>& cols,
                                              const std::vector<bool>& prese, std::size_t n) {
    std::optional<std::size_t> trovata;
    for (std::size_t c = 0; c < n; ++c) {
        const Colonna& col = cols[c];
        if (prese[c] || col.piene < 4 || col.importi > 0 || col.codici * 2 > col.piene ||
            col.unita * 2 > col.piene || col.lunghezza <= col.piene * 3 ||
            col.distinti.size() < 2 || col.distinti.size() * 3 > col.piene)
            continue;
        if (!trovata || col.piene > cols[*trovata].piene) trovata = c;
    }
    return trovata;
}

// The mappings worth reading for a header: for each plausible price column and code column, the
// others chosen by the rules, each decimal mark the prices use, each structure; the rules'
// choices first. `altri_fogli` holds the rows below the header of the list's other sheets.
void mappe_per_intestazione(const std::vector<RigaFoglio>& rows, const Intestazione& h,
                            const std::vector<RigaFoglio>& altri_fogli,
                            std::vector<ColumnMapping>& out) {
    // A line of millions of fields does not make millions of columns to weigh.
    std::size_t n = 0;
    for (const RigaFoglio& r : rows) n = std::max(n, std::min(r.size(), kColonneEsaminate));
    auto named = h.nomi.campo;
    std::optional<std::size_t> altra_prezzo = h.nomi.altra_prezzo;
    std::vector<const RigaFoglio*> dati;
    for (std::size_t i = dopo(h); i < rows.size() && dati.size() < kRigheEsaminate; ++i)
        if (!riga_vuota(rows[i])) dati.push_back(&rows[i]);
    const std::vector<Colonna> cols = esamina_colonne(dati, n);
    // The code's columns are judged over every sheet of the list: a column that is the same on
    // every row of a sheet (its chapter) still tells apart the items of different sheets.
    std::vector<const RigaFoglio*> dati_codice = dati;
    for (const RigaFoglio& r : altri_fogli)
        if (!riga_vuota(r)) dati_codice.push_back(&r);
    const std::vector<Colonna> cols_altri =
        altri_fogli.empty() ? std::vector<Colonna>() : esamina_colonne(dati_codice, n);
    const std::vector<Colonna>& cols_codice = altri_fogli.empty() ? cols : cols_altri;
    auto frazione = [&](std::size_t part, std::size_t c) {
        return cols[c].piene == 0 ? 0.0 : static_cast<double>(part) / cols[c].piene;
    };
    // The chapter's columns: those headed so whose cells are names, not codes (a column of
    // codes headed "Capitolo" is a part of the code), at most two levels.
    std::vector<std::size_t> capitoli;
    for (const std::size_t c : h.nomi.tutte[capitolo])
        if (c < n && cols[c].piene > 0 && frazione(cols[c].codici, c) < 0.5 && capitoli.size() < 2)
            capitoli.push_back(c);
    // The description's columns: every one headed so, and every level of the item headed by its
    // name whose cells are texts ("ARTICOLO", "SUBARTICOLO", "voce"; not "CODICE_ARTICOLO"), left
    // to right: the article's text before the item's.
    std::vector<std::size_t> descrizioni;
    for (const std::size_t c : h.nomi.tutte[descrizione])
        if (c < n && frazione(cols[c].importi, c) < 0.5) descrizioni.push_back(c);
    std::vector<std::size_t> livelli_testo;
    for (const std::size_t c : h.nomi.tutte[codice]) {
        if (c >= n || cols[c].piene == 0) continue;
        const std::string t = testo_intestazione(h.nomi.testi[c]);
        if (contiene_una(t, {"cod", "note", "num", "n.", "nr", "art."}) ||
            !contiene_una(t, {"articolo", "voce"}))
            continue;
        if (frazione(cols[c].codici, c) < 0.5 && frazione(cols[c].importi, c) < 0.5 &&
            cols[c].lunghezza > cols[c].piene * 12)
            livelli_testo.push_back(c);
    }
    if (!livelli_testo.empty()) {
        for (const std::size_t c : livelli_testo) descrizioni.push_back(c);
        std::ranges::sort(descrizioni);
        if (!named[descrizione]) named[descrizione] = descrizioni.front();
        if (named[codice] &&
            std::ranges::find(livelli_testo, *named[codice]) != livelli_testo.end()) {
            named[codice].reset();
            for (const std::size_t c : h.nomi.tutte[codice])
                if (std::ranges::find(livelli_testo, c) == livelli_testo.end()) {
                    named[codice] = c;
                    break;
                }
        }
    }
    // The columns headed as a dimension ("Dimensione", "Dim.", "Formato") that no field's words
    // name: an item whose own words stand only there ("DN 50" under its article's text) reads them
    // as its text, after the description's.
    if (!descrizioni.empty())
        for (std::size_t c = 0; c < n && c < h.nomi.testi.size(); ++c) {
            if (cols[c].piene == 0 || std::ranges::find(descrizioni, c) != descrizioni.end() ||
                std::ranges::find(capitoli, c) != capitoli.end() ||
                std::ranges::any_of(named, [&](const auto& f) { return f == c; }))
                continue;
            const std::string t = testo_intestazione(h.nomi.testi[c]);
            if (t.size() <= kLunghezzaIntestazione && colonna_dimensione(t))
                descrizioni.push_back(c);
        }
    // Of the columns headed as a price, those whose cells are amounts: a column of texts
    // ("Analisi") is no price, whatever its header says.
    if (!h.nomi.prezzi.empty()) {
        const auto numeri = [&](std::size_t c) {
            std::size_t letti = 0;
            for (const RigaFoglio* row : dati) {
                if (c >= row->size()) continue;
                const CellaFoglio& x = (*row)[c];
                const auto* t = std::get_if<std::string>(&x);
                letti += std::holds_alternative<NumeroCella>(x) ||
                         (t && (parse_prezzo(*t, ",") || parse_prezzo(*t, ".")));
            }
            return letti;
        };
        std::vector<std::size_t> con_importi;
        for (const std::size_t c : h.nomi.prezzi)
            if (c < n && (cols[c].piene == 0 || numeri(c) * 2 >= cols[c].piene))
                con_importi.push_back(c);
        named[prezzo].reset();
        altra_prezzo.reset();
        if (!con_importi.empty()) named[prezzo] = con_importi[0];
        if (con_importi.size() > 1) altra_prezzo = con_importi[1];
    }
    // Of the labour's columns, one whose figures read as shares (0 to 100, by either decimal
    // mark) before one headed as a share whose figures do not ("Manodopera %" holding
    // "15.403.443"); then the labour's own words, then a share before an amount.
    if (h.nomi.tutte[mdo].size() > 1) {
        const auto fuori_scala = [&](std::size_t c) {
            for (const RigaFoglio* row : dati) {
                if (c >= row->size()) continue;
                const auto* t = std::get_if<std::string>(&(*row)[c]);
                std::optional<double> v;
                if (const auto* d = std::get_if<NumeroCella>(&(*row)[c])) v = *d;
                if (!t && !v) continue;
                const auto entro = [](std::optional<double> x) {
                    return x && *x >= 0.0 && *x <= 100.0;
                };
                if (v) {
                    if (!entro(v)) return true;
                    continue;
                }
                if (trim_white_space(*t).empty()) continue;
                const auto virgola = parse_prezzo(*t, ",");
                const auto punto = parse_prezzo(*t, ".");
                if (!virgola && !punto) continue;
                if (!entro(virgola ? std::optional<double>(*virgola) : std::nullopt) &&
                    !entro(punto ? std::optional<double>(*punto) : std::nullopt))
                    return true;
            }
            return false;
        };
        const auto rango = [&](std::size_t c) {
            const std::string& testo = h.nomi.testi[c];
            const bool importo = mdo_intestata_importo(testo) == true;
            return (!importo && c < n && fuori_scala(c) ? 0 : 4) +
                   (manodopera_propria(testo_intestazione(testo)) ? 2 : 0) + (importo ? 0 : 1);
        };
        named[mdo].reset();
        for (const std::size_t c : h.nomi.tutte[mdo])
            if (!named[mdo] || rango(c) > rango(*named[mdo])) named[mdo] = c;
    }
    std::vector<bool> prese_nominate(n, false);
    for (std::size_t f = 0; f < n_campi; ++f)
        if (f != capitolo && named[f] && *named[f] < n) prese_nominate[*named[f]] = true;
    for (const std::size_t c : capitoli) prese_nominate[c] = true;
    for (const std::size_t c : descrizioni) prese_nominate[c] = true;

    // The price: the named column, or the columns of amounts that are neither codes nor a running
    // number.
    std::vector<std::optional<std::size_t>> prezzi;
    if (named[prezzo]) {
        prezzi.push_back(named[prezzo]);
    } else {
        for (const std::size_t c : migliori(n, prese_nominate, 2, [&](std::size_t c) {
                 if (cols[c].di_codici() || cols[c].progressivo()) return 0.0;
                 return frazione(cols[c].importi, c) >= 0.5 ? static_cast<double>(cols[c].importi)
                                                            : 0.0;
             }))
            prezzi.emplace_back(c);
        if (prezzi.empty()) prezzi.emplace_back();
    }
    for (const std::optional<std::size_t> col_prezzo : prezzi) {
        std::vector<bool> prese = prese_nominate;
        if (col_prezzo) prese[*col_prezzo] = true;
        // Without a price column found, the price keeps its usual place, the second column, and
        // the description is looked for among the others.
        if (!col_prezzo && n > 1) prese[1] = true;
        // The code: a column named "codice" and its like, or a column of distinct codes that is
        // no running number; a column named only as a number is one choice among those.
        std::vector<std::optional<std::size_t>> codici;
        if (named[codice]) codici.push_back(named[codice]);
        if (!named[codice] || h.nomi.codice_debole)
            for (const std::size_t c : migliori(n, prese, 2, [&](std::size_t c) {
                     const bool ok = !cols[c].progressivo() && frazione(cols[c].codici, c) >= 0.6 &&
                                     frazione(cols[c].distinti.size(), c) >= 0.8;
                     return ok ? static_cast<double>(cols[c].codici) : 0.0;
                 }))
                codici.emplace_back(c);
        if (codici.empty()) codici.emplace_back();
        for (const std::optional<std::size_t> col_codice : codici) {
            std::vector<bool> prese_qui = prese;
            if (col_codice) prese_qui[*col_codice] = true;
            std::optional<std::size_t> col_descrizione = named[descrizione];
            if (!col_descrizione) {
                col_descrizione = migliore(n, prese_qui, [&](std::size_t c) {
                    if (cols[c].progressivo()) return 0.0;
                    return frazione(cols[c].importi, c) < 0.5
                               ? static_cast<double>(cols[c].lunghezza)
                               : 0.0;
                });
                if (col_descrizione) prese_qui[*col_descrizione] = true;
            }
            std::optional<std::size_t> col_um = named[um];
            if (!col_um) {
                // Short texts repeated often, best those that are known units and stand on the
                // rows that carry a price (a letter naming the list's part fills every row).
                col_um = migliore(n, prese_qui, [&](std::size_t c) {
                    const Colonna& col = cols[c];
                    const bool ripetute = col.distinti.size() * 2 <= col.piene + 2;
                    const bool note = frazione(col.unita, c) >= 0.5;
                    if (col.piene == 0 || frazione(col.corte, c) < 0.8 || !(ripetute || note))
                        return 0.0;
                    std::size_t insieme = 0, una = 0;
                    if (col_prezzo)
                        for (const RigaFoglio* row : dati) {
                            const bool u = !testo_di(*row, c).empty();
                            const bool p = !testo_di(*row, *col_prezzo).empty();
                            insieme += u && p;
                            una += u || p;
                        }
                    const double score =
                        frazione(col.unita, c) + (una ? double(insieme) / una : 0.0);
                    return score >= 1.0 ? score : 0.0;
                });
            }

            ColumnMapping m;
            m.col_codice = col_codice;
            m.col_descrizione = col_descrizione.value_or(0);
            m.col_um = col_um;
            m.col_prezzo = col_prezzo.value_or(std::min<std::size_t>(1, n > 0 ? n - 1 : 0));
            m.col_mdo = named[mdo];
            // The columns no header names may still hold the labour and the chapter.
            std::vector<bool> occupate = prese_qui;
            if (col_um) occupate[*col_um] = true;
            for (std::size_t c = 0; c < n && c < h.nomi.testi.size(); ++c)
                if (!trim_white_space(h.nomi.testi[c]).empty()) occupate[c] = true;
            if (!m.col_mdo && col_prezzo)
                m.col_mdo = mdo_dalle_cifre(cols, dati, occupate, *col_prezzo, n);
            if (m.col_mdo && *m.col_mdo < n) occupate[*m.col_mdo] = true;
            if (capitoli.empty()) {
                if (const auto c = capitolo_dai_testi(cols, occupate, n)) {
                    m.col_capitolo = *c;
                    m.colonne_capitolo = {*c};
                }
            }
            m.col_introduzione = named[introduzione];
            if (descrizioni.size() > 1 && col_descrizione == descrizioni.front())
                m.colonne_descrizione = descrizioni;
            if (!capitoli.empty()) {
                m.col_capitolo = capitoli.front();
                m.colonne_capitolo = capitoli;
            }
            if (col_prezzo && altra_prezzo && *altra_prezzo != *col_prezzo) {
                m.altra_colonna_prezzo = altra_prezzo;
                m.intestazione_altra_prezzo = h.nomi.testi[*altra_prezzo];
            }
            if (m.col_mdo) {
                // A column no header names has no words to say what its figures are.
                const std::string senza_nome;
                m.mdo_importo = mdo_in_importo(
                    *m.col_mdo < h.nomi.testi.size() ? h.nomi.testi[*m.col_mdo] : senza_nome, dati,
                    *m.col_mdo);
                m.mdo_frazione = !m.mdo_importo && mdo_in_frazione(dati, *m.col_mdo);
            }
            if (col_codice) {
                std::vector<bool> altre = prese_qui;
                if (col_um) altre[*col_um] = true;
                if (m.col_mdo && *m.col_mdo < n) altre[*m.col_mdo] = true;
                m.colonne_codice =
                    colonne_del_codice(cols_codice, dati_codice, *col_codice, altre, n);
                // The code's column is the first of its parts.
                if (!m.colonne_codice.empty()) m.col_codice = m.colonne_codice.front();
                m.separatore_codice =
                    separatore_codici(dati_codice, colonne_campo(m.colonne_codice, m.col_codice));
            }
            const bool titoli = m.colonne_capitolo.empty() && righe_titolo(dati) >= 2;
            m.capitolo_da_titoli = titoli;

            // The rows before the first that reads as an item (a description or code with a
            // price) or as a heading (a code, or a bare number such as "1.1" beside a text
            // without a price): a heading's text is part of the items below it.
            const std::size_t dopo_intestazione = dopo(h);
            m.header_rows = dopo_intestazione;
            for (std::size_t i = m.header_rows; i < rows.size(); ++i) {
                const RigaFoglio& row = rows[i];
                const std::string code = m.col_codice ? testo_di(row, *m.col_codice) : "";
                const bool ha_testo = !testo_di(row, m.col_descrizione).empty();
                const bool ha_importo =
                    m.col_prezzo < row.size() && cella_importo(row[m.col_prezzo]);
                const bool ha_codice =
                    sembra_codice_o_nudo(code) || (sembra_importo(code) && ha_testo && !ha_importo);
                std::vector<const RigaFoglio*> una = {&row};
                // A title in mixed case alone in the descriptions' column heads the items below
                // it: a header's second row names columns, or goes on with their names in lower
                // case ("dei lavori").
                const auto piene = std::ranges::count_if(row, [](const CellaFoglio& c) {
                    return !trim_white_space(testo_cella(c)).empty();
                });
                const bool titolo_misto =
                    ha_testo && piene == 1 && titolo_di_gruppo(testo_di(row, m.col_descrizione));
                if (ha_codice || (ha_testo && ha_importo) || titolo_misto ||
                    (m.capitolo_da_titoli && righe_titolo(una) == 1)) {
                    m.header_rows = i;
                    break;
                }
            }
            // The rows the rules skip may still be read: the reading tells whether they are
            // headings.
            std::vector<std::size_t> righe_intestazione = {m.header_rows};
            if (m.header_rows > dopo_intestazione) righe_intestazione.push_back(dopo_intestazione);

            // The decimal point when the price texts use it and never the comma; when they use
            // both, either may be meant.
            bool punto = false, virgola = false;
            for (const RigaFoglio* row : dati) {
                if (m.col_prezzo >= row->size()) continue;
                const auto* text = std::get_if<std::string>(&(*row)[m.col_prezzo]);
                if (!text) continue;
                punto = punto || segno_decimale_finale(*text, '.') || decimali_lunghi(*text, '.');
                virgola =
                    virgola || segno_decimale_finale(*text, ',') || decimali_lunghi(*text, ',');
            }
            std::vector<std::string> segni = {punto && !virgola ? "." : ","};
            if (punto && virgola) segni.emplace_back(".");

            std::vector<StrutturaRighe> strutture = {StrutturaRighe::righe};
            if (m.col_codice) {
                const StrutturaRighe scelta = indovina_struttura(dati, *m.col_codice, m.col_prezzo);
                strutture = {scelta};
                for (const StrutturaRighe s :
                     {StrutturaRighe::righe, StrutturaRighe::continua, StrutturaRighe::gerarchica})
                    if (s != scelta) strutture.push_back(s);
            }
            for (const std::size_t righe : righe_intestazione)
                for (const std::string& segno : segni)
                    for (const StrutturaRighe s : strutture) {
                        m.header_rows = righe;
                        m.decimal = segno;
                        m.struttura = s;
                        // A hierarchical list names its chapters by its headings.
                        m.capitolo_da_titoli = titoli && s != StrutturaRighe::gerarchica;
                        m.articoli_per_righe = true;
                        out.push_back(m);
                    }
        }
    }
}

bool stessa_mappa(const ColumnMapping& a, const ColumnMapping& b) {
    return a.header_rows == b.header_rows && a.col_codice == b.col_codice &&
           a.colonne_codice == b.colonne_codice && a.capitolo_da_titoli == b.capitolo_da_titoli &&
           a.col_descrizione == b.col_descrizione && a.col_um == b.col_um &&
           a.col_prezzo == b.col_prezzo && a.col_mdo == b.col_mdo &&
           a.col_introduzione == b.col_introduzione && a.decimal == b.decimal &&
           a.struttura == b.struttura;
}

// The candidates drawn from the first rows, the rules' own answer first, at most a few.
std::vector<ColumnMapping> mappe_candidate(const std::vector<RigaFoglio>& rows,
                                           const std::vector<RigaFoglio>& altri_fogli) {
    std::vector<ColumnMapping> tutte;
    for (const Intestazione& h : intestazioni_candidate(rows))
        mappe_per_intestazione(rows, h, altri_fogli, tutte);
    std::vector<ColumnMapping> out;
    for (ColumnMapping& m : tutte) {
        if (out.size() >= kCandidateMassime) break;
        if (std::ranges::none_of(out, [&](const ColumnMapping& o) { return stessa_mappa(o, m); }))
            out.push_back(std::move(m));
    }
    return out;
}

}  // namespace

void IndovinaMappa::riga(RigaFoglio& row) {
    if (!scelte_) {
        // Only the columns the guess weighs are kept: a workbook hands its rows over as wide as
        // its widest, and a head of such rows held whole would outgrow the file many times.
        if (row.size() > kColonneEsaminate)
            testa_.emplace_back(std::make_move_iterator(row.begin()),
                                std::make_move_iterator(row.begin() + kColonneEsaminate));
        else
            testa_.push_back(std::move(row));
        // Also fewer rows when their texts are long: a text the sheet keeps once (a shared
        // string) is a copy in every cell of the rows held.
        for (const CellaFoglio& c : testa_.back())
            if (const auto* t = std::get_if<std::string>(&c)) byte_testa_ += t->size();
        if (testa_.size() == kRigheTesta || byte_testa_ > kTestoTesta) scegli();
        return;
    }
    leggi(row);
    ++indice_;
}

void IndovinaMappa::leggi(const RigaFoglio& row) {
    // The header again below a reading's header rows (atop a printed page) is no item: told once
    // for all the readings.
    const bool intestazione = riga_di_intestazione(row);
    for (LetturaCandidata& l : letture_)
        if (!intestazione || l.mapping().header_rows == 0) l.riga(row, indice_);
}

void IndovinaMappa::scegli() {
    scelte_ = true;
    for (ColumnMapping& m : mappe_candidate(testa_, altri_fogli_))
        letture_.emplace_back(std::move(m));
    for (; indice_ < testa_.size(); ++indice_) leggi(testa_[indice_]);
    testa_ = {};
    altri_fogli_ = {};
    // Only the readings near the best of the first rows read the rest, and of readings that
    // counted alike only the first: the rest of a list is mostly like its head.
    long long best = LLONG_MIN;
    for (const LetturaCandidata& l : letture_) best = std::max(best, l.punteggio());
    const long long margine = std::max<long long>(4, (best < 0 ? -best : best) / 50);
    std::vector<LetturaCandidata> tenute;
    std::vector<std::size_t> ordine(letture_.size());
    for (std::size_t i = 0; i < ordine.size(); ++i) ordine[i] = i;
    std::ranges::stable_sort(ordine, [&](std::size_t a, std::size_t b) {
        return letture_[a].punteggio() > letture_[b].punteggio();
    });
    std::vector<bool> tenuta(letture_.size(), false);
    std::size_t quante = 0;
    for (const std::size_t i : ordine) {
        if (quante >= kCandidateTenute || letture_[i].punteggio() < best - margine) break;
        const bool uguale = std::ranges::any_of(ordine, [&](std::size_t j) {
            return tenuta[j] && letture_[j].conteggi() == letture_[i].conteggi();
        });
        if (uguale) continue;
        tenuta[i] = true;
        ++quante;
    }
    // In their first order, the rules' answer first: a reading must be better to displace it.
    for (std::size_t i = 0; i < letture_.size(); ++i)
        if (tenuta[i]) tenute.push_back(std::move(letture_[i]));
    letture_ = std::move(tenute);
}

ColumnMapping IndovinaMappa::fine() {
    if (!scelte_) scegli();
    const LetturaCandidata* best = nullptr;
    for (LetturaCandidata& l : letture_) {
        l.fine();
        if (!best || l.punteggio() > best->punteggio()) best = &l;
    }
    return best ? best->mapping() : ColumnMapping{};
}

namespace {

// A sheet as the search for a shared header sees it.
struct FoglioEsaminato {
    // What tells its header from another's: the row it stands on and its words; none when its
    // first rows hold no header named by its words.
    std::optional<std::string> firma;
    std::size_t righe = 0;         // its rows
    std::vector<RigaFoglio> dati;  // its first rows below the header, cut to the weighed columns
};

// `grid` holds the sheet's first rows; of those below its header at most `quanti` are kept, and
// none once `byte` (the cells and texts kept so far, of every sheet) passes its bound.
FoglioEsaminato esamina_foglio(GrigliaFoglio grid, std::size_t quanti, std::size_t& byte) {
    FoglioEsaminato e;
    e.righe = grid.total_rows;
    std::vector<RigaFoglio>& rows = grid.rows;
    for (std::size_t i = 0; i < rows.size() && i < kRigheCercaIntestazione; ++i) {
        if (riga_vuota(rows[i])) continue;
        const Nomi f = campi_intestazione(rows[i]);
        if (!intestazione_forte(rows[i], f)) continue;
        std::string firma = std::to_string(i);
        for (const std::string& t : f.testi) firma += '\x1F' + testo_intestazione(t);
        e.firma = std::move(firma);
        for (std::size_t r = i + 1; r < rows.size() && e.dati.size() < quanti; ++r) {
            if (byte > kTestoAltriFogli) break;
            if (riga_vuota(rows[r])) continue;
            // A workbook's row comes as wide as the sheet: kept only to its last value.
            RigaFoglio& row = rows[r];
            if (row.size() > kColonneEsaminate) row.resize(kColonneEsaminate);
            while (!row.empty() && std::holds_alternative<std::monostate>(row.back()))
                row.pop_back();
            row.shrink_to_fit();
            byte += row.size() * sizeof(CellaFoglio);
            for (const CellaFoglio& c : row)
                if (const auto* t = std::get_if<std::string>(&c)) byte += t->size();
            e.dati.push_back(std::move(row));
        }
        break;
    }
    return e;
}

// The sheets read as one list, in the workbook's order, and the first rows below the header of
// all of them but the first.
struct FogliLista {
    std::vector<std::string> fogli;
    std::vector<RigaFoglio> altri_dati;
    // When they are no list of several sheets: the one sheet that holds the list, when it is not
    // the first.
    std::optional<std::string> foglio;
};

// The sheet of the list when the first holds no header named by its words (instructions, a
// cover, notes): the longest of those after it that hold one, when it is longer than the first.
std::optional<std::string> foglio_della_lista(const std::vector<FoglioEsaminato>& esaminati,
                                              const std::vector<std::string>& fogli) {
    if (esaminati.empty() || esaminati.front().firma) return std::nullopt;
    std::optional<std::size_t> scelto;
    for (std::size_t i = 1; i < esaminati.size() && i < fogli.size(); ++i)
        if (esaminati[i].firma && esaminati[i].righe > esaminati.front().righe &&
            (!scelto || esaminati[i].righe > esaminati[*scelto].righe))
            scelto = i;
    if (!scelto) return std::nullopt;
    return fogli[*scelto];
}

// Of the sheets that share one header, those that hold the most rows together (the first such
// group on a tie), when they are more than one and no sheet under another header is as long as
// the longest of them: a cover, notes, a legend or a summary, wherever it stands, is not part of
// the list. None otherwise.
// `fogli`: the workbook's sheets as its reading lists them; `primo`: the first of them, as its
// reading row by row met it (its first rows and how many it holds); `riuso`: what that reading
// left to reuse.
Result<FogliLista> fogli_comuni(const std::filesystem::path& path,
                                const std::vector<std::string>& fogli, GrigliaFoglio primo,
                                RiusoCartella& riuso) {
    if (fogli.size() < 2 || fogli.size() > kFogliEsaminati) return FogliLista{};
    LimitiFoglio limiti;
    limiti.riuso = &riuso;
    // Rows enough of each sheet to judge the code over the list, fewer when the sheets are many.
    limiti.righe = kRigheCercaIntestazione +
                   std::max(kRigheMinimeAltroFoglio, kRigheEsaminate / (fogli.size() - 1));
    // Long rows make fewer of them kept, never a refusal the first rows alone would not meet.
    limiti.righe_se_stanno = true;
    std::size_t byte = 0;
    std::vector<FoglioEsaminato> esaminati;
    esaminati.push_back(esamina_foglio(std::move(primo), 0, byte));
    // The other sheets in one opening of the workbook, its shared strings read once.
    FogliDaLeggere altri(fogli.begin() + 1, fogli.end());
    TRY(read_fogli(path, altri, limiti, [&](std::size_t i, FoglioLetto&& f) -> Status {
        esaminati.push_back(f.sheet == fogli[i + 1]
                                ? esamina_foglio(std::move(f.grid), limiti.righe, byte)
                                : FoglioEsaminato{});
        return {};
    }));
    std::vector<std::size_t> scelti;
    std::size_t righe_scelte = 0;
    for (std::size_t i = 0; i < esaminati.size(); ++i) {
        const std::optional<std::string>& firma = esaminati[i].firma;
        // Each group once, from its first sheet.
        if (!firma ||
            std::ranges::any_of(esaminati.begin(), esaminati.begin() + i,
                                [&](const FoglioEsaminato& e) { return e.firma == firma; }))
            continue;
        std::vector<std::size_t> gruppo;
        std::size_t righe = 0;
        for (std::size_t j = i; j < esaminati.size(); ++j)
            if (esaminati[j].firma == firma) {
                gruppo.push_back(j);
                righe += esaminati[j].righe;
            }
        if (righe > righe_scelte) {
            scelti = std::move(gruppo);
            righe_scelte = righe;
        }
    }
    FogliLista out;
    out.foglio = foglio_della_lista(esaminati, fogli);
    if (scelti.size() < 2) return out;
    // A sheet under a header of its own as long as the longest of theirs is a list of its own
    // (a price list beside its analyses, one a sheet): which one is meant is not guessed.
    std::size_t piu_lungo = 0;
    for (const std::size_t i : scelti) piu_lungo = std::max(piu_lungo, esaminati[i].righe);
    const std::optional<std::string>& firma = esaminati[scelti.front()].firma;
    for (const FoglioEsaminato& e : esaminati)
        if (e.firma && e.firma != firma && e.righe >= piu_lungo) return out;
    out.foglio.reset();
    for (const std::size_t i : scelti) {
        out.fogli.push_back(fogli[i]);
        if (i == scelti.front()) continue;
        for (RigaFoglio& r : esaminati[i].dati) out.altri_dati.push_back(std::move(r));
    }
    return out;
}

// The rows of a sheet as a reading hands them over (each as wide as the first), kept written down
// while they fit in `kRighePrimoTenute`.
class RigheTenute {
  public:
    void riga(const RigaFoglio& row) {
        if (!registro_) return;
        if (righe_ == 0) larghezza_ = row.size();
        bool scritta = false;
        for (std::size_t c = 0; c < row.size(); ++c)
            if (!std::holds_alternative<std::monostate>(row[c])) {
                registro_->scrivi(EventoCelle::Tipo::Cella, righe_, c, 1, row[c], row.evidenziata);
                scritta = true;
            }
        ++righe_;
        // A row marked by a text past the columns kept could not be told again.
        if (registro_->memoria() > kRighePrimoTenute || row.size() != larghezza_ ||
            (row.evidenziata && !scritta))
            registro_.reset();
    }
    void lascia() { registro_.reset(); }
    bool tenute() const { return registro_.has_value(); }
    // Hands each row over again, in order, to `riga`; the rows are let go.
    void rileggi(const std::function<void(RigaFoglio&)>& riga) {
        std::size_t next = 0;
        RigaFoglio row(larghezza_);
        const auto consegna = [&](std::size_t fino_a) {
            for (; next < fino_a; ++next) {
                riga(row);
                row = RigaFoglio(larghezza_);
            }
        };
        (void)registro_->leggi_tutti([&](EventoCelle& e) -> Status {
            consegna(e.row);
            if (e.evidenziata) row.evidenziata = true;
            row[e.col] = std::move(e.value);
            return {};
        });
        consegna(righe_);
        registro_.reset();
    }

  private:
    std::optional<RegistroCelle> registro_{std::in_place};
    std::size_t righe_ = 0, larghezza_ = 0;
};

}  // namespace

Result<ColumnMapping> indovina_mappa(const std::filesystem::path& path,
                                     const std::optional<std::string>& sheet) {
    const std::string ext = estensione_foglio(path);
    const bool cartella = ext != "csv" && ext != "txt" && ext != "tsv";
    // The sheet named, or the first: read once, guessed as it is read. Of a workbook's first
    // sheet the first rows and the count are kept besides, to judge whether its sheets share one
    // header: mostly they do not, and the guess made stands without reading the sheet again.
    IndovinaMappa guess;
    GrigliaFoglio primo;
    FoglioVisitato visitato;
    // A workbook read more than once here is opened each time, its shared strings read once.
    RiusoCartella riuso;
    const bool esamina = cartella && !sheet;
    // Of a workbook of several sheets, the first one's rows are kept too: when its sheets are one
    // list beginning on it, the list's guess reads them again from there.
    RigheTenute tenute;
    TRY(visit_foglio_rows(
        path, sheet, {},
        [&](RigaFoglio& row) {
            if (esamina && primo.rows.size() < kRigheCercaIntestazione) primo.rows.push_back(row);
            if (primo.total_rows == 0 && (!esamina || riuso.fogli < 2)) tenute.lascia();
            tenute.riga(row);
            ++primo.total_rows;
            guess.riga(row);
        },
        nullptr, kColonneEsaminate, &visitato, esamina ? &riuso : nullptr));
    // A workbook whose sheets share one header is one list, read from its first such sheet; a
    // cover before the list makes the list's sheet the one read.
    FogliLista lista;
    if (esamina) lista = TRY(fogli_comuni(path, visitato.fogli, std::move(primo), riuso));
    std::vector<std::string>& fogli = lista.fogli;
    ColumnMapping m;
    if (fogli.empty() && !lista.foglio) {
        m = guess.fine();
        if (!visitato.sheet.empty()) m.sheet = std::move(visitato.sheet);
        return m;
    }
    const std::optional<std::string> letto_primo =
        !fogli.empty() ? std::optional<std::string>(fogli.front()) : lista.foglio;
    IndovinaMappa della_lista(std::move(lista.altri_dati));
    std::string letto;
    if (tenute.tenute() && letto_primo == visitato.sheet) {
        tenute.rileggi([&](RigaFoglio& row) { della_lista.riga(row); });
        letto = visitato.sheet;
    } else {
        tenute.lascia();
        TRY(visit_foglio_rows(
            path, letto_primo, {}, [&](RigaFoglio& row) { della_lista.riga(row); }, &letto,
            kColonneEsaminate, nullptr, &riuso));
    }
    m = della_lista.fine();
    if (!letto.empty()) m.sheet = std::move(letto);
    if (!fogli.empty()) {
        m.fogli = std::move(fogli);
        // Each sheet's name is the chapter of its items that get none otherwise.
        m.capitolo_da_foglio = true;
    }
    return m;
}

bool riga_di_intestazione(const RigaFoglio& row) {
    // Told of every row of a list, so an item's and a heading's quickly: a number or a short text
    // that is an amount, or fewer than two short texts (a long text, the description, is never an
    // amount nor a header's word, and is not looked at).
    std::size_t corte = 0;
    for (std::size_t c = 0; c < row.size() && c < kColonneEsaminate; ++c) {
        if (const auto* d = std::get_if<NumeroCella>(&row[c])) {
            if (numero_da_file_valido(*d)) return false;
            continue;
        }
        const auto* t = std::get_if<std::string>(&row[c]);
        if (!t || t->size() > kLunghezzaIntestazione) continue;
        if (sembra_importo(*t)) return false;
        corte += !trim_white_space(*t).empty();
    }
    if (corte < 2) return false;
    // The fields its words name, as a header's: the description or the price, and another.
    std::array<bool, n_campi> campi{};
    for (std::size_t c = 0; c < row.size() && c < kColonneEsaminate; ++c) {
        const auto* t = std::get_if<std::string>(&row[c]);
        if (!t || t->size() > kLunghezzaIntestazione) continue;
        const std::string text = testo_intestazione(trim_white_space(*t));
        if (text.empty()) continue;
        for (std::size_t f = 0; f < n_campi; ++f)
            if (nomina(text, f)) {
                campi[f] = true;
                break;
            }
    }
    return (campi[descrizione] || campi[prezzo]) && std::ranges::count(campi, true) >= 2;
}

bool intestazione_manodopera(std::string_view intestazione) {
    const std::string h = testo_intestazione(intestazione);
    const auto contiene = [&](std::size_t campo) { return nomina(h, campo); };
    return contiene(mdo) && !contiene(descrizione) && !quota_altrui(h);
}

bool intestazione_costo(std::string_view intestazione) {
    return parole_costo(testo_intestazione(intestazione));
}

bool intestazione_altra_quota(std::string_view intestazione) {
    return altra_quota_del_prezzo(testo_intestazione(intestazione));
}

std::optional<bool> mdo_intestata_importo(std::string_view intestazione) {
    const std::string h = testo_intestazione(intestazione);
    const bool percento = h.find('%') != std::string::npos || h.find("perc") != std::string::npos ||
                          h.find("inc") != std::string::npos;
    const bool importo =
        h.find("\xE2\x82\xAC") != std::string::npos || h.find("euro") != std::string::npos ||
        h.find("importo") != std::string::npos || h.find("costo") != std::string::npos ||
        h.find("valore") != std::string::npos || h.find("totale") != std::string::npos ||
        h.find("somma") != std::string::npos;
    if (percento == importo) return std::nullopt;
    return importo;
}
