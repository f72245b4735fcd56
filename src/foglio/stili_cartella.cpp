/*
 * Turns a workbook's number formats, fonts, fills and cell styles into two facts per style: how
 * many decimals it fixes and whether it stands out. Definitions are first gathered into a
 * `StiliDefiniti`, either by the streaming reader of the XML styles part or through the
 * `aggiungi_` functions, and only then resolved by `stili_cella`, because a style refers to its
 * format by id and to its font and fill by position. Definitions must therefore be added in the
 * order the workbook lists them. Merged ranges, and decimals inferred from a cell's shown text,
 * are handled apart from the styles.
 */
#include "foglio/stili_cartella.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "foglio/foglio.h"
#include "foglio/xml_flusso.h"

// Scans the code once, skipping what is literal, and counts the zeros after the point. `decimali`
// stays -1 until a point is met, and characters without a branch, such as the comma, are passed
// over: "#,##0.00" gives 2, "0" stays at -1.
int decimali_formato(std::string_view codice) {
    int decimali = -1;
    bool dopo_punto = false, cifre = false;
    for (std::size_t at = 0; at < codice.size(); ++at) {
        const char c = codice[at];
        if (c == ';') break;  // the first section is how a positive number is shown
        if (c == '"') {
            // Quoted text is jumped over whole, so the letters of a unit or currency in it don't
            // reject the format as a date or General would be.
            const std::size_t end = codice.find('"', at + 1);
            if (end == std::string_view::npos) return -1;
            at = end;
        } else if (c == '[') {
            // Brackets hold colours, conditions or currency tags, whose letters must not count
            // either.
            const std::size_t end = codice.find(']', at + 1);
            if (end == std::string_view::npos) return -1;
            at = end;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++at;  // the next character is shown as it is, or is room
        } else if (c == '%' || c == '@' || c == '/' || c == ':' || (c >= 'A' && c <= 'Z') ||
                   (c >= 'a' && c <= 'z')) {
            return -1;  // a percentage, a text, a fraction, a date, a time, an exponent, General
        } else if (c == '.') {
            if (dopo_punto) return -1;
            dopo_punto = true;
            decimali = 0;
        } else if (c == '0') {
            cifre = true;
            if (dopo_punto) ++decimali;
        } else if (c == '#' || c == '?') {
            // An optional digit proves that a number is shown but adds no decimal, so "0.0##"
            // gives 1 and "0.##" ends at 0, which is returned as -1.
            cifre = true;
        }
    }
    if (!cifre || decimali <= 0) return -1;
    return decimali;
}

int decimali_formato_incorporato(std::uint32_t id) {
    switch (id) {
        case 2:  // 0.00
        case 4:  // #,##0.00
        case 7:  // currency, two decimals
        case 8:
        case 39:  // #,##0.00 with negatives in brackets
        case 40:
        case 43:  // accounting, two decimals
        case 44:
            return 2;
        default:
            return -1;
    }
}

// Compares digits alone, so the sign and the kind of decimal mark don't matter. For 1.1 shown as
// "1,10" the digits are "110" against its own "11": one decimal of its own plus one added zero
// gives 2. For 1000 shown as "1,000" no digit is added, so the result is -1.
int decimali_mostrati(double valore, std::string_view mostrato) {
    std::string cifre;
    for (const char c : mostrato)
        if (c >= '0' && c <= '9') cifre += c;
    const std::string breve = testo_cella(CellaFoglio(NumeroCella(valore)));
    const std::size_t dot = breve.find('.');
    const std::size_t ha = dot == std::string::npos ? 0 : breve.size() - dot - 1;
    std::string proprie;
    for (const char c : breve)
        if (c >= '0' && c <= '9') proprie += c;
    // The shown digits are the number's own followed by zeros only.
    if (cifre.size() <= proprie.size() || !cifre.starts_with(proprie) ||
        cifre.find_first_not_of('0', proprie.size()) != std::string::npos)
        return -1;
    // A whole number shows its zeros after a decimal mark, never as more of its digits.
    if (dot == std::string::npos && mostrato.find_first_of(".,") == std::string_view::npos)
        return -1;
    const std::size_t piu = cifre.size() - proprie.size();
    return piu > 30 ? -1 : static_cast<int>(ha + piu);
}

void aggiungi_formato(StiliDefiniti& s, std::uint32_t id, std::string_view codice) {
    // A full map still accepts an id it already holds, so the later definition wins even at the
    // limit.
    if (s.decimali.size() < kStiliTenuti || s.decimali.contains(id))
        s.decimali[id] = decimali_formato(codice);
}

void aggiungi_carattere(StiliDefiniti& s, bool grassetto) {
    // Position is the font's index, so a plain font must be added too; once full, dropping the
    // later ones leaves the earlier indexes unchanged.
    if (s.grassetti.size() < kStiliTenuti) s.grassetti.push_back(grassetto);
}

void aggiungi_sfondo(StiliDefiniti& s, bool pieno) {
    if (s.pieni.size() < kStiliTenuti) s.pieni.push_back(pieno);
}

