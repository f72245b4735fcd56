// The price-list import wizard's commands on the shared 50,000-item list (descriptions as long
// as real ones), end to end through the command table on a real database file:
// `import_commit` of the CSV (read, parse, store, index; target at most 1.5 × storing and
// indexing the same items, counter `rapporto`) and `import_analyze` of the CSV (read and parse
// the whole file, answer counts and a sample; under 0.5 s, since the wizard calls it after every
// edit of the mapping).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "ipc/dispatch.h"
#include "bench_support.h"
#include "listino_realistico.h"
#include "obiettivi.h"

namespace {

struct Started : bench::Started {
    Started() : bench::Started("import") {}
};

void BM_import_commit_csv_50000(benchmark::State& state) {
    Started s;
    const std::vector<VoceImportata> voci = bench::voci_realistiche();
    const Json args = {{"path", bench::scrivi_csv(s.dir, voci).string()},
                       {"mapping", bench::mapping_realistico()},
                       {"meta", {{"nome", "Bench"}}}};
    const double riferimento = bench::secondi_riferimento(s, voci);
    double secondi = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Answer a = s.call("import_commit", args);
        secondi += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        if (!a.ok || Json::parse(a.body)["vociCount"] != bench::kVociRealistiche) {
            state.SkipWithError(a.body.c_str());
            break;
        }
        state.PauseTiming();
        (void)s.call("delete_prezzario", {{"id", Json::parse(a.body)["id"]}});
        state.ResumeTiming();
    }
    bench::riporta_rapporto(state, secondi, runs, riferimento, voci);
}
BENCHMARK(BM_import_commit_csv_50000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_import_analyze_csv_50000(benchmark::State& state) {
    Started s;
    const std::vector<VoceImportata> voci = bench::voci_realistiche();
    const Json args = {{"path", bench::scrivi_csv(s.dir, voci).string()},
                       {"mapping", bench::mapping_realistico()}};
    for (auto _ : state) {
        Answer a = s.call("import_analyze", args);
        if (!a.ok) {
            state.SkipWithError(a.body.c_str());
            break;
        }
        benchmark::DoNotOptimize(a.body.data());
    }
    state.counters["descrizione_media"] = bench::descrizione_media(voci);
}
BENCHMARK(BM_import_analyze_csv_50000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_import_commit_csv_50000", "rapporto", 1.5),
                      bench::sotto("BM_import_analyze_csv_50000", bench::kTempoMs, 500));
