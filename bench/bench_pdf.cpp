// The table report to a finished PDF/A file: the work behind every list, register and
// incidence PDF. Targets: 2,000 rows (four columns, ~200-character descriptions) in under 0.5 s
// and under 400 KB; 20,000 rows with a peak memory growth under 100 MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <random>
#include <string>

#include "obiettivi.h"
#include "pdf/tabella.h"

namespace {

// Builds the same report on every run: the seed is fixed, and the words are picked with a plain
// remainder, not a library distribution whose results may differ between platforms. Rows are drawn
// one after another, so the 2,000-row report equals the first 2,000 rows of the 20,000-row one.
TabellaReport make_report(int rows) {
    TabellaReport r;
    r.title = "ELENCO PREZZI UNITARI";
    r.intestazione.lingua = "it";
    r.intestazione.oggetto = "Ampliamento della scuola primaria";
    r.fallback = "Progetto";
    // The headers, widths, alignments and the cells of each row go by the same index, so a new
    // column must be added to all four. The wrapped column, 1, is the description.
    r.headers = {"Codice", "Descrizione", "U.M.", "Prezzo unitario"};
    r.widths = {24, 105, 16, 30};
    r.right_aligned = {false, false, false, true};
    r.wrap_column = 1;
    std::mt19937 rng(42);
    const char* words[] = {"fornitura", "posa",      "in",     "opera",    "di",   "calcestruzzo",
                           "armato",    "classe",    "C25/30", "compreso", "ogni", "onere",
                           "e",         "magistero", "per",    "dare",     "il",   "lavoro",
                           "finito",    "a",         "regola", "d'arte"};
    for (int i = 0; i < rows; ++i) {
        std::string d;
        // Stops at the first word that reaches 200 characters. The longest word takes 13 with its
        // space, so a description has 200 to 212.
        while (d.size() < 200) {
            d += words[rng() % std::size(words)];
            d += ' ';
        }
        // Row 1234 gets the code A.12.34.
        r.rows.push_back({"A." + std::to_string(i / 100) + "." + std::to_string(i % 100), d, "m3",
                          std::to_string(rng() % 100000) + ",00"});
    }
    return r;
}

// Only makes up a path, with a random number so that two runs at once do not share a file. The
// benchmark that writes the file removes it.
std::filesystem::path temp_pdf() {
    std::random_device rd;
    return std::filesystem::temp_directory_path() / ("tm-bench-" + std::to_string(rd()) + ".pdf");
}

// On Linux this is in KiB and is a high-water mark: it never falls, even when memory is freed.
long max_rss_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_TabellaPdf2000(benchmark::State& state) {
    const TabellaReport report = make_report(2000);
    const auto path = temp_pdf();
    for (auto _ : state) {
        if (!render_tabella_pdf(report, path)) state.SkipWithError("render failed");
    }
    state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
    std::filesystem::remove(path);
}
BENCHMARK(BM_TabellaPdf2000)->Unit(benchmark::kMillisecond);

// Runs once: the growth of the process's peak resident size over the rendering.
void BM_TabellaPdf20000Memoria(benchmark::State& state) {
    const TabellaReport report = make_report(20000);
    const auto path = temp_pdf();
    // Read after the report is built, so its rows are not counted as growth. Heavier work run
    // earlier in the process would raise this mark and make the growth read lower.
    const long before = max_rss_kb();
    for (auto _ : state) {
        if (!render_tabella_pdf(report, path)) state.SkipWithError("render failed");
    }
    state.counters["peak_growth_mb"] = static_cast<double>(max_rss_kb() - before) / 1024.0;
    state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
    std::filesystem::remove(path);
}
BENCHMARK(BM_TabellaPdf20000Memoria)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The counter names must match the keys set in state.counters.
TARVOMELIN_BENCH_MAIN(bench::sotto("BM_TabellaPdf2000", bench::kTempoMs, 500),
                      bench::sotto("BM_TabellaPdf2000", "file_kb", 400),
                      bench::sotto("BM_TabellaPdf20000Memoria", "peak_growth_mb", 100));
