#include "foglio/mappa_indovinata.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foglio/struttura_prezzario.h"
#include "importi/importi.h"
#include "text/codice.h"
#include "text/white_space.h"

namespace {

// The rows looked at past the header: enough to tell a column's kind, few enough to stay quick
// on a list of many thousand items.
constexpr std::size_t kRigheEsaminate = 2000;
// A header's cells are short; a longer text is data that happens to hold a header's word.
constexpr std::size_t kLunghezzaIntestazione = 40;
// How many non-empty rows may stand before the header (a title, a date, the publisher).
constexpr std::size_t kRigheSopraIntestazione = 6;

enum Campo : std::size_t { descrizione, mdo, introduzione, codice, prezzo, um, n_campi };

// The words that name each field in a header, in the order a column is classified: a column is
// taken by the first field whose words its header contains, so "DESCRIZIONE dell'ARTICOLO" is
// the description and never the code, and "Costo manodopera" the labour share, not the price.
const std::array<std::vector<std::string_view>, n_campi>& parole_campi() {
    static const std::array<std::vector<std::string_view>, n_campi> parole = {{
        {"descrizione", "descr", "denominazione", "oggetto"},
        {"mdo", "manodopera", "mano d'opera", "mano opera", "incidenza"},
        {"introduzione", "intestazione"},
        {"codice", "cod.", "tariffa", "articolo", "voce"},
        {"prezzo", "importo", "euro", "€", "costo"},
        {"u.m", "um", "unità", "unita", "misura"},
    }};
    return parole;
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
        return !std::holds_alternative<double>(c) && trim_white_space(testo_cella(c)).empty();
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

bool unita_nota(std::string_view text) {
    static const std::unordered_set<std::string_view> unita = {
        "m",    "m2",       "m3",    "m²",   "m³",   "mq",         "mc",        "ml",
        "cm",   "mm",       "km",    "kg",   "g",    "t",          "q",         "ql",
        "l",    "lt",       "h",     "ora",  "ore",  "cad",        "n",         "nr",
        "pz",   "a corpo",  "corpo", "%",    "ha",   "giorno",     "giorni",    "gg",
        "mese", "mesi",     "anno",  "kw",   "kwh",  "dm3",        "dm³",       "cm2",
        "cm²",  "m/giorno", "km/h",  "t/km", "kg/m", "cad/giorno", "mq/giorno", "ora/uomo"};
    std::string t = minuscole(trim_white_space(text));
    while (!t.empty() && t.back() == '.') t.pop_back();
    return unita.contains(t);
}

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
    std::unordered_set<std::string> distinti;

    // A running number: never the code, never the price.
    bool progressivo() const { return piene >= 4 && di_seguito * 10 >= (piene - 1) * 8; }
    // Amounts that are codes: never the price.
    bool di_codici() const { return importi > 0 && numerici * 2 >= importi; }
};

bool cella_importo(const CellaFoglio& cell) {
    if (const auto* n = std::get_if<double>(&cell)) return numero_da_file_valido(*n);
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
            if (const auto* d = std::get_if<double>(&(*row)[c]))
                numero = *d;
            else if (!text.empty() && text.size() <= 9 && std::ranges::all_of(text, is_digit))
                numero = std::stod(text);
            if (numero && numero_prima[c] && *numero == *numero_prima[c] + 1) ++col.di_seguito;
            numero_prima[c] = numero;
            prima[c] = text;
            col.corte += !importo && text.size() <= 12;
            col.unita += unita_nota(text);
            col.distinti.insert(text);
        }
    return cols;
}

// The fields that a header row names, column by column; none when it names none of them.
std::array<std::optional<std::size_t>, n_campi> campi_intestazione(const RigaFoglio& row) {
    std::array<std::optional<std::size_t>, n_campi> found{};
    const auto& parole = parole_campi();
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (std::holds_alternative<double>(row[c])) continue;
        const std::string text = minuscole(testo_di(row, c));
        if (text.empty() || text.size() > kLunghezzaIntestazione) continue;
        for (std::size_t f = 0; f < n_campi; ++f) {
            if (std::ranges::none_of(parole[f], [&](std::string_view w) {
                    return text.find(w) != std::string::npos;
                }))
                continue;
            if (!found[f]) found[f] = c;
            break;
        }
    }
    if (!found[codice])
        for (std::size_t c = 0; c < row.size() && !found[codice]; ++c) {
            if (std::holds_alternative<double>(row[c])) continue;
            const std::string text = minuscole(testo_di(row, c));
            if (text.empty() || text.size() > kLunghezzaIntestazione) continue;
            if (std::ranges::any_of(found, [&](const auto& f) { return f == c; })) continue;
            if (std::ranges::any_of(kParoleNumero, [&](std::string_view w) {
                    return text.starts_with(w) || text == w;
                }))
                found[codice] = c;
        }
    return found;
}

