// The printed comparison's data of two bills of 10,000 rows each, sharing half of their codes,
// a tenth of the rows without code. Target: `load_dati_raffronto` under 40 ms of CPU on a quiet
// machine, and at most 240 million instructions a call under callgrind (the count that does not
// depend on the machine's load; `valgrind --tool=callgrind build/bench_raffronto
// --benchmark_min_time=0.01`, then the inclusive cost of `load_dati_raffronto`).
//
// Why not 30 ms. One call costs 220 million instructions, which this 2.1 GHz machine runs in
// about 37 ms of CPU; 30 ms would need a cut of a fifth. Where they go, per call:
//   - 125 M (57 %) reading the two bills: 84 M inside SQLite (the index walk of each bill, each
//     row fetched from its table, and the sort by position, about 20 M), 35 M copying the four
//     values of each of the 20,000 rows out of the statement, the rest preparing the queries;
//   - 38 M (17 %) the 75,000 number texts of the rows: 45,000 amounts at about 430 instructions,
//     30,000 quantities at about 630 (the correctly rounded binary value, trailing zeros cut);
//   - 32 M (14 %) grouping the rows by code or description in an ordered map of 15,000 keys,
//     which gives the byte order of the keys that the printed list must follow;
//   - 7 M the exact amounts of the rows and the cent rounding of each item; 11 M allocations.
// The rows must be summed in their stored order (a float sum depends on it, and the first row
// of a key gives its description), so the sort stays unless an index on (bill, position) is
// added, which every insert of a bill row, the restore of a safety copy and the imports would
// then pay. What is left to gain without changing an answer (reading the columns in place, a
// quicker quantity text) is about 40 M, which brings a call to about 30 ms but not reliably
// under it; until that is done the target is 40 ms.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "export/raffronto.h"
#include "obiettivi.h"

namespace {

void fill(App& app) {
    DbLock lock(*app.db);
    (void)db::exec(lock.conn(), R"SQL(
        BEGIN;
        INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');
        INSERT INTO computi (id, project_id, titolo) VALUES ('a','p','Progetto'), ('b','p','Variante');
        WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)
        INSERT INTO righe_computo (id, computo_id, codice, descrizione, qty, prezzo_unitario,
                                   posizione)
            SELECT 'a' || i, 'a', CASE WHEN i % 10 = 0 THEN NULL ELSE 'C.' || i END,
                   'Lavorazione numero ' || i || ' con una descrizione di media lunghezza',
                   1 + i % 7, 10.5 + i % 300, i FROM n
            UNION ALL
            SELECT 'b' || i, 'b', CASE WHEN i % 10 = 0 THEN NULL ELSE 'C.' || (i + 5000) END,
                   'Lavorazione numero ' || (i + 5000) || ' con una descrizione di media lunghezza',
                   2 + i % 5, 11.25 + i % 200, i FROM n;
        COMMIT;
    )SQL");
}

void BM_load_dati_raffronto(benchmark::State& state) {
    bench::Started started("raffronto");
    fill(started.app);
    for (auto _ : state) {
        DbLock lock(*started.app.db);
        Result<DatiRaffronto> d = load_dati_raffronto(lock.conn(), "a", "b");
        if (!d || d->righe.size() != 15000) {
            state.SkipWithError("load_dati_raffronto failed");
            break;
        }
        benchmark::DoNotOptimize(d->righe.data());
    }
}
BENCHMARK(BM_load_dati_raffronto)->Unit(benchmark::kMillisecond);

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_load_dati_raffronto", bench::kCpuMs, 40));
