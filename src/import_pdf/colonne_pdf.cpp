#include "import_pdf/colonne_pdf.h"

#include <algorithm>
#include <optional>
#include <ranges>

#include "import_pdf/righe_pdf.h"
#include "text/white_space.h"

namespace {

// The lines at the top and at the foot of a page that may cross the gap between its columns: a
// running head or foot printed across the page.
constexpr std::size_t kRigheMargine = 3;
// How many lines must start with a code on each side of the gap for the page to be two columns.
constexpr std::size_t kCodiciPerLato = 2;
// The narrowest page, in characters, that may hold two columns of rows.
constexpr std::size_t kLarghezzaMinima = 40;

// A printed line and where each of its characters starts, in bytes.
struct Riga {
    std::string_view testo;
    std::vector<std::size_t> inizi;

    std::size_t byte(std::size_t colonna) const {
        return colonna < inizi.size() ? inizi[colonna] : testo.size();
    }
    bool scritta(std::size_t colonna) const {
        return colonna < inizi.size() && testo[inizi[colonna]] != ' ' &&
               testo[inizi[colonna]] != '\t';
    }
    std::string_view prima(std::size_t colonna) const { return testo.substr(0, byte(colonna)); }
    std::string_view dopo(std::size_t colonna) const { return testo.substr(byte(colonna)); }
};

Riga riga_di(std::string_view t) {
    Riga r{t, {}};
    for (std::size_t i = 0; i < t.size(); ++i)
        if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) r.inizi.push_back(i);
    return r;
}

std::vector<std::string_view> righe_di(std::string_view pagina) {
    std::vector<std::string_view> out;
    per_ogni_riga(pagina, [&](std::string_view line) { out.push_back(line); });
    return out;
}

bool stesse_parole(std::string_view a, std::string_view b) {
    return std::ranges::equal(split_white_space(a), split_white_space(b));
}

// The column where the page's right column starts: past a gap that every line of the body
// leaves blank, in the middle half of the page, with codes starting lines on both sides of it.
std::optional<std::size_t> divisione(const std::vector<Riga>& righe,
                                     const std::vector<std::size_t>& corpo) {
    std::size_t larghezza = 0;
    for (const std::size_t i : corpo) larghezza = std::max(larghezza, righe[i].inizi.size());
    if (larghezza < kLarghezzaMinima) return std::nullopt;
    std::vector<bool> scritta(larghezza, false);
    for (const std::size_t i : corpo)
        for (std::size_t c = 0; c < righe[i].inizi.size(); ++c)
            if (righe[i].scritta(c)) scritta[c] = true;
    std::optional<std::size_t> scelta;
    std::size_t migliore = 0;
    for (std::size_t c = larghezza / 4; c < larghezza * 3 / 4;) {
        if (scritta[c]) {
            ++c;
            continue;
        }
        std::size_t fine = c;
        while (fine < larghezza && !scritta[fine]) ++fine;
        if (fine - c >= 2 && fine < larghezza) {
            std::size_t sinistra = 0, destra = 0;
            for (const std::size_t i : corpo) {
                sinistra += codice_in_testa(righe[i].prima(c)).has_value();
                // The right column's codes start at the gap's edge, as its first cells.
                destra += righe[i].scritta(fine) && codice_in_testa(righe[i].dopo(fine));
            }
            const std::size_t lato = std::min(sinistra, destra);
            if (lato >= kCodiciPerLato && lato > migliore) {
                migliore = lato;
                scelta = fine;
            }
        }
        c = fine;
    }
    return scelta;
}

// How far from the page's gap a line of its margins may part.
constexpr std::size_t kScartoTaglio = 4;