bool nomina_qualcosa(const std::array<std::optional<std::size_t>, n_campi>& f) {
    return std::ranges::any_of(f, [](const auto& c) { return c.has_value(); });
}

// The highest score among the free columns, the leftmost on a tie; none when no column scores.
template <class Score>
std::optional<std::size_t> migliore(std::size_t n, const std::vector<bool>& prese, Score&& score) {
    std::optional<std::size_t> best;
    double best_score = 0;
    for (std::size_t c = 0; c < n; ++c) {
        if (prese[c]) continue;
        const double s = score(c);
        if (s > best_score) {
            best_score = s;
            best = c;
        }
    }
    return best;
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

}  // namespace

ColumnMapping indovina_mappa(const FoglioLetto& foglio) {
    const std::vector<RigaFoglio>& rows = foglio.grid.rows;
    ColumnMapping m;
    if (!foglio.sheet.empty()) m.sheet = foglio.sheet;
    std::size_t n = 0;
    for (const RigaFoglio& r : rows) n = std::max(n, r.size());

    // The header: the first row that is not empty, or a later one of the first few that names
    // the description or the price (a title may stand above it).
    std::optional<std::size_t> header;
    std::array<std::optional<std::size_t>, n_campi> named{};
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
        const auto f = campi_intestazione(rows[i]);
        if (seen == 0 ? nomina_qualcosa(f) : f[descrizione] || f[prezzo]) {
            header = i;
            named = f;
            break;
        }
        ++seen;
    }

    std::vector<const RigaFoglio*> dati;
    for (std::size_t i = header ? *header + 1 : 0; i < rows.size() && dati.size() < kRigheEsaminate;
         ++i)
        if (!riga_vuota(rows[i])) dati.push_back(&rows[i]);
    const std::vector<Colonna> cols = esamina_colonne(dati, n);

    std::vector<bool> prese(n, false);
    auto prendi = [&](std::optional<std::size_t> c) {
        if (c && *c < n) prese[*c] = true;
        return c;
    };
    for (const auto& c : named) prendi(c);

    // From the contents, for each field its header does not name.
    auto frazione = [&](std::size_t part, std::size_t c) {
        return cols[c].piene == 0 ? 0.0 : static_cast<double>(part) / cols[c].piene;
    };
    std::optional<std::size_t> col_prezzo = named[prezzo];
    if (!col_prezzo)
        col_prezzo = prendi(migliore(n, prese, [&](std::size_t c) {
            if (cols[c].di_codici() || cols[c].progressivo()) return 0.0;
            return frazione(cols[c].importi, c) >= 0.5 ? static_cast<double>(cols[c].importi) : 0;
        }));
    // Without a price column found, the price keeps its usual place, the second column, and the
    // description is looked for among the others.
    if (!col_prezzo && n > 1) prese[1] = true;
    std::optional<std::size_t> col_codice = named[codice];
    if (!col_codice)
        col_codice = prendi(migliore(n, prese, [&](std::size_t c) {
            const bool ok = !cols[c].progressivo() && frazione(cols[c].codici, c) >= 0.6 &&
                            frazione(cols[c].distinti.size(), c) >= 0.8;
            return ok ? static_cast<double>(cols[c].codici) : 0;
        }));
    std::optional<std::size_t> col_descrizione = named[descrizione];
    if (!col_descrizione)
        col_descrizione = prendi(migliore(n, prese, [&](std::size_t c) {
            if (cols[c].progressivo()) return 0.0;
            return frazione(cols[c].importi, c) < 0.5 ? static_cast<double>(cols[c].lunghezza) : 0;
        }));
    std::optional<std::size_t> col_um = named[um];
    if (!col_um) {
        // Short texts repeated often, best those that are known units and stand on the rows
        // that carry a price (a letter naming the list's part fills every row).
        col_um = prendi(migliore(n, prese, [&](std::size_t c) {
            const Colonna& col = cols[c];
            const bool ripetute = col.distinti.size() * 2 <= col.piene + 2;
            const bool note = frazione(col.unita, c) >= 0.5;
            if (col.piene == 0 || frazione(col.corte, c) < 0.8 || !(ripetute || note)) return 0.0;
            std::size_t insieme = 0, una = 0;
            if (col_prezzo)
                for (const RigaFoglio* row : dati) {
                    const bool u = !testo_di(*row, c).empty();
                    const bool p = !testo_di(*row, *col_prezzo).empty();
                    insieme += u && p;
                    una += u || p;
                }
            const double score = frazione(col.unita, c) + (una ? double(insieme) / una : 0.0);
            return score >= 1.0 ? score : 0.0;
        }));
    }

    m.col_codice = col_codice;
    m.col_descrizione = col_descrizione.value_or(0);
    m.col_um = col_um;
    m.col_prezzo = col_prezzo.value_or(std::min<std::size_t>(1, n > 0 ? n - 1 : 0));
    m.col_mdo = named[mdo];
    m.col_introduzione = named[introduzione];

    // The decimal point only when the price texts use it and never the comma.
    bool punto = false, virgola = false;
    for (const RigaFoglio* row : dati) {
        if (m.col_prezzo >= row->size()) continue;
        const auto* text = std::get_if<std::string>(&(*row)[m.col_prezzo]);
        if (!text) continue;
        punto = punto || segno_decimale_finale(*text, '.');
        virgola = virgola || segno_decimale_finale(*text, ',');
    }
    m.decimal = punto && !virgola ? "." : ",";

    if (m.col_codice) {
        m.struttura = indovina_struttura(dati, *m.col_codice, m.col_prezzo);
        if (m.struttura == StrutturaRighe::gerarchica) {
            LivelliCapitolo livelli;
            for (const RigaFoglio* row : dati)
                livelli.riga(testo_di(*row, *m.col_codice), testo_di(*row, m.col_descrizione),
                             !testo_di(*row, m.col_prezzo).empty());
            m.livelli_capitolo = livelli.livelli();
        }
    }

    // The rows before the first that reads as an item (a description or code with a price) or
    // as a heading (a code): a heading's text is part of the items below it.
    m.header_rows = header ? *header + 1 : 0;
    for (std::size_t i = header ? *header + 1 : 0; i < rows.size(); ++i) {
        const RigaFoglio& row = rows[i];
        const bool ha_codice = m.col_codice && sembra_codice_o_nudo(testo_di(row, *m.col_codice));
        const bool ha_testo = !testo_di(row, m.col_descrizione).empty();
        const bool ha_importo = m.col_prezzo < row.size() && cella_importo(row[m.col_prezzo]);
        if (ha_codice || (ha_testo && ha_importo)) {
            m.header_rows = i;
            break;
        }
    }
    return m;
}

