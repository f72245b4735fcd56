#include "import_pdf/colonne_pdf.h"

#include <algorithm>
#include <optional>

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
// How many gaps of a page are tried, from the left: a printed table leaves a few, and a page
// built to leave thousands costs no more than these.
constexpr std::size_t kGapProvati = 16;

// A printed line, its columns counted in characters.
struct Riga {
    std::string_view testo;

    // Where column `colonna` starts, in bytes; the line's end past its last character.
    std::size_t byte(std::size_t colonna) const {
        for (std::size_t i = 0; i < testo.size(); ++i)
            if ((static_cast<unsigned char>(testo[i]) & 0xC0) != 0x80 && colonna-- == 0) return i;
        return testo.size();
    }
    bool scritta(std::size_t colonna) const {
        const std::size_t b = byte(colonna);
        return b < testo.size() && testo[b] != ' ' && testo[b] != '\t';
    }
    // Whether a character is written from column `da` up to column `a`.
    bool scritta_tra(std::size_t da, std::size_t a) const {
        const std::string_view tra = testo.substr(byte(da), byte(a) - std::min(byte(a), byte(da)));
        return tra.find_first_not_of(" \t") != std::string_view::npos;
    }
    std::string_view prima(std::size_t colonna) const { return testo.substr(0, byte(colonna)); }
    std::string_view dopo(std::size_t colonna) const { return testo.substr(byte(colonna)); }
    // Which of its columns hold a character.
    std::vector<bool> scritte() const {
        std::vector<bool> out;
        for (const char c : testo)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
                out.push_back(c != ' ' && c != '\t');
        return out;
    }
};

bool stesse_parole(std::string_view a, std::string_view b) {
    return std::ranges::equal(split_white_space(a), split_white_space(b));
}

// The page's gap between its columns: the blank columns from `inizio` up to `fine`, where the
// right column starts.
struct Divisione {
    std::size_t inizio = 0, fine = 0;
};

// The page's gap: the first run of columns that every line of the body leaves blank, in the
// middle half of the page, with codes starting lines on both sides of it.
std::optional<Divisione> divisione(const std::vector<Riga>& corpo) {
    std::vector<bool> scritta;
    for (const Riga& r : corpo) {
        std::size_t colonna = 0;
        for (const char c : r.testo) {
            if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
            if (colonna >= scritta.size()) scritta.resize(colonna + 1, false);
            if (c != ' ' && c != '\t') scritta[colonna] = true;
            ++colonna;
        }
    }
    const std::size_t larghezza = scritta.size();
    if (larghezza < kLarghezzaMinima) return std::nullopt;
    std::size_t provati = 0;
    for (std::size_t c = larghezza / 4; c < larghezza * 3 / 4 && provati < kGapProvati;) {
        if (scritta[c]) {
            ++c;
            continue;
        }
        std::size_t fine = c;
        while (fine < larghezza && !scritta[fine]) ++fine;
        if (fine - c >= 2 && fine < larghezza) {
            ++provati;
            // The right column's codes start at the gap's edge, as its first cells.
            std::size_t destra = 0;
            for (const Riga& r : corpo) destra += r.scritta(fine) && codice_in_testa(r.dopo(fine));
            std::size_t sinistra = 0;
            if (destra >= kCodiciPerLato)
                for (const Riga& r : corpo) sinistra += codice_in_testa(r.prima(c)).has_value();
            // The first such gap: those further right part a column's codes from its texts.
            if (sinistra >= kCodiciPerLato) return Divisione{c, fine};
        }
        c = fine;
    }
    return std::nullopt;
}

// How far from the page's gap a line of its margins may part.
constexpr std::size_t kScartoTaglio = 4;

