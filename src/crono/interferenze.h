// Works on site on the same days: the pairs of dated works whose day ranges meet, and the
// busiest day, for the safety plan.
//
// Owns: `LavorazioneDatata`, `CoppiaInterferenza`, `segmenti_numero`, `interferenze_lavorazioni`
// and `giorno_peggiore`.
// Guarantees: (1) pure computations on the list given, no database and no failure; (2) each
// work's ordering key (number segments, row id) is built once, never per comparison; (3) the
// result is the same whatever the order of equal keys in the input, up to the stable sort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One work with a bar: its bill row's id, its schedule number ("3", "2.4"), its description and
// its first and last day (day numbers, both inclusive).
struct LavorazioneDatata {
    std::string id;
    std::string numero;
    std::string descrizione;
    std::int64_t inizio = 0;
    std::int64_t fine = 0;
};

// One pair, by positions in the list of works: `a` is the work whose number comes first.
struct CoppiaInterferenza {
    std::size_t a = 0;
    std::size_t b = 0;
    std::int64_t dal = 0;
    std::int64_t al = 0;
    std::int64_t giorni() const { return al - dal + 1; }
};

// The pieces of `numero` between dots, each trimmed of white space and read as a signed integer;
// a piece that is empty or not an integer (or out of the 64-bit range) counts as -1.
std::vector<std::int64_t> segmenti_numero(std::string_view numero);

// Every two works whose ranges share at least one day, oriented so that the smaller key (number
// segments, then id as bytes) is "a", sorted by first common day, then the numbers of "a", of
// "b", then the ids of "a" and "b".
std::vector<CoppiaInterferenza> interferenze_lavorazioni(
    const std::vector<LavorazioneDatata>& lavori);

// The busiest day among the works' first days with the number of works on site that day; the
// earliest day wins a tie. None when the list is empty.
struct GiornoPeggiore {
    std::int64_t giorno = 0;
    std::int64_t lavorazioni = 0;
};
std::optional<GiornoPeggiore> giorno_peggiore(const std::vector<LavorazioneDatata>& lavori);