void LivelliCapitolo::riga(std::string_view codice, std::string_view testo, bool prezzata) {
    if (codice.empty()) return;
    const std::string key = chiave_codice(codice);
    const bool maiuscole = !prezzata && scritto_in_maiuscole(testo);
    // A code written again on the article under its title stays the title it was.
    if (const auto it = per_chiave_.find(key); it != per_chiave_.end()) {
        righe_[it->second].maiuscole = righe_[it->second].maiuscole || maiuscole;
        return;
    }
    Riga r{key, 1, maiuscole};
    bool primo = true;
    for (const std::string_view p : prefissi_codice(key)) {
        const auto it = per_chiave_.find(std::string(p));
        if (it == per_chiave_.end()) continue;
        righe_[it->second].intestazione = true;
        if (primo) r.capitolo = std::string(p);
        primo = false;
        ++r.livello;
    }
    per_chiave_.emplace(key, righe_.size());
    righe_.push_back(std::move(r));
}

std::size_t LivelliCapitolo::livelli() const {
    // For each chapter, its levels of headings from the outermost while all are in capitals.
    struct Livello {
        bool presente = false;
        bool maiuscole = true;
    };
    std::unordered_map<std::string, std::vector<Livello>> per_capitolo;
    std::vector<std::string> ordine;
    for (const Riga& r : righe_) {
        if (!r.intestazione) continue;
        auto [it, nuovo] = per_capitolo.try_emplace(r.capitolo);
        if (nuovo) ordine.push_back(r.capitolo);
        if (it->second.size() < r.livello) it->second.resize(r.livello);
        Livello& l = it->second[r.livello - 1];
        l.presente = true;
        l.maiuscole = l.maiuscole && r.maiuscole;
    }
    // The depth most chapters write; a chapter that skips a level does not turn it.
    std::unordered_map<std::size_t, std::size_t> quanti;
    for (const std::string& c : ordine) {
        std::size_t d = 0;
        for (const Livello& l : per_capitolo[c]) {
            if (!l.presente || !l.maiuscole) break;
            ++d;
        }
        if (d > 0) ++quanti[d];
    }
    std::size_t migliore = 1, volte = 0;
    for (const auto& [d, n] : quanti)
        if (n > volte || (n == volte && d < migliore)) {
            migliore = d;
            volte = n;
        }
    return migliore;
}
