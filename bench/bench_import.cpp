// The price-list import wizard's commands on a 50,000-row CSV, end to end through the command
// table on a real database file: `import_commit` (read, parse, store, index; target under 1 s)
// and `import_analyze` (read and parse the whole file, answer counts and a sample; under 0.5 s,
// since the wizard calls it after every edit of the mapping).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "ipc/dispatch.h"

namespace {

constexpr int kRows = 50'000;

struct Started : bench::Started {
    Started() : bench::Started("import") {}
};

// A header, then code, description, unit, price with decimal comma, chapter and labour share.
std::filesystem::path listino_csv(const std::filesystem::path& dir) {
    const std::filesystem::path csv = dir / "listino.csv";
    std::ofstream out(csv, std::ios::binary);
    out << "Codice;Descrizione;UM;Prezzo;Capitolo;MdO\n";
    for (int i = 0; i < kRows; ++i)
        out << "01.A" << i / 100 << ".0" << i % 100 << ";\"Scavo di sbancamento in terreno di "
            << "qualsiasi natura; voce " << i << "\";m3;\xE2\x82\xAC 1." << i % 1000
            << ",50;Capitolo " << i / 1000 << ";25,5\n";
    return csv;
}

Json mapping() {
    return {{"headerRows", 1}, {"colCodice", 0},   {"colDescrizione", 1}, {"colUm", 2},
            {"colPrezzo", 3},  {"colCapitolo", 4}, {"colMdo", 5}};
}

void BM_import_commit_csv_50000(benchmark::State& state) {
    Started s;
    const Json args = {{"path", listino_csv(s.dir).string()},
                       {"mapping", mapping()},
                       {"meta", {{"nome", "Bench"}}}};
    for (auto _ : state) {
        Answer a = s.call("import_commit", args);
        if (!a.ok || Json::parse(a.body)["vociCount"] != kRows) {
            state.SkipWithError(a.body.c_str());
            break;
        }
        state.PauseTiming();
        (void)s.call("delete_prezzario", {{"id", Json::parse(a.body)["id"]}});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_import_commit_csv_50000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_import_analyze_csv_50000(benchmark::State& state) {
    Started s;
    const Json args = {{"path", listino_csv(s.dir).string()}, {"mapping", mapping()}};
    for (auto _ : state) {
        Answer a = s.call("import_analyze", args);
        if (!a.ok) {
            state.SkipWithError(a.body.c_str());
            break;
        }
        benchmark::DoNotOptimize(a.body.data());
    }
}
BENCHMARK(BM_import_analyze_csv_50000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
