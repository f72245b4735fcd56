// Price lists on a real database file: storing a whole list of 50,000 items with its search
// table (target under 1 s), the developer's CSV import of 50,000 rows from file to index (under
// 1 s), and listing a list of 5,000 items whole, as the library editor asks (under 20 ms).
#include <benchmark/benchmark.h>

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

namespace {

constexpr int kItems = 50'000;

struct Started : bench::Started {
    Started() : bench::Started("prezzari") {}
};

std::vector<VoceImportata> items(int count = kItems) {
    std::vector<VoceImportata> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        VoceImportata& v = out[static_cast<std::size_t>(i)];
        v.codice = "01.A" + std::to_string(i / 100) + ".0" + std::to_string(i % 100);
        v.descrizione = "Scavo di sbancamento in terreno di qualsiasi natura e consistenza, voce " +
                        std::to_string(i);
        v.um = "m3";
        v.prezzo = 12.5 + i % 700;
        v.capitolo = "Capitolo " + std::to_string(i / 1000);
        v.incidenza_mdo = 25;
    }
    return out;
}

void BM_insert_prezzario_50000(benchmark::State& state) {
    Started s;
    const std::vector<VoceImportata> list = items();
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
    const std::filesystem::path csv = s.dir / "listino.csv";
    {
        std::ofstream out(csv, std::ios::binary);
        out << "Codice;Descrizione;UM;Prezzo;MdO\n";
        for (int i = 0; i < kItems; ++i)
            out << "01.A" << i / 100 << ".0" << i % 100 << ";\"Scavo di sbancamento in terreno di "
                << "qualsiasi natura; voce " << i << "\";m3;\xE2\x82\xAC 1." << i % 1000
                << ",50;25,5\n";
    }
    const Json args = {{"path", csv.string()}, {"nome", "Bench"}, {"fonte", nullptr}};
    for (auto _ : state) {
        Answer a = s.call("dev_import_csv", args);
        if (!a.ok) {
            state.SkipWithError(a.body.c_str());
            break;
        }
        state.PauseTiming();
        (void)s.call("delete_prezzario", {{"id", Json::parse(a.body)["id"]}});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_dev_import_csv_50000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_list_voci_5000(benchmark::State& state) {
    Started s;
    std::string id;
    {
        DbLock lock(*s.app.db);
        id = db::insert_prezzario(lock.conn(), {"Bench", {}, {}, {}}, items(5000)).value().id;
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
