// The list of project documents and the analyses behind an offer's prices, on a project of
// 20,000 bill rows (every row linked to a price-list item with an analysis, one analysis per
// hundred items), 200 reports and 500 schedule rows. Target: each under 20 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "db/db.h"
#include "db/rows.h"
#include "export/elenco_elaborati.h"
#include "export/giustificativi.h"
#include "obiettivi.h"

namespace {

// Times two reads, the list of project documents and the analyses linked to its bill, on a
// database filled in advance. The constructor starts the application through `bench::Started` and
// writes one project, `p`, in a single transaction; each benchmark then locks that same database
// and queries that id. The filling comes before the timed loop, so it stays out of the measured
// time.
struct Progetto : bench::Started {
    Progetto() : bench::Started("elaborati") {
        // Each series runs from 0 to its bound included, so 19999 gives 20,000 rows. Item `i`
        // takes analysis `i % 200` and row `i` takes item `i`: row `r437` leads to `v437` and so
        // to `a37`. The small size must stay at 500 rows or more, because the schedule rows name
        // `r0` to `r499`.
        DbLock lock(*app.db);
        (void)db::exec(
            lock.conn(),
            std::string("BEGIN;") +
                "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p', 'P', 'x', "
                "'x');"
                "INSERT INTO computi (id, project_id, titolo, posizione, nel_qe) VALUES "
                "('c', 'p', 'C', 0, 1);"
                "INSERT INTO prezzari (id, nome, created_at) VALUES ('l', 'L', 'x');"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) "
                "INSERT INTO analisi (id, nome, created_at) SELECT 'a' || i, 'Analisi ' || i, 'x' "
                "FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(bench::taglia(19999, 499)) +
                ") "
                "INSERT INTO voci_prezzo (id, prezzario_id, descrizione, analisi_id) SELECT "
                "'v' || i, 'l', 'Voce ' || i, 'a' || (i % 200) FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(bench::taglia(19999, 499)) +
                ") "
                "INSERT INTO righe_computo (id, computo_id, descrizione, um, qty, prezzo_unitario, "
                "incidenza_mdo, voce_prezzo_id, posizione) SELECT 'r' || i, 'c', 'Voce ' || i, "
                "'m', 1 + i, 10, i % 3 * 10, 'v' || i, i FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
                "INSERT INTO crono_righe (riga_id, computo_id, durata_gg) SELECT 'r' || i, 'c', "
                "5 FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) "
                "INSERT INTO relazioni (id, project_id, titolo, posizione) SELECT 'z' || i, 'p', "
                "'Relazione specialistica ' || i, i FROM n;"
                "COMMIT;");
    }
};

void BM_ElencoElaborati(benchmark::State& state) {
    Progetto progetto;
    for (auto _ : state) {
        // Taken and released within each iteration, so the cost of locking is part of the time.
        DbLock lock(*progetto.app.db);
        auto voci = compute_elenco_elaborati(lock.conn(), "p");
        if (!voci) state.SkipWithError("elenco_elaborati failed");
        benchmark::DoNotOptimize(voci);
    }
}

void BM_AnalisiCollegate(benchmark::State& state) {
    Progetto progetto;
    for (auto _ : state) {
        DbLock lock(*progetto.app.db);
        auto analisi = load_analisi_collegate(lock.conn(), "p");
        // Rows at either size reach all 200 analyses, so another count means the query lost or
        // repeated some. The test for failure comes first because a failed result has no `size()`
        // to read.
        if (!analisi || analisi->size() != 200) state.SkipWithError("analyses query failed");
        benchmark::DoNotOptimize(analisi);
    }
}

BENCHMARK(BM_ElencoElaborati)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalisiCollegate)->Unit(benchmark::kMillisecond);

}  // namespace

// Benchmarks are named here as text: renaming a function above means changing its string too.
TARVOMELIN_BENCH_MAIN(bench::sotto("BM_ElencoElaborati", bench::kTempoMs, 20),
                      bench::sotto("BM_AnalisiCollegate", bench::kTempoMs, 20));
