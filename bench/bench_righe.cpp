// Loading one bill of 5,000 rows into records and writing their JSON reply: the work behind
// opening a large bill of quantities. Target: under 15 ms for the whole step.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "commands/computi_righe.h"
#include "db/connection.h"
#include "db/load.h"
#include "obiettivi.h"

namespace {

// The fixture loop, the result check and the reported item count all use this, so the three agree
// when the size changes.
constexpr int kRows = 5000;

// Built before the timed loop, so filling the database costs nothing in the measured time. The
// library may call a benchmark function several times while it settles the iteration count, and
// each call builds its own directory with a random suffix.
struct BillFixture {
    std::filesystem::path dir;
    db::Connection conn;

    BillFixture() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("tm-bench-righe-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        conn = db::open_and_prepare_database(dir / "bench.sqlite").value();
        (void)db::exec(conn.get(),
                       "INSERT INTO projects (id, name, created_at, updated_at) "
                       "VALUES ('p','P','t','t');"
                       "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','C');");
        (void)db::exec(conn.get(), "BEGIN");
        // Both statements are prepared once and reused for the whole loop inside one transaction;
        // without the BEGIN each insert would commit to disk on its own.
        auto insert =
            db::Statement::prepare(
                conn.get(),
                "INSERT INTO righe_computo (id, computo_id, codice, descrizione, um, qty, "
                "prezzo_unitario, capitolo, sicurezza, incidenza_mdo, iva, posizione, "
                "tol, quota_rifiuti) VALUES (?1,'c',?2,?3,'m3',?4,?5,?6,0,12.5,22,?7,?8,"
                "NULL)")
                .value();
        auto misura = db::Statement::prepare(conn.get(),
                                             "INSERT INTO misure (id, riga_id, lung, posizione) "
                                             "VALUES (?1, ?2, 1.5, 0)")
                          .value();
        for (int i = 0; i < kRows; ++i) {
            const std::string id = "riga-" + std::to_string(i);
            // The values vary by row: row 4999 gets chapter 4999 / 100 = 49, so there are 50
            // chapters of 100 rows, and `tol` cycles through 1 to 20.
            insert.bind(1, id)
                .bind(2, "A." + std::to_string(i))
                .bind(3, "Scavo di sbancamento in terreno di qualsiasi natura, riga " +
                             std::to_string(i))
                .bind(4, 1.25 * i)
                .bind(5, 17.35)
                .bind(6, "Capitolo " + std::to_string(i / 100))
                .bind(7, i)
                .bind(8, i % 20 + 1);
            (void)insert.run();
            (void)insert.reset();
            // Even rows get one measurement line, 2,500 in all, so the load meets rows with and
            // without one.
            if (i % 2 == 0) {
                misura.bind(1, "m-" + id).bind(2, id);
                (void)misura.run();
                (void)misura.reset();
            }
        }
        (void)db::exec(conn.get(), "COMMIT");
    }
    // The connection is replaced by an empty one first, because members are destroyed only after
    // this body, when the directory must already be gone.
    ~BillFixture() {
        conn = db::Connection();
        std::filesystem::remove_all(dir);
    }
};

void BM_load_bill_rows_and_json(benchmark::State& state) {
    BillFixture bill;
    for (auto _ : state) {
        auto rows = load_righe_computo(bill.conn.get(), "c");
        // Insert results are discarded in the fixture, so this count is what reveals an incomplete
        // bill.
        if (!rows || rows->size() != kRows) {
            state.SkipWithError("loading the rows failed");
            break;
        }
        // A new string on each pass keeps the cost of growing the reply inside the measurement.
        std::string json;
        serialize_righe_computo(*rows, json);
        benchmark::DoNotOptimize(json.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_load_bill_rows_and_json)->Unit(benchmark::kMillisecond);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_load_bill_rows_and_json", bench::kTempoMs, 15));
