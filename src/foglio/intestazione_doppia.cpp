#include "foglio/intestazione_doppia.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "text/white_space.h"

namespace {

// A header's longest text; a longer one is data.
constexpr std::size_t kLunghezzaMassima = 60;

std::string testo(const RigaFoglio& row, std::size_t c) {
    if (c >= row.size()) return {};
    return std::string(trim_white_space(testo_cella(row[c])));
}

// A year a header names a column by ("2025"), as a number or as a text.
bool anno(const CellaFoglio& cell) {
    double x = 0;
    if (const auto* n = std::get_if<NumeroCella>(&cell)) {
        x = *n;
    } else if (const auto* t = std::get_if<std::string>(&cell)) {
        const std::string_view v = trim_white_space(*t);
        if (v.size() != 4 || !std::ranges::all_of(v, [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        x = std::stod(std::string(v));
    } else {
        return false;
    }
    return x == std::trunc(x) && x >= 1900 && x <= 2099;
}

// Whether a lower cell may name a column under a header: a year, or a short text with a letter.
bool nome_di_colonna(const CellaFoglio& cell) {
    if (anno(cell)) return true;
    const auto* t = std::get_if<std::string>(&cell);
    if (t == nullptr) return false;
    const std::string_view v = trim_white_space(*t);
    return !v.empty() && v.size() <= kLunghezzaMassima &&
           std::ranges::any_of(v, [](unsigned char c) { return std::isalpha(c) != 0; });
}

}  // namespace

std::optional<RigaFoglio> intestazione_su_due_righe(const RigaFoglio& sopra,
                                                    const RigaFoglio& sotto) {
    const std::size_t n = std::max(sopra.size(), sotto.size());
    bool solo_sopra = false, sotto_unita = false;
    std::string portata;  // the upper text merged over the columns on its right
    RigaFoglio out(n);
    for (std::size_t c = 0; c < n; ++c) {
        const std::string su = testo(sopra, c), giu = testo(sotto, c);
        if (!su.empty() && su.size() > kLunghezzaMassima) return std::nullopt;
        if (giu.empty()) {
            solo_sopra = solo_sopra || !su.empty();
            portata.clear();
            if (!su.empty()) out[c] = su;
            continue;
        }
        if (!nome_di_colonna(sotto[c])) return std::nullopt;
        if (!su.empty()) {
            portata = su;
        } else if (portata.empty()) {
            return std::nullopt;  // a name under nothing: not a header's lower row
        } else {
            sotto_unita = true;
        }
        out[c] = portata + " " + giu;
    }
    if (!solo_sopra || !sotto_unita) return std::nullopt;
    return out;
}
