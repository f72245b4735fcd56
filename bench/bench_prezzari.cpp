// Price lists on a real database file, on the shared 50,000-item list (descriptions as long as
// real ones): storing the whole list with its search table, the reference of the import
// benchmarks; the developer's CSV import of the same list from file to index (target at most
// 1.5 × the reference, counter `rapporto`); and listing a list of 5,000 items whole, as the
// library editor asks (under 20 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/setup.h"
#include "bench_support.h"
#include "db/db.h"
#include "db/prezzari_store.h"
#include "ipc/dispatch.h"
#include "listino_realistico.h"

namespace {

constexpr int kItems = 50'000;

struct Started : bench::Started {
    Started() : bench::Started("prezzari") {}
};

void BM_insert_prezzario_50000(benchmark::State& state) {
    Started s;
    const std::vector<VoceImportata> list = bench::voci_realistiche();
    for (auto _ : state) {
        DbLock lock(*s.app.db);
        auto stored = db::insert_prezzario(lock.conn(), {"Bench", {}, {}, {}}, list);
        if (!stored || stored->voci_count != kItems) {
            state.SkipWithError("insert_prezzario failed");
            break;
        }
        state.PauseTiming();
        (void)db::delete_prezzario_completo(lock.conn(), stored->id);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_insert_prezzario_50000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_dev_import_csv_50000(benchmark::State& state) {
    Started s;
    const std::vector<VoceImportata> voci = bench::voci_realistiche();
    const std::filesystem::path csv = bench::scrivi_csv(s.dir, voci);
    const double riferimento = bench::secondi_riferimento(s, voci);
    const Json args = {{"path", csv.string()}, {"nome", "Bench"}, {"fonte", nullptr}};
    double secondi = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Answer a = s.call("dev_import_csv", args);
        secondi += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        if (!a.ok) {
            state.SkipWithError(a.body.c_str());
            break;
        }
        state.PauseTiming();
        (void)s.call("delete_prezzario", {{"id", Json::parse(a.body)["id"]}});
        state.ResumeTiming();
    }
    bench::riporta_rapporto(state, secondi, runs, riferimento, voci);
}
BENCHMARK(BM_dev_import_csv_50000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_list_voci_5000(benchmark::State& state) {
    Started s;
    std::string id;
    {
        DbLock lock(*s.app.db);
        id = db::insert_prezzario(lock.conn(), {"Bench", {}, {}, {}}, bench::voci_realistiche(5000))
                 .value()
                 .id;
    }
    const Json args = {{"prezzarioId", id}, {"limit", 5000}};
    for (auto _ : state) {
        Answer a = s.call("list_voci", args);
        if (!a.ok) {
            state.SkipWithError(a.body.c_str());
            break;
        }
        benchmark::DoNotOptimize(a.body.data());
    }
}
BENCHMARK(BM_list_voci_5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