// Where a line parts into the two columns: of its own gaps of two blanks or more that meet the
// page's gap widened by `kScartoTaglio`, the one that shares most columns with the page's gap
// (an amount printed a little off its column stays in it); none when its text runs across.
std::optional<std::pair<std::size_t, std::size_t>> taglio_vicino(const Riga& r, std::size_t gap,
                                                                 std::size_t d) {
    const std::size_t colonne = r.inizi.size();
    std::optional<std::pair<std::size_t, std::size_t>> scelto;
    std::size_t comuni_scelto = 0;
    for (std::size_t c = gap > kScartoTaglio ? gap - kScartoTaglio : 0;
         c < d + kScartoTaglio && c < colonne;) {
        if (r.scritta(c)) {
            ++c;
            continue;
        }
        std::size_t fine = c;
        while (fine < colonne && !r.scritta(fine)) ++fine;
        const std::size_t comuni =
            std::min(fine, d) > std::max(c, gap) ? std::min(fine, d) - std::max(c, gap) : 0;
        if (fine - c >= 2 && (!scelto || comuni > comuni_scelto)) {
            scelto = std::pair{c, fine};
            comuni_scelto = comuni;
        }
        c = fine;
    }
    return scelto;
}

// The page's lines as two pages, its left column then its right one, when it is printed in two.
std::optional<std::pair<std::string, std::string>> in_due(std::string_view pagina) {
    std::vector<Riga> righe;
    std::vector<std::size_t> piene;  // the lines that are not blank
    for (const std::string_view line : righe_di(pagina)) {
        if (!trim_white_space(line).empty()) piene.push_back(righe.size());
        righe.push_back(riga_di(line));
    }
    if (piene.size() <= 2 * kRigheMargine) return std::nullopt;
    const std::vector<std::size_t> corpo(piene.begin() + kRigheMargine,
                                         piene.end() - kRigheMargine);
    const auto d = divisione(righe, corpo);
    if (!d) return std::nullopt;
    // The gap: from the last written column left of the division.
    std::size_t gap = *d;
    const auto vuota = [&](std::size_t c) {
        return std::ranges::none_of(corpo, [&](std::size_t i) { return righe[i].scritta(c); });
    };
    while (gap > 0 && vuota(gap - 1)) --gap;
    std::string sinistra, destra;
    const auto accoda = [](std::string& into, std::string_view line) {
        if (!into.empty()) into += '\n';
        into += line;
    };
    for (std::size_t k = 0; k < piene.size(); ++k) {
        const Riga& r = righe[piene[k]];
        std::pair<std::size_t, std::size_t> taglio{gap, *d};
        const bool attraversa = std::ranges::any_of(std::views::iota(gap, *d),
                                                    [&](std::size_t c) { return r.scritta(c); });
        // A line of the margins that reaches into the gap parts at a gap of its own near it, if
        // it has one; a text that runs across the page (a running head or foot) stays whole.
        if (attraversa) {
            if (const auto t = taglio_vicino(r, gap, *d)) {
                taglio = *t;
            } else {
                accoda(k < kRigheMargine ? sinistra : destra, r.testo);
                continue;
            }
        }
        // The table's header printed over each column is read once, atop the left one.
        const std::string_view a = r.prima(taglio.first), b = r.dopo(taglio.second);
        if (!trim_white_space(a).empty()) accoda(sinistra, a);
        if (!trim_white_space(b).empty() && (k >= kRigheMargine || !stesse_parole(a, b)))
            accoda(destra, b);
    }
    return std::pair{std::move(sinistra), std::move(destra)};
}

}  // namespace

PagineInColonne pagine_in_colonne(std::string_view text) {
    PagineInColonne out;
    std::vector<std::string> pagine(1);
    std::size_t numero = 1;
    const auto chiudi = [&](std::string& pagina) {
        if (auto due = in_due(pagina)) {
            out.pagine.push_back(numero);
            pagina = std::move(due->first);
            pagine.push_back(std::move(due->second));
        }
        ++numero;
        pagine.emplace_back();
    };
    bool prima = true;
    per_ogni_riga(text, [&](std::string_view line) {
        if (line == "\f") {
            chiudi(pagine.back());
            prima = true;
            return;
        }
        if (!prima) pagine.back() += '\n';
        pagine.back() += line;
        prima = false;
    });
    chiudi(pagine.back());
    pagine.pop_back();
    if (out.pagine.empty()) return out;
    for (std::size_t i = 0; i < pagine.size(); ++i) {
        if (i > 0) out.testo += "\n\f\n";
        out.testo += pagine[i];
    }
    return out;
}
