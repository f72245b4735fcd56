/*
 * Tells whether a single line opens with an item's code, keeping nothing from one line to the
 * next. Leading numbering is peeled off first, then the next word must have a code's shape and the
 * text after it must read as an item's. The code returned is a view into the caller's line, so it
 * lasts only as long as that text.
 */
#include "import_pdf/righe_pdf.h"

#include <tuple>
#include <utility>

#include "text/codice.h"
#include "text/white_space.h"

namespace {

bool cifra(char c) {
    return c >= '0' && c <= '9';
}

bool lettera(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool separa(char c) {
    return c == '.' || c == '/' || c == '-' || c == '_';
}

// The first word of a trimmed text and what follows it, trimmed.
std::pair<std::string_view, std::string_view> prima_parola(std::string_view t) {
    std::size_t end = 0;
    while (end < t.size() && t[end] != ' ' && t[end] != '\t') ++end;
    return {t.substr(0, end), trim_white_space(t.substr(end))};
}

bool numero_di_riga(std::string_view w) {
    if (!w.empty() && w.back() == '.') w.remove_suffix(1);
    return !w.empty() && w.size() <= 6 &&
           w.find_first_not_of("0123456789") == std::string_view::npos;
}

// Closing separators are dropped for this test alone: `codice_in_testa` still returns "A.01." with
// its last point.
bool forma_di_codice(std::string_view w) {
    while (!w.empty() && separa(w.back())) w.remove_suffix(1);
    if (w.size() < 2 || w.size() > 40 || separa(w.front())) return false;
    std::size_t cifre = 0, lettere = 0;
    bool diviso = false;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const char c = w[i];
        if (cifra(c)) {
            ++cifre;
        } else if (lettera(c)) {
            ++lettere;
        } else if (separa(c)) {
            // `i - 1` stays in range because a word starting with a separator was refused above.
            if (separa(w[i - 1])) return false;
            diviso = true;
        } else {
            return false;
        }
    }
    // "1.2" and "A01" pass; "1200" (no letter, no separator) and "A1" (one digit) do not.
    return cifre > 0 && (diviso || (lettere > 0 && cifre >= 2));
}

// Whether a text reads as an item's: a lower-case letter, or a price with decimals.
bool testo_di_voce(std::string_view t) {
    if (maiuscole(t) != t) return true;
    // "12,50" counts as a price, "12,5" does not.
    for (std::size_t at = t.find(','); at != std::string_view::npos; at = t.find(',', at + 1))
        if (at > 0 && cifra(t[at - 1]) && at + 2 < t.size() && cifra(t[at + 1]) && cifra(t[at + 2]))
            return true;
    return false;
}

}  // namespace

std::optional<std::string_view> codice_in_testa(std::string_view line) {
    std::string_view t = trim_white_space(line);
    if (t.starts_with("Nr")) {
        std::size_t at = 2;
        if (at < t.size() && t[at] == '.') ++at;
        while (at < t.size() && (t[at] == ' ' || t[at] == '\t')) ++at;
        const std::size_t cifre = at;
        while (at < t.size() && cifra(t[at])) ++at;
        // Without digits after it, "Nr" stays and is tested as the first word.
        if (at > cifre) t = trim_white_space(t.substr(at));
    }
    auto [parola, resto] = prima_parola(t);
    // "12 A.01 Scavo" goes on with "A.01"; only one row number is skipped.
    if (numero_di_riga(parola) && !resto.empty()) std::tie(parola, resto) = prima_parola(resto);
    if (!forma_di_codice(parola) || !testo_di_voce(resto)) return std::nullopt;
    return parola;
}
