// The first start on a file made before the table of code pieces: one price list of 300,000
// items with its word table and without its table of code pieces, as an older version left it.
// The program starts (setup_app), and a command is sent at once: the time from the start to its
// answer (`primo_ms`) must stay under 1 s, while the table is built after the start in batches.
// During the build a cheap command is sent every few milliseconds: the longest it waits for the
// database (`attesa_max_ms`) must stay under 50 ms; `costruzione_s` is the build's whole time,
// and `ricerca_ms` a code fragment's search while the build runs (the items read as before).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/setup.h"
#include "bench_support.h"
#include "db/connection.h"
#include "db/db.h"
#include "db/indice_prezzario.h"
#include "db/sqlite.h"
#include "ipc/dispatch.h"

namespace {

constexpr int kItems = 300'000;
constexpr const char* kList = "7d1e2c3b-4a5f-4e6d-8c7b-9a0f1e2d3c4b";

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The older file, made once; each run starts on a copy of it.
struct OlderFile {
    bench::Folder folder{"primo-avvio"};
    fs::path file = folder.path / "vecchio.sqlite";

    OlderFile() {
        auto conn = db::open_and_prepare_database(file).value();
        sqlite3* c = conn.get();
        (void)db::exec(c, std::string("INSERT INTO prezzari (id, nome, created_at) VALUES ('") +
                              kList + "', 'Regione 2024', 't')");
        (void)db::exec(c,
                       std::string("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM "
                                   "n WHERE i < ") +
                           std::to_string(kItems - 1) +
                           ") INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, "
                           "um, prezzo, capitolo) SELECT 'v' || i, '" +
                           kList +
                           "', printf('%02d.A%02d.R%02d.%03d', i % 25 + 1, (i / 25) % 20 + 1, "
                           "(i / 7) % 60 + 1, i % 1000), 'Fornitura e posa in opera di "
                           "pavimento in gres porcellanato, spessore ' || (i % 40) || ' mm, voce "
                           "n. ' || i, 'm2', 10 + i % 500, 'Capitolo ' || (i / 5000) FROM n");
        (void)db::build_indice_prezzario(c, kList);
        const std::string t = db::nome_indice_codici(kList).value();
        (void)db::exec(c, "DROP TRIGGER IF EXISTS " + t + "_ai; DROP TRIGGER IF EXISTS " + t +
                              "_ad; DROP TRIGGER IF EXISTS " + t + "_au; DROP TABLE " + t);
        (void)db::exec(c, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    static OlderFile& get() {
        static OlderFile older;
        return older;
    }
};

Answer call(App& app, std::string_view name, const Json& args) {
    std::promise<Answer> answer;
    (void)dispatch_command(app, name, args, [&](Answer a) { answer.set_value(std::move(a)); });
    return answer.get_future().get();
}

bool in_corso(Db& db) {
    DbLock lock(db);
    const Result<bool> building = db::indice_codici_in_corso(lock.conn(), kList);
    return building && *building;
}

void BM_primo_avvio_file_vecchio_300000(benchmark::State& state) {
    OlderFile& older = OlderFile::get();
    double primo = 0, attesa = 0, costruzione = 0, ricerca = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::Folder run("primo-avvio-giro");
        fs::create_directories(run.path / "data");
        fs::copy_file(older.file, run.path / "data" / "tarvomelin.sqlite");
        state.ResumeTiming();
        {
            App app;
            app.paths.data_dir = run.path / "data";
            app.paths.documents_dir = run.path / "docs";
            app.paths.resource_dir = run.path / "res";
            const auto start = Clock::now();
            if (auto done = setup_app(app); !done) {
                state.SkipWithError(format_app_error(done.error()).c_str());
                break;
            }
            const Answer first = call(app, "list_prezzari", Json::object());
            primo = std::max(primo, ms_since(start));
            if (!first.ok) {
                state.SkipWithError(first.body.c_str());
                break;
            }
            const auto cerca = Clock::now();
            (void)call(app, "search_voci", {{"query", "R50.1"}, {"prezzarioId", kList}});
            ricerca = std::max(ricerca, ms_since(cerca));
            // A cheap command every 5 ms until the build is over: the longest wait.
            while (in_corso(*app.db) || ms_since(start) < 200) {
                const auto asked = Clock::now();
                (void)call(app, "lingua_ui", Json::object());
                attesa = std::max(attesa, ms_since(asked));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            costruzione = std::max(costruzione, ms_since(start) / 1000);
        }
    }
    state.counters["primo_ms"] = primo;
    state.counters["attesa_max_ms"] = attesa;
    state.counters["costruzione_s"] = costruzione;
    state.counters["ricerca_ms"] = ricerca;
}
BENCHMARK(BM_primo_avvio_file_vecchio_300000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
