/*
 * Finds which dated works share days on site and which day is the most crowded. Schedule numbers
 * are split into integer segments, and segments and ids are then turned into dense ranks, so
 * orienting and sorting the pairs compares integers only. The busiest-day search is separate and
 * needs just the day ranges. Nothing is kept between calls, and pairs refer to works by position,
 * so they make sense only beside the list they were computed from.
 */
#include "crono/interferenze.h"

#include <algorithm>
#include <charconv>
#include <tuple>
#include <utility>

#include "text/white_space.h"

namespace {

// The whole trimmed piece must be consumed: " 12 " and "+12" give 12, while "12a", "+" and an
// empty piece give -1.
std::int64_t leggi_segmento(std::string_view pezzo) {
    pezzo = trim_white_space(pezzo);
    // A leading plus is a valid sign; "+-1" is not.
    if (pezzo.size() > 1 && pezzo.front() == '+' && pezzo[1] != '-') pezzo.remove_prefix(1);
    std::int64_t valore = 0;
    const auto [fine, errore] = std::from_chars(pezzo.data(), pezzo.data() + pezzo.size(), valore);
    if (pezzo.empty() || errore != std::errc() || fine != pezzo.data() + pezzo.size()) return -1;
    return valore;
}

// The dense rank of every work by `less` (equal works share a rank), so that the pairs are
// ordered by comparing integers rather than segment lists and ids.
template <class Less>
std::vector<std::size_t> ranghi(std::size_t n, Less less) {
    std::vector<std::size_t> ordine(n);
    for (std::size_t i = 0; i < n; ++i) ordine[i] = i;
    std::sort(ordine.begin(), ordine.end(), less);
    // Ranks start at zero, so the first work in order needs no assignment. Numbers 2, 1, 2 sort as
    // positions 1, 0, 2 (or 1, 2, 0) and get ranks 1, 0, 1. Equal works share a rank, so the
    // unstable sort cannot affect the result.
    std::vector<std::size_t> rango(n);
    for (std::size_t k = 1; k < n; ++k)
        rango[ordine[k]] = rango[ordine[k - 1]] + (less(ordine[k - 1], ordine[k]) ? 1 : 0);
    return rango;
}

}  // namespace

std::vector<std::int64_t> segmenti_numero(std::string_view numero) {
    std::vector<std::int64_t> out;
    // There is always at least one segment: "2.4" gives {2, 4}, "3." gives {3, -1} and an empty
    // number gives {-1}.
    while (true) {
        const std::size_t punto = numero.find('.');
        out.push_back(leggi_segmento(numero.substr(0, punto)));
        if (punto == std::string_view::npos) return out;
        numero.remove_prefix(punto + 1);
    }
}

std::vector<CoppiaInterferenza> interferenze_lavorazioni(
    const std::vector<LavorazioneDatata>& lavori) {
    const std::size_t n = lavori.size();
    std::vector<std::vector<std::int64_t>> segmenti;
    segmenti.reserve(n);
    for (const LavorazioneDatata& l : lavori) segmenti.push_back(segmenti_numero(l.numero));
    // A prefix comes first in the vector comparison, as the numbering expects ("3" before "3.1").
    const std::vector<std::size_t> numero =
        ranghi(n, [&](std::size_t x, std::size_t y) { return segmenti[x] < segmenti[y]; });
    const std::vector<std::size_t> id =
        ranghi(n, [&](std::size_t x, std::size_t y) { return lavori[x].id < lavori[y].id; });

    std::vector<CoppiaInterferenza> coppie;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const std::int64_t dal = std::max(lavori[i].inizio, lavori[j].inizio);
            const std::int64_t al = std::min(lavori[i].fine, lavori[j].fine);
            // Both ends are inclusive, so days 1 to 5 and 5 to 9 meet on day 5 alone, a pair of
            // one day.
            if (al < dal) continue;
            const bool scambia = std::pair(numero[j], id[j]) < std::pair(numero[i], id[i]);
            coppie.push_back(scambia ? CoppiaInterferenza{j, i, dal, al}
                                     : CoppiaInterferenza{i, j, dal, al});
        }
    }
    std::stable_sort(coppie.begin(), coppie.end(),
                     [&](const CoppiaInterferenza& x, const CoppiaInterferenza& y) {
                         return std::tuple(x.dal, numero[x.a], numero[x.b], id[x.a], id[x.b]) <
                                std::tuple(y.dal, numero[y.a], numero[y.b], id[y.a], id[y.b]);
                     });
    return coppie;
}

std::optional<GiornoPeggiore> giorno_peggiore(const std::vector<LavorazioneDatata>& lavori) {
    std::optional<GiornoPeggiore> migliore;
    // Trying first days is enough: the number of works present can rise only on a day when one
    // starts. With ranges 1-5, 3-8 and 6-9 the counts on days 1, 3 and 6 are 1, 2 and 2, and day 3
    // wins the tie.
    for (const LavorazioneDatata& candidato : lavori) {
        const std::int64_t giorno = candidato.inizio;
        const auto presenti = std::count_if(lavori.begin(), lavori.end(), [&](const auto& l) {
            return l.inizio <= giorno && l.fine >= giorno;
        });
        if (!migliore || presenti > migliore->lavorazioni ||
            (presenti == migliore->lavorazioni && giorno < migliore->giorno))
            migliore = GiornoPeggiore{giorno, static_cast<std::int64_t>(presenti)};
    }
    return migliore;
}
