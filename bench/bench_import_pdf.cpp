// The reading of a price list printed as a table, from the text a PDF gives: 16,686 items (a
// regional list at real size) on pages of 50 lines with a running head and the page's number,
// printed in one column and in two. Target: each reading under 2 s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_support.h"
#include "import_pdf/prezzario_pdf.h"
#include "obiettivi.h"

namespace {

// One printed row of three lines: the code, the text, the unit and the price on its first line;
// its second line begins with a number, as a text cut before its figures is printed.
std::string riga(std::size_t i) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "A.%02zu.%03zu.%c   Scavo a sezione obbligata eseguito con mezzi meccanici     "
                  "mc     %zu,%02zu\n"
                  "              1.%zu m di profondità, compreso il carico sui mezzi di\n"
                  "              trasporto e ogni altro onere\n",
                  i / 5000 + 1, i / 5 % 1000, static_cast<char>('a' + i % 5), 10 + i % 900, i % 100,
                  i % 9 + 1);
    return buf;
}

std::string listino(std::size_t voci, bool due_colonne) {
    constexpr std::size_t kRighePagina = 16;  // rows of three lines, under the head
    std::string out;
    std::size_t pagina = 0;
    for (std::size_t i = 0; i < voci; i += due_colonne ? 2 * kRighePagina : kRighePagina) {
        if (pagina > 0) out += "\f\n";
        out += "REGIONE - ELENCO PREZZI 2023\nCodice        Descrizione\n";
        for (std::size_t k = 0; k < kRighePagina && i + k < voci; ++k) {
            if (!due_colonne) {
                out += riga(i + k);
                continue;
            }
            // The right column's row beside the left one's, line by line.
            const std::string a = riga(i + k);
            const std::string b =
                i + k + kRighePagina < voci ? riga(i + k + kRighePagina) : std::string();
            std::size_t pa = 0, pb = 0;
            for (int l = 0; l < 3; ++l) {
                const std::size_t fa = a.find('\n', pa);
                std::string sinistra = a.substr(pa, fa - pa);
                sinistra.resize(100, ' ');
                out += sinistra;
                if (!b.empty()) {
                    const std::size_t fb = b.find('\n', pb);
                    out += "    " + b.substr(pb, fb - pb);
                    pb = fb + 1;
                }
                out += '\n';
                pa = fa + 1;
            }
        }
        out += "Pagina " + std::to_string(++pagina) + "\n";
    }
    return out;
}

void leggi(benchmark::State& state, bool due_colonne) {
    const std::size_t voci = bench::taglia<std::size_t>(16686, 500);
    const std::string testo = listino(voci, due_colonne);
    std::size_t lette = 0;
    for (auto _ : state) {
        const auto r = parse_pdf_tabellare(testo);
        if (!r) {
            state.SkipWithError("reading failed");
            return;
        }
        lette = r->size();
    }
    state.counters["voci"] = static_cast<double>(lette);
    if (lette != voci)
        state.SkipWithError(
            ("items lost: " + std::to_string(lette) + " of " + std::to_string(voci)).c_str());
}

void BM_TabellareUnaColonna(benchmark::State& state) {
    leggi(state, false);
}
BENCHMARK(BM_TabellareUnaColonna)->Unit(benchmark::kMillisecond);

void BM_TabellareDueColonne(benchmark::State& state) {
    leggi(state, true);
}
BENCHMARK(BM_TabellareDueColonne)->Unit(benchmark::kMillisecond);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_TabellareUnaColonna", bench::kTempoMs, 2000),
                      bench::sotto("BM_TabellareDueColonne", bench::kTempoMs, 2000));