// Where a line parts into the two columns: of its own gaps of two blanks or more that meet the
// page's gap widened by `kScartoTaglio`, the one that shares most columns with the page's gap
// (an amount printed a little off its column stays in it); none when its text runs across.
std::optional<Divisione> taglio_vicino(const Riga& r, const Divisione& d) {
    const std::vector<bool> scritta = r.scritte();
    const std::size_t colonne = scritta.size();
    std::optional<Divisione> scelto;
    std::size_t comuni_scelto = 0;
    for (std::size_t c = d.inizio > kScartoTaglio ? d.inizio - kScartoTaglio : 0;
         c < d.fine + kScartoTaglio && c < colonne;) {
        if (scritta[c]) {
            ++c;
            continue;
        }
        std::size_t fine = c;
        while (fine < colonne && !scritta[fine]) ++fine;
        const std::size_t da = std::max(c, d.inizio), a = std::min(fine, d.fine);
        const std::size_t comuni = a > da ? a - da : 0;
        if (fine - c >= 2 && (!scelto || comuni > comuni_scelto)) {
            scelto = Divisione{c, fine};
            comuni_scelto = comuni;
        }
        c = fine;
    }
    return scelto;
}

// The page's lines (blank ones left out) as two pages, its left column then its right one, when
// it is printed in two.
std::optional<std::pair<std::string, std::string>> in_due(const std::vector<Riga>& piene) {
    if (piene.size() <= 2 * kRigheMargine) return std::nullopt;
    const std::vector<Riga> corpo(piene.begin() + kRigheMargine, piene.end() - kRigheMargine);
    const auto d = divisione(corpo);
    if (!d) return std::nullopt;
    std::string sinistra, destra;
    const auto accoda = [](std::string& into, std::string_view line) {
        if (!into.empty()) into += '\n';
        into += line;
    };
    for (std::size_t k = 0; k < piene.size(); ++k) {
        const Riga& r = piene[k];
        Divisione taglio = *d;
        // A line of the margins that reaches into the gap parts at a gap of its own near it, if
        // it has one; a text that runs across the page (a running head or foot) stays whole.
        if (r.scritta_tra(d->inizio, d->fine)) {
            if (const auto t = taglio_vicino(r, *d)) {
                taglio = *t;
            } else {
                accoda(k < kRigheMargine ? sinistra : destra, r.testo);
                continue;
            }
        }
        // The table's header printed over each column is read once, atop the left one.
        const std::string_view a = r.prima(taglio.inizio), b = r.dopo(taglio.fine);
        if (!trim_white_space(a).empty()) accoda(sinistra, a);
        if (!trim_white_space(b).empty() && (k >= kRigheMargine || !stesse_parole(a, b)))
            accoda(destra, b);
    }
    return std::pair{std::move(sinistra), std::move(destra)};
}

}  // namespace

PagineInColonne pagine_in_colonne(std::string_view text) {
    PagineInColonne out;
    // Each page as printed, and its two columns when it has them.
    struct Pagina {
        std::string_view intera;
        std::optional<std::pair<std::string, std::string>> due;
    };
    std::vector<Pagina> pagine;
    std::vector<Riga> piene;
    const char* inizio = text.data();
    const char* fine = text.data();
    const auto chiudi = [&] {
        Pagina p{std::string_view(inizio, static_cast<std::size_t>(fine - inizio)), in_due(piene)};
        if (p.due) out.pagine.push_back(pagine.size() + 1);
        pagine.push_back(std::move(p));
        piene.clear();
    };
    per_ogni_riga(text, [&](std::string_view line) {
        if (line == "\f") {
            chiudi();
            inizio = fine = std::min(line.data() + line.size() + 1, text.data() + text.size());
            return;
        }
        fine = line.data() + line.size();
        if (!trim_white_space(line).empty()) piene.push_back(Riga{line});
    });
    chiudi();
    if (out.pagine.empty()) return out;
    for (std::size_t i = 0; i < pagine.size(); ++i) {
        if (i > 0) out.testo += "\n\f\n";
        if (!pagine[i].due) {
            out.testo += pagine[i].intera;
            continue;
        }
        out.testo += pagine[i].due->first;
        out.testo += "\n\f\n";
        out.testo += pagine[i].due->second;
    }
    return out;
}
