// Price lists on a real database file, on the shared 50,000-item list (descriptions as long as
// real ones): storing the whole list with its search table, the reference of the import
// benchmarks; the developer's CSV import of the same list from file to index (target at most
// 1.5 × the reference, counter `rapporto`); listing a list of 5,000 items whole, as the
// library editor asks (under 20 ms); and the first 1,000 items of a 300,000-item list in code
// order against the same page in the table's own order (`rapporto` at most 2), also as the
// command with what the fronts do after each answer (`rapporto_comando` at most 2), which gives
// no memory back after such a page nor after a search (`restituzioni` 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ipc/dispatch.h"
#include "app/memoria.h"
#include "app/setup.h"
#include "bench_support.h"
#include "db/db.h"
#include "db/prezzari_store.h"
#include "db/readers.h"
#include "db/sqlite.h"
#include "ipc/app.h"
#include "listino_realistico.h"
#include "obiettivi.h"

namespace {

const int kItems = bench::taglia(50'000, 1'000);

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

// The first page of a large list in code order: read from the index of the codes' places, it
// costs about what the same page costs in the table's own order (`piano_ms`), whatever the list.
// The command's time (`comando_ms`, the fastest; `comando_mediana_ms`) counts what both fronts do
// once an answer has gone out (`restituisci_memoria_dopo`): after the store of the list, large
// work, memory goes back once; after the pages and the searches that follow, never. Against the
// same page read plainly, every column as the sqlite3 shell reads it: `rapporto_comando` (the
// fastest of each) and `rapporto_comando_mediane`, at most 2.
void BM_list_voci_ordine_codici_300000(benchmark::State& state) {
    limita_arene_heap();
    Started s;
    std::string id;
    {
        DbLock lock(*s.app.db);
        std::vector<VoceImportata> voci = bench::voci_realistiche(kItems);
        std::vector<VoceImportata> tutte;
        tutte.reserve(6 * voci.size());
        for (int giro = 0; giro < 6; ++giro)
            for (VoceImportata v : voci) {
                // Codes that sort apart from their order in the table.
                v.codice = std::to_string((giro * 7919 + tutte.size() * 104729) % 1000) + "." +
                           v.codice.value_or("");
                tutte.push_back(std::move(v));
            }
        id = db::insert_prezzario(lock.conn(), {"Grande", {}, {}, {}}, tutte).value().id;
    }
    const Json args = {{"prezzarioId", id}, {"limit", 1000}};
    MemoriaRestituita memoria;  // as a front holds it
    // One command as a front serves it: the answer, then the memory check.
    auto servi = [&](const char* comando, const Json& argomenti) {
        const auto start = std::chrono::steady_clock::now();
        Answer a = s.call(comando, argomenti);
        const std::size_t inviati = a.body.size();
        const bool ok = a.ok;
        a = Answer{};
        restituisci_memoria_dopo(inviati, memoria, s.app.db.get());
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        return ok ? ms : -1.0;
    };
    // The store's memory goes back after the first answer.
    (void)servi("list_voci", args);
    const long long dopo_il_primo = memoria.restituzioni.load();
    // One read of the page by `order` ("" for the table's own order), whole, in ms.
    auto leggi_una = [&](const std::string& order) {
        const std::string sql = std::string(db::VOCE_PREZZO_SELECT) +
                                " FROM voci_prezzo v JOIN prezzari p ON p.id=v.prezzario_id "
                                "WHERE v.prezzario_id=?1 " +
                                order + " LIMIT 1000";
        DbLock lock(*s.app.db);
        const auto start = std::chrono::steady_clock::now();
        db::Statement stmt = db::Statement::prepare(lock.conn(), sql).value();
        stmt.bind(1, id);
        // Every column of every row, as the sqlite3 shell reads a page it prints.
        const int columns = sqlite3_column_count(stmt.get());
        while (stmt.step().value())
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt.get(), c));
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    // The fastest of 20 reads.
    auto leggi = [&](const std::string& order) {
        double best = 1e9;
        for (int i = 0; i < 20; ++i) best = std::min(best, leggi_una(order));
        return best;
    };
    // The command and the plain read taken in turns, so that the machine's other work weighs on
    // both alike.
    std::vector<double> comandi, piani;
    for (auto _ : state) {
        piani.push_back(leggi_una(""));
        const double ms = servi("list_voci", args);
        if (ms < 0) {
            state.SkipWithError("list_voci failed");
            break;
        }
        comandi.push_back(ms);
    }
    for (const char* parola : {"muratura", "intonaco civile", "calcestruzzo"})
        if (servi("search_voci", {{"query", parola}, {"prezzarioId", id}}) < 0)
            state.SkipWithError("search_voci failed");
    if (comandi.empty()) return;
    std::sort(comandi.begin(), comandi.end());
    std::sort(piani.begin(), piani.end());
    const double piano = piani.front(),
                 ordine = leggi("AND v.codice_ord IS NOT NULL ORDER BY v.codice_ord");
    state.counters["piano_ms"] = piano;
    state.counters["ordine_ms"] = ordine;
    state.counters["ordinato_prima_ms"] = leggi("ORDER BY v.codice COLLATE CODICE");
    state.counters["comando_ms"] = comandi.front();
    state.counters["comando_mediana_ms"] = comandi[comandi.size() / 2];
    state.counters["rapporto"] = ordine / piano;
    state.counters["rapporto_comando"] = comandi.front() / piano;
    state.counters["rapporto_comando_mediane"] =
        comandi[comandi.size() / 2] / piani[piani.size() / 2];
    state.counters["restituzioni"] =
        static_cast<double>(memoria.restituzioni.load() - dopo_il_primo);
}
BENCHMARK(BM_list_voci_ordine_codici_300000)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_dev_import_csv_50000", "rapporto", 1.5),
                      bench::sotto("BM_list_voci_5000", bench::kTempoMs, 20),
                      bench::sotto("BM_list_voci_ordine_codici_300000", "rapporto", 2),
                      bench::sotto("BM_list_voci_ordine_codici_300000", "rapporto_comando", 2),
                      bench::sotto("BM_list_voci_ordine_codici_300000", "restituzioni", 0));
