// The printed comparison's data of two bills of 10,000 rows each, sharing half of their codes,
// a tenth of the rows without code. Target: `load_dati_raffronto` under 30 ms.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "export/raffronto.h"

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

BENCHMARK_MAIN();
