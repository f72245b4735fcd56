// Start-up on an up-to-date archive: the sixteen steps of setup_app (data folder, open and
// tune, functions, schema script, 71 migrations, both upkeep marks, personal list, print
// header, Db, language read), without the index-upkeep work, which runs afterwards on the pool.
// The archive holds 200,000 price-list items and 20,000 bill rows. Target: under 50 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "app/setup.h"
#include "bench_support.h"
#include "db/connection.h"
#include "db/transaction.h"
#include "ipc/app.h"
#include "obiettivi.h"

namespace {

// Measures how long setup_app takes on a data folder that already holds a filled database. The
// fixture is built once, when the benchmark function is first entered: it prepares the schema,
// inserts the data in one transaction and removes its folder at program exit. Each iteration then
// starts a fresh App on that same folder, and only the setup_app call is on the clock.
const int kItems = bench::taglia(200'000, 2'000);
// Does not go through taglia, so a reduced run still inserts all 20,000 rows.
constexpr int kRows = 20'000;

// Nothing of the filling stays open: connection, transaction and statements are locals of the
// constructor. The truncating checkpoint comes after the commit because SQLite cannot checkpoint
// inside an open write transaction; it leaves no filled write-ahead log for the first measured
// start to go through.
struct ArchiveFixture {
    std::filesystem::path dir;

    ArchiveFixture() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("tm-bench-startup-" + std::to_string(rd()));
        std::filesystem::create_directories(dir / "data");
        // The benchmark hands setup_app only the folder, so folder and file name here must be the
        // ones it opens; otherwise an empty archive would be measured.
        auto conn = db::open_and_prepare_database(dir / "data" / "tarvomelin.sqlite").value();
        sqlite3* c = conn.get();
        (void)db::exec(
            c,
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');"
            "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C');"
            "INSERT INTO prezzari (id, nome, created_at) "
            "VALUES ('0b6c1f9e-3d2a-4c1b-9e8f-7a6b5c4d3e2f', 'Regione 2025', 't');");
        // One transaction spans both loops; without it SQLite would commit every insert on its
        // own.
        auto tx = db::Transaction::begin(c).value();
        auto item =
            db::Statement::prepare(
                c,
                "INSERT INTO voci_prezzo (id, prezzario_id, codice, descrizione, um, prezzo, "
                "capitolo) VALUES (?1, '0b6c1f9e-3d2a-4c1b-9e8f-7a6b5c4d3e2f', ?2, ?3, 'm2', ?4, "
                "?5)")
                .value();
        // Item 12345 gets code 01.A12.345, price 355 and Capitolo 2.
        for (int i = 0; i < kItems; ++i) {
            item.bind(1, "voce-" + std::to_string(i))
                .bind(2, "01.A" + std::to_string(i / 1000) + "." + std::to_string(i % 1000))
                .bind(3, "Fornitura e posa in opera di pavimento in gres porcellanato, voce " +
                             std::to_string(i))
                .bind(4, 10.0 + i % 500)
                .bind(5, "Capitolo " + std::to_string(i / 5000));
            (void)item.run();
            (void)item.reset();
        }
        auto row = db::Statement::prepare(
                       c,
                       "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
                       "prezzo_unitario, posizione) VALUES (?1, 'c', ?2, ?3, 'm2', ?4, 17.35, ?5)")
                       .value();
        for (int i = 0; i < kRows; ++i) {
            row.bind(1, "riga-" + std::to_string(i))
                .bind(2, "01.A" + std::to_string(i))
                .bind(3, "Riga di computo " + std::to_string(i))
                .bind(4, 1.5 * i)
                .bind(5, i);
            (void)row.run();
            (void)row.reset();
        }
        (void)tx.commit();
        (void)db::exec(c, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    ~ArchiveFixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_SetupApp(benchmark::State& state) {
    // Static because the framework may call this function several times while it looks for an
    // iteration count.
    static ArchiveFixture fixture;
    for (auto _ : state) {
        App app;
        app.paths.data_dir = fixture.dir / "data";
        app.paths.documents_dir = fixture.dir / "docs";
        app.paths.resource_dir = fixture.dir / "res";
        // The clock stops before the result is checked, so neither that nor the making of the App
        // is counted.
        auto start = std::chrono::steady_clock::now();
        auto done = setup_app(app);
        auto elapsed = std::chrono::steady_clock::now() - start;
        if (!done) state.SkipWithError(format_app_error(done.error()).c_str());
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        // Destroying the App joins the pool (the index work) outside the measured time.
    }
}
BENCHMARK(BM_SetupApp)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_SetupApp", bench::kTempoMs, 50));
