// Reading a price list's workbook: the shared 50,000-item list (descriptions as long as real
// ones) in a 6-column XLSX as libxlsxwriter writes it, with shared strings. Its grid alone;
// `import_analyze` of it, as the wizard calls it after each edit (target under 0.5 s); and
// `import_commit` of it end to end into a real database with its search table (target at most
// 2 × storing and indexing the same items, counter `rapporto`); the guess of its mapping; the
// memory each raises beside 64 MiB and twice the file.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "foglio/foglio.h"
#include "listino_realistico.h"

namespace {

const int kRows = bench::kVociRealistiche;

// The rise of the peak resident size over one command (`picco_mib`) beside the bound of
// reading the file: 64 MiB and twice its size (`limite_mib`).
void riporta_memoria(benchmark::State& state, double picco, const Json& path) {
    const double file_mib =
        static_cast<double>(std::filesystem::file_size(path.get<std::string>())) / (1 << 20);
    state.counters["file_mib"] = file_mib;
    state.counters["picco_mib"] = picco;
    state.counters["limite_mib"] = 64 + 2 * file_mib;
}

// `cmd` with `args`, timed: its rise of the peak resident size kept in `picco` when higher, its
// seconds added to `secondi` when given.
Answer chiama_misurando(benchmark::State& state, bench::Started& s, const char* cmd,
                        const Json& args, double& picco, double* secondi = nullptr) {
    state.PauseTiming();
    (void)malloc_trim(0);
    const bench::PiccoMemoria memoria;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    Answer a = s.call(cmd, args);
    if (secondi)
        *secondi += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    picco = std::max(picco, memoria.extra_mib());
    return a;
}

void BM_read_foglio_xlsx_50000(benchmark::State& state) {
    bench::Folder dir("foglio");
    const auto path = bench::scrivi_xlsx(dir.path, bench::voci_realistiche());
    for (auto _ : state) {
        auto read = read_foglio(path, std::nullopt);
        if (!read || read->grid.rows.size() != static_cast<std::size_t>(kRows) + 1) {
            state.SkipWithError("read_foglio failed");
            break;
        }
        benchmark::DoNotOptimize(read->grid.rows.data());
    }
}
BENCHMARK(BM_read_foglio_xlsx_50000)->Unit(benchmark::kMillisecond);

void BM_import_analyze_xlsx_50000(benchmark::State& state) {
    bench::Started s("foglio");
    const std::vector<VoceImportata> voci = bench::voci_realistiche();
    const Json args = {{"path", bench::scrivi_xlsx(s.dir, voci).string()},
                       {"mapping", bench::mapping_realistico()}};
    double picco = 0;
    for (auto _ : state) {
        Answer a = chiama_misurando(state, s, "import_analyze", args, picco);
        if (!a.ok) {
            state.SkipWithError(a.body.c_str());
            break;
        }
        benchmark::DoNotOptimize(a.body.data());
    }
    state.counters["descrizione_media"] = bench::descrizione_media(voci);
    riporta_memoria(state, picco, args["path"]);
}
BENCHMARK(BM_import_analyze_xlsx_50000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The guess of the mapping, as the wizard asks it when the file is chosen: the same mapping as
// the one the benchmarks above give, within the memory of the file.
void BM_import_guess_mapping_xlsx_50000(benchmark::State& state) {
    bench::Started s("foglio");
    const Json args = {{"path", bench::scrivi_xlsx(s.dir, bench::voci_realistiche()).string()}};
    double picco = 0;
    for (auto _ : state) {
        Answer a = chiama_misurando(state, s, "import_guess_mapping", args, picco);
        if (!a.ok || Json::parse(a.body)["colDescrizione"] != 1) {
            state.SkipWithError(a.body.c_str());
            break;
        }
    }
    riporta_memoria(state, picco, args["path"]);
}
BENCHMARK(BM_import_guess_mapping_xlsx_50000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_import_commit_xlsx_50000(benchmark::State& state) {
    bench::Started s("foglio");
    const std::vector<VoceImportata> voci = bench::voci_realistiche();
    const Json args = {{"path", bench::scrivi_xlsx(s.dir, voci).string()},
                       {"mapping", bench::mapping_realistico()},
                       {"meta", {{"nome", "Bench"}}}};
    const double riferimento = bench::secondi_riferimento(s, voci);
    double secondi = 0, picco = 0;
    int runs = 0;
    for (auto _ : state) {
        Answer a = chiama_misurando(state, s, "import_commit", args, picco, &secondi);
        ++runs;
        if (!a.ok || Json::parse(a.body)["vociCount"] != kRows) {
            state.SkipWithError(a.body.c_str());
            break;
        }
        state.PauseTiming();
        (void)s.call("delete_prezzario", {{"id", Json::parse(a.body)["id"]}});
        state.ResumeTiming();
    }
    bench::riporta_rapporto(state, secondi, runs, riferimento, voci);
    riporta_memoria(state, picco, args["path"]);
}
BENCHMARK(BM_import_commit_xlsx_50000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