void aggiungi_stile(StiliDefiniti& s, std::uint32_t formato, std::uint32_t carattere,
                    std::uint32_t sfondo) {
    if (s.stili.size() < kStiliTenuti) s.stili.push_back({formato, carattere, sfondo});
}

std::vector<StileCella> stili_cella(const StiliDefiniti& s) {
    std::vector<StileCella> out;
    out.reserve(s.stili.size());
    for (const StiliDefiniti::Stile& x : s.stili) {
        StileCella c;
        const auto f = s.decimali.find(x.formato);
        // A format the workbook defines hides the built-in one even when it fixes nothing: id 4
        // redefined as "0%" gives -1, not 2.
        c.decimali = static_cast<std::int16_t>(
            f != s.decimali.end() ? f->second : decimali_formato_incorporato(x.formato));
        c.evidenziato = (x.carattere < s.grassetti.size() && s.grassetti[x.carattere]) ||
                        (x.sfondo < s.pieni.size() && s.pieni[x.sfondo]);
        out.push_back(c);
    }
    return out;
}

void aggiungi_unione(CelleUnite& unite, std::uint64_t riga, std::uint64_t prima,
                     std::uint64_t ultima) {
    // Only appends: the list must be in row, then column order before `prima_di_unione` searches
    // it by halves.
    if (ultima > prima && unite.size() < kUnioniTenute) unite.emplace_back(riga, prima);
}

bool prima_di_unione(const CelleUnite& unite, std::uint64_t riga, std::uint64_t colonna) {
    return std::ranges::binary_search(unite, std::pair(riga, colonna));
}

namespace {

// A missing attribute and one that doesn't start with a number both read as 0, since `from_chars`
// leaves `x` untouched on failure.
std::uint32_t numero_attributo(const char** attributes, std::string_view name) {
    const char* v = attributo(attributes, name);
    if (v == nullptr) return 0;
    const std::string_view text(v);
    std::uint32_t x = 0;
    std::from_chars(text.data(), text.data() + text.size(), x);
    return x;
}

}  // namespace

Result<std::vector<StileCella>> leggi_stili_xlsx(ArchivioZip& archive, std::string_view part) {
    StiliDefiniti definiti;
    // A font is added once its end tells whether it is bold, a fill once it says how it fills.
    bool grassetto = false, pieno = false;
    // The section being read matters because the same element names recur elsewhere in a styles
    // part: differential formats hold fonts and fills too, and `cellStyleXfs` holds `xf` entries
    // that would shift the indexes cells use.
    enum class Dove { altrove, caratteri, sfondi, stili };
    Dove dove = Dove::altrove;
    GestoreXml g;
    g.start = [&](std::string_view name, const char** attributes) -> Status {
        const std::string_view local = nome_locale(name);
        if (local == "numFmt") {
            const char* code = attributo(attributes, "formatCode");
            if (code != nullptr)
                aggiungi_formato(definiti, numero_attributo(attributes, "numFmtId"), code);
        } else if (local == "fonts") {
            dove = Dove::caratteri;
        } else if (local == "fills") {
            dove = Dove::sfondi;
        } else if (local == "cellXfs") {
            dove = Dove::stili;
        } else if (local == "font" && dove == Dove::caratteri) {
            grassetto = false;
        } else if (local == "b" && dove == Dove::caratteri) {
            // The element alone means bold; only an explicit "0" or "false" turns it off.
            const char* val = attributo(attributes, "val");
            const std::string_view v = val ? val : "1";
            grassetto = v != "0" && v != "false";
        } else if (local == "fill" && dove == Dove::sfondi) {
            pieno = false;
        } else if (local == "patternFill" && dove == Dove::sfondi) {
            const char* tipo = attributo(attributes, "patternType");
            // A missing pattern, "none" and "gray125" leave the cell plain; every other pattern
            // counts as filled.
            pieno = tipo != nullptr && std::string_view(tipo) != "none" &&
                    std::string_view(tipo) != "gray125";
        } else if (local == "gradientFill" && dove == Dove::sfondi) {
            pieno = true;
        } else if (local == "xf" && dove == Dove::stili) {
            // Kept as raw references, resolved after the whole part is read.
            aggiungi_stile(definiti, numero_attributo(attributes, "numFmtId"),
                           numero_attributo(attributes, "fontId"),
                           numero_attributo(attributes, "fillId"));
        }
        return {};
    };
    g.end = [&](std::string_view name) -> Status {
        const std::string_view local = nome_locale(name);
        if (local == "fonts" || local == "fills" || local == "cellXfs") dove = Dove::altrove;
        // Adding at the closing tag gives an empty font its place in the list as well, with the
        // flag reset at its opening.
        if (local == "font" && dove == Dove::caratteri) aggiungi_carattere(definiti, grassetto);
        if (local == "fill" && dove == Dove::sfondi) aggiungi_sfondo(definiti, pieno);
        return {};
    };
    // A failure returns here, so a partly read part never yields styles.
    TRY(analizza_parte_xml(archive, part, g, NomiXml::ComeScritti));
    return stili_cella(definiti);
}
